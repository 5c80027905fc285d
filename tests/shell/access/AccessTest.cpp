// Reading a volume the user may not open: the window asks udisks2 on the system bus for it. Each
// test starts a private bus of its own, puts a udisks2 on it (our stand-in, or the real udisksd
// when it can be started here) and runs the window's side (access_window_part) as a user who may
// not open the volume: nobody when the test runs as root, else the owner of a file of mode 0.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString BinDir = QStringLiteral(QUILLORY_BIN_DIR);
const QString PhotoVolumes = QStringLiteral(QUILLORY_PHOTO_VOLUMES);
constexpr uid_t Nobody = 65534;

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

bool Run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool done = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return done;
}

// A child process that is ended when it goes out of scope.
class Child {
public:
    Child() = default;
    ~Child()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Start(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process_.setProcessEnvironment(environment);
        process_.setReadChannel(QProcess::StandardOutput);
        process_.start(program, args);
        process_.waitForStarted(10000);
    }

    // Waits for its first line of output; "" when none came.
    QString FirstLine()
    {
        while (process_.state() == QProcess::Running && !process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

private:
    QProcess process_;
};

// A bus of the test's own, which the window takes for the system bus.
class PrivateBus {
public:
    explicit PrivateBus(const QString& folder)
    {
        QFile config(folder + QStringLiteral("/bus.conf"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <listen>unix:path=%1/bus</listen>\n"
                         "  <auth>EXTERNAL</auth>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow user=\"*\"/>\n"
                         "    <allow own=\"*\"/>\n"
                         "    <allow send_destination=\"*\"/>\n"
                         "    <allow receive_sender=\"*\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n")
                         .arg(folder)
                         .toUtf8());
        config.close();
        daemon_.Start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                      QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        address_ = daemon_.FirstLine();
    }

    const QString& Address() const { return address_; }

    // Waits until a service owns name on this bus.
    bool WaitForName(const QString& name) const
    {
        const QString connection = QStringLiteral("access-test-watch");
        bool owned = false;
        for (int attempt = 0; attempt < 100 && !owned; ++attempt) {
            {
                QDBusConnection bus = QDBusConnection::connectToBus(address_, connection);
                owned = bus.isConnected() && bus.interface()->isServiceRegistered(name);
            }
            QDBusConnection::disconnectFromBus(connection);
            if (!owned)
                QTest::qWait(100);
        }
        return owned;
    }

private:
    Child daemon_;
    QString address_;
};

// Where one run of the window's side lives: its own copy of the program with the language files
// (the build tree may lie where nobody cannot reach), and a home, settings, runtime, temporary
// and restore folder that belong to the user it runs as.
class WindowUser {
public:
    WindowUser(const QString& folder, uid_t uid) : home_(folder + QStringLiteral("/home-") + QString::number(uid)), uid_(uid)
    {
        for (const char* sub : {"config", "runtime", "temp", "restore"})
            QDir().mkpath(home_ + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(home_ + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (RunningAsRoot())
            Run(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(uid), home_});
        QDir().mkpath(folder + QStringLiteral("/program"));
        program_ = folder + QStringLiteral("/program/access_window_part");
        QFile::copy(BinDir + QStringLiteral("/access_window_part"), program_);
        for (const QString& language : QDir(BinDir).entryList({QStringLiteral("*.ini")}))
            QFile::copy(BinDir + QLatin1Char('/') + language, folder + QStringLiteral("/program/") + language);
    }

    QString RestoreFolder() const { return home_ + QStringLiteral("/restore"); }

    // Runs one function of the window's side; its test log is the message on failure.
    bool RunPart(const QString& function, const QString& busAddress, const QMap<QString, QString>& settings, QString* log) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_ + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("TEMP"), home_ + QStringLiteral("/temp"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("QUILLORY_REPORT_URL"), QString());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("ACCESS_RESTORE_DIR"), RestoreFolder());
        for (auto it = settings.begin(); it != settings.end(); ++it)
            environment.insert(it.key(), it.value());

        QProcess part;
        part.setProcessEnvironment(environment);
        part.setProcessChannelMode(QProcess::MergedChannels);
        if (RunningAsRoot())
            part.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(uid_), QStringLiteral("--regid=%1").arg(uid_),
                                                   QStringLiteral("--clear-groups"), program_, function});
        else
            part.start(program_, {function});
        const bool passed = part.waitForFinished(600000) && part.exitStatus() == QProcess::NormalExit && part.exitCode() == 0;
        *log = QString::fromUtf8(part.readAll());
        // Line by line, since a long failure message would be cut short.
        if (!passed)
            for (const QString& line : log->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.contains(QLatin1String("This plugin does not support")))
                    qInfo().noquote() << "  |" << line;
        return passed;
    }

private:
    QString home_;
    QString program_;
    uid_t uid_;
};

// The finds quillory-cli, which may read the volume, reports for it: what the window must find.
QString ExpectedFindsFile(const QString& folder, const QString& source)
{
    QString output;
    if (!Run(BinDir + QStringLiteral("/quillory-cli"), {QStringLiteral("find"), source}, &output))
        return {};
    QStringList finds;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3)
            finds.append(fields.mid(0, 3).join(QLatin1Char('\t')));
    }
    QFile file(folder + QStringLiteral("/finds.txt"));
    file.open(QIODevice::WriteOnly);
    file.write(finds.join(QLatin1Char('\n')).toUtf8());
    return file.fileName();
}

// A copy of image that the window's user may not open.
QString LockedCopy(const QString& image, const QString& folder)
{
    const QString copy = folder + QStringLiteral("/card.img");
    QFile::copy(image, copy);
    ::chmod(QFile::encodeName(copy).constData(), 0);
    return copy;
}

QStringList LogLines(const QString& path)
{
    QFile log(path);
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A scratch folder under /tmp that every user may enter.
std::unique_ptr<QTemporaryDir> ScratchFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/quillory-access-XXXXXX"));
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return folder;
}

} // namespace

class AccessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(), "dbus-daemon is missing");
        QVERIFY2(Run(QStringLiteral(QUILLORY_FIXTURE_DIR "/make_photo_volume.sh"), {PhotoVolumes}), "the photo volumes were not built");
        // Resolved here: the window's part runs as a user who may not search the folders above
        // it (a checkout in a private temporary folder) and so could not resolve a linked one.
        image_ = QFileInfo(PhotoVolumes + QStringLiteral("/fat16_c2k.img")).canonicalFilePath();
    }

    // The stand-in hands out the volume: the window's Find, Restore and Preview each ask for it
    // once, read-only and allowing polkit to ask the user, and find what quillory-cli finds.
    void standInGrants()
    {
        const auto scratch = ScratchFolder();
        const QString folder = scratch->path();
        const QString device = LockedCopy(image_, folder);
        const QString finds = ExpectedFindsFile(folder, image_);
        QVERIFY(!finds.isEmpty());
        const PrivateBus bus(folder);
        QVERIFY(!bus.Address().isEmpty());
        const QString log = folder + QStringLiteral("/standin.log");
        Child standIn;
        standIn.Start(BinDir + QStringLiteral("/udisks_standin"),
                      {bus.Address(), log, device + QLatin1Char('=') + image_ + QStringLiteral("=grant")});
        QCOMPARE(standIn.FirstLine(), QStringLiteral("ready"));

        const WindowUser user(folder, Nobody);
        QString output;
        const bool passed = user.RunPart(QStringLiteral("findRestorePreview"), bus.Address(),
                                         {{QStringLiteral("ACCESS_ENTRY"), device + QStringLiteral(" (FAT16)")},
                                          {QStringLiteral("ACCESS_FD_TARGET"), image_},
                                          {QStringLiteral("ACCESS_FINDS"), finds}},
                                         &output);
        QVERIFY2(passed, qPrintable(output));
        const QString opened = QStringLiteral("OpenDevice device=%1 mode=r interactive=1 answer=grant").arg(device);
        QCOMPARE(LogLines(log).filter(QStringLiteral("OpenDevice")), QStringList({opened, opened, opened}));
        QCOMPARE(LogLines(log).filter(QStringLiteral("ResolveDevice path=") + device).size(), 3);
    }

    // udisks2 refuses (the user dismissed the password dialog, polkit said no) the Find, or the
    // Restore and the Preview after a granted Find.
    void standInRefuses()
    {
        const auto scratch = ScratchFolder();
        const QString folder = scratch->path();
        const QString device = LockedCopy(image_, folder);
        const QString other = folder + QStringLiteral("/other.img");
        QFile::copy(device, other);
        const PrivateBus bus(folder);
        Child standIn;
        standIn.Start(BinDir + QStringLiteral("/udisks_standin"),
                      {bus.Address(), folder + QStringLiteral("/standin.log"),
                       device + QLatin1Char('=') + image_ + QStringLiteral("=org.freedesktop.UDisks2.Error.NotAuthorizedDismissed"),
                       other + QLatin1Char('=') + image_ + QStringLiteral("=grant,org.freedesktop.UDisks2.Error.NotAuthorized")});
        QCOMPARE(standIn.FirstLine(), QStringLiteral("ready"));

        const WindowUser user(folder, Nobody);
        QString output;
        QVERIFY2(user.RunPart(QStringLiteral("refusedFind"), bus.Address(),
                              {{QStringLiteral("ACCESS_ENTRY"), device + QStringLiteral(" (FAT16)")},
                               {QStringLiteral("ACCESS_FD_TARGET"), image_},
                               {QStringLiteral("ACCESS_REFUSAL"), QStringLiteral("Message11")}},
                              &output),
                 qPrintable(output));
        QVERIFY2(user.RunPart(QStringLiteral("refusedRestoreAndPreview"), bus.Address(),
                              {{QStringLiteral("ACCESS_ENTRY"), other + QStringLiteral(" (FAT16)")},
                               {QStringLiteral("ACCESS_FD_TARGET"), image_},
                               {QStringLiteral("ACCESS_REFUSAL"), QStringLiteral("Message11")}},
                              &output),
                 qPrintable(output));
    }

    // No udisks2 on the bus, or no system bus at all.
    void udisksNotRunning_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("bus without udisks2") << true;
        QTest::newRow("no system bus") << false;
    }

    void udisksNotRunning()
    {
        QFETCH(bool, withBus);
        const auto scratch = ScratchFolder();
        const QString folder = scratch->path();
        const QString device = LockedCopy(image_, folder);
        std::unique_ptr<PrivateBus> bus;
        if (withBus)
            bus = std::make_unique<PrivateBus>(folder);
        const QString address = bus ? bus->Address() : QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus");

        const WindowUser user(folder, Nobody);
        QString output;
        QVERIFY2(user.RunPart(QStringLiteral("refusedFind"), address,
                              {{QStringLiteral("ACCESS_ENTRY"), device + QStringLiteral(" (FAT16)")},
                               {QStringLiteral("ACCESS_FD_TARGET"), image_},
                               {QStringLiteral("ACCESS_REFUSAL"), QStringLiteral("Message12")}},
                              &output),
                 qPrintable(output));
    }

    // The real udisksd and polkitd on the private bus, each in a mount namespace of its own: the
    // udisksd sees a udev database that holds only a read-only loop device over the photo volume,
    // polkitd a rule that lets nobody open devices. Nobody's Find then runs through the whole
    // chain; a user no rule names is refused, as polkit refuses without a password dialog.
    void realUdisksd()
    {
        const QString udisksd = QStringLiteral("/usr/libexec/udisks2/udisksd");
        const QString polkitd = QStringLiteral("/usr/lib/polkit-1/polkitd");
        if (!RunningAsRoot())
            QSKIP("starting udisksd, polkitd and a loop device needs root");
        if (!QFile::exists(udisksd) || !QFile::exists(polkitd))
            QSKIP("udisks2 or polkitd is not installed");
        const passwd* nobody = ::getpwuid(Nobody);
        QVERIFY(nobody != nullptr);
        const QString nobodyName = QString::fromLocal8Bit(nobody->pw_name);
        // A user no rule names; the bus takes only users the system knows.
        const passwd* daemonUser = ::getpwnam("daemon");
        if (daemonUser == nullptr)
            QSKIP("there is no user daemon to be refused");
        const uid_t strangerId = daemonUser->pw_uid;

        const auto scratch = ScratchFolder();
        const QString folder = scratch->path();
        QString loop;
        if (!Run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), image_}, &loop))
            QSKIP("no loop device can be attached here");
        loop = loop.trimmed();
        const auto detach = qScopeGuard([&] { Run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}); });
        QFile numbers(QStringLiteral("/sys/class/block/") + QFileInfo(loop).fileName() + QStringLiteral("/dev"));
        QVERIFY(numbers.open(QIODevice::ReadOnly));
        const QString majorMinor = QString::fromLatin1(numbers.readAll()).trimmed();
        const QString finds = ExpectedFindsFile(folder, loop);
        QVERIFY(!finds.isEmpty());

        const PrivateBus bus(folder);
        const QString rules = folder + QStringLiteral("/rules.d");
        QDir().mkpath(rules);
        QFile rule(rules + QStringLiteral("/10-quillory-access-test.rules"));
        QVERIFY(rule.open(QIODevice::WriteOnly));
        rule.write(QStringLiteral("polkit.addRule(function(action, subject) {\n"
                                  "    if (action.id.indexOf(\"org.freedesktop.udisks2.open-device\") == 0 && subject.user == \"%1\")\n"
                                  "        return polkit.Result.YES;\n"
                                  "});\n")
                       .arg(nobodyName)
                       .toUtf8());
        rule.close();
        Run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), rules});

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.Address());
        // The namespaces keep the machine's /etc/polkit-1/rules.d and /run as they are.
        Child policy;
        policy.Start(QStringLiteral("unshare"),
                     {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                      QStringLiteral("-c"),
                      QStringLiteral("mount --bind \"$0\" /etc/polkit-1/rules.d && exec \"$1\" --no-debug"), rules, polkitd},
                     environment);
        Child udisks;
        udisks.Start(QStringLiteral("unshare"),
                     {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                      QStringLiteral("-c"),
                      QStringLiteral("mount -t tmpfs tmpfs /run && mkdir -p /run/udev/data && echo I:1 >/run/udev/data/b\"$0\""
                                     " && exec \"$1\""),
                      majorMinor, udisksd},
                     environment);
        if (!bus.WaitForName(QStringLiteral("org.freedesktop.PolicyKit1")) || !bus.WaitForName(QStringLiteral("org.freedesktop.UDisks2")))
            QSKIP("udisksd or polkitd could not be started here (mount namespaces may be unavailable)");

        QString output;
        const WindowUser user(folder, Nobody);
        QVERIFY2(user.RunPart(QStringLiteral("findRestorePreview"), bus.Address(),
                              {{QStringLiteral("ACCESS_ENTRY"), loop + QStringLiteral(" (FAT16)")},
                               {QStringLiteral("ACCESS_FD_TARGET"), loop},
                               {QStringLiteral("ACCESS_FINDS"), finds}},
                              &output),
                 qPrintable(output));
        const WindowUser stranger(folder, strangerId);
        QVERIFY2(stranger.RunPart(QStringLiteral("refusedFind"), bus.Address(),
                                  {{QStringLiteral("ACCESS_ENTRY"), loop + QStringLiteral(" (FAT16)")},
                                   {QStringLiteral("ACCESS_FD_TARGET"), loop},
                                   {QStringLiteral("ACCESS_REFUSAL"), QStringLiteral("Message11")}},
                                  &output),
                 qPrintable(output));
    }

private:
    QString image_;
};

QTEST_GUILESS_MAIN(AccessTest)
#include "AccessTest.moc"
