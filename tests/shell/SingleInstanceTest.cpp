// One Quillory per session, with real processes of the program: a second start hands over to the
// running one and exits; foreign messages are ignored; a socket left by a crash does not block.
#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr const char* RestoreLine = "restore request: minimized 0 visible 1";

QProcessEnvironment ProgramEnvironment(const QString& runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QUILLORY_REPORT_RESTORE"), QStringLiteral("1"));
    return environment;
}

// A running quillory, killed when the test ends.
class Program {
public:
    explicit Program(const QString& runtime)
    {
        process_.setProcessEnvironment(ProgramEnvironment(runtime));
        process_.start(QStringLiteral(QUILLORY_BIN_DIR "/quillory"), {});
    }
    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QProcess& Process() { return process_; }
    // What it has written to stderr so far.
    QString Errors()
    {
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        return errors_;
    }

private:
    QProcess process_;
    QString errors_;
};

// Starts a second quillory and waits for it; its exit code, or -1 when it did not end within 3 s.
int SecondStart(const QString& runtime, qint64* milliseconds)
{
    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(runtime));
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(QUILLORY_BIN_DIR "/quillory"), {});
    if (!second.waitForFinished(3000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    *milliseconds = clock.elapsed();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// A runtime folder as short as a real XDG_RUNTIME_DIR (mode 0700): a local socket's path must fit
// in 107 bytes, which a folder deep in the build tree of a long checkout path may not.
QTemporaryDir RuntimeFolder()
{
    return QTemporaryDir(QDir::tempPath() + QStringLiteral("/quillory-run-XXXXXX"));
}

bool WaitForSocket(const QString& runtime)
{
    const QString socket = runtime + QStringLiteral("/QuilloryRestore");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirstAndExits()
    {
        const QTemporaryDir folder = RuntimeFolder();
        QVERIFY(folder.isValid());
        const QString runtime = folder.path();
        Program first(runtime);
        QVERIFY(WaitForSocket(runtime));

        // Anything but the request is read and dropped.
        for (const QByteArray& foreign : {QByteArray("0"), QByteArray("11520"), QByteArray("hello")}) {
            QLocalSocket socket;
            socket.connectToServer(runtime + QStringLiteral("/QuilloryRestore"));
            QVERIFY(socket.waitForConnected(2000));
            socket.write(foreign);
            QVERIFY(socket.waitForBytesWritten(2000));
            socket.disconnectFromServer();
        }
        QTest::qWait(300);
        QVERIFY(!first.Errors().contains(QLatin1String("restore request")));

        qint64 milliseconds = 0;
        QCOMPARE(SecondStart(runtime, &milliseconds), 0);
        QVERIFY2(milliseconds >= 500 && milliseconds < 2500, qPrintable(QString::number(milliseconds)));
        QTRY_VERIFY_WITH_TIMEOUT(first.Errors().contains(QLatin1String(RestoreLine)), 3000);
        QCOMPARE(first.Errors().count(QLatin1String("restore request")), 1);
        QCOMPARE(first.Process().state(), QProcess::Running);
    }

    void socketLeftByACrashDoesNotBlock()
    {
        const QTemporaryDir folder = RuntimeFolder();
        QVERIFY(folder.isValid());
        const QString runtime = folder.path();
        {
            Program crashed(runtime);
            QVERIFY(WaitForSocket(runtime));
            crashed.Process().kill();   // SIGKILL: the socket file stays behind
            crashed.Process().waitForFinished(5000);
        }
        QVERIFY(QFileInfo::exists(runtime + QStringLiteral("/QuilloryRestore")));

        Program next(runtime);
        QVERIFY(WaitForSocket(runtime));
        QCOMPARE(next.Process().state(), QProcess::Running);
        qint64 milliseconds = 0;
        QCOMPARE(SecondStart(runtime, &milliseconds), 0);
        QTRY_VERIFY_WITH_TIMEOUT(next.Errors().contains(QLatin1String(RestoreLine)), 3000);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
