// The main window's Help button (compiled help, HTML pages or the message) and the install report
// it sends when first shown, each against real files, real desktop entries and a real HTTP server
// on 127.0.0.1. Nothing is ever opened: a URL handler of the test takes every file the window
// asks the desktop to open.
#include "MainWindowTestSupport.h"
#include "support/LocalHttpServer.h"

#include "platform/RegistryStore.h"
#include "settings/RegUnit.h"
#include "shell/DesktopApplications.h"
#include "shell/HelpFile.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// XDG folders of the test alone, so that the machine's own applications do not decide.
void UseDesktopFolders(const QString& root)
{
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/system-data")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + QStringLiteral("/system-config")).toUtf8());
    QDir().mkpath(root + QStringLiteral("/data/applications"));
    // The type of a file still comes from the system's MIME database, which lives there too.
    QDir().mkpath(root + QStringLiteral("/system-data"));
    if (QFileInfo::exists(QStringLiteral("/usr/share/mime")))
        QFile::link(QStringLiteral("/usr/share/mime"), root + QStringLiteral("/system-data/mime"));
}

const QByteArray ChmViewer = "[Desktop Entry]\nType=Application\nName=Help viewer\nExec=viewer %f\n"
                             "MimeType=text/plain;application/vnd.ms-htmlhelp;\n";

void ResetInstallStat()
{
    UpdateRegistryFile(RegistryFilePath(), [](RegDocument& document) {
        for (RegKey& key : document.Keys)
            std::erase_if(key.Values, [](const RegValue& value) { return value.Name == "InstallStat"; });
    });
}

} // namespace

class HelpAndReportTest : public QObject {
    Q_OBJECT
public slots:
    // Stands in for the desktop: what the window asked to open.
    void open(const QUrl& url) { opened.append(url); }

private:
    QList<QUrl> opened;

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
        KeepRequestsOffProxies();
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init() { opened.clear(); }

    void helpRouteChoice()
    {
        struct Case {
            bool compiled, viewer, pages;
            HelpRoute route;
        };
        const Case cases[] = {
            {true, true, true, HelpRoute::CompiledHelp},
            {true, false, true, HelpRoute::HtmlPages},
            {true, false, false, HelpRoute::CompiledHelp},
            {false, false, true, HelpRoute::HtmlPages},
            {false, true, true, HelpRoute::HtmlPages},
            {false, false, false, HelpRoute::NotFound},
        };
        for (const Case& c : cases)
            QCOMPARE(ChooseHelpRoute(c.compiled, c.viewer, c.pages), c.route);
    }

    // The XDG rules that say a viewer is there: a desktop file's MimeType, the cache, a default
    // in mimeapps.list naming a desktop file that exists, and never a hidden or missing one.
    void viewerRegistration()
    {
        const QString root = QString::fromStdString(FreshFolder("registration"));
        const QString apps = root + QStringLiteral("/apps");
        const QString config = root + QStringLiteral("/config");
        const QStringList types{QStringLiteral("application/vnd.ms-htmlhelp"), QStringLiteral("application/x-chm")};
        const auto lookup = [&] { return ApplicationsForType(types, {config}, {apps}); };

        QDir().mkpath(apps);
        QCOMPARE(lookup(), QStringList());
        WriteFile(apps + QStringLiteral("/editor.desktop"), "[Desktop Entry]\nType=Application\nMimeType=text/plain;\n");
        QCOMPARE(lookup(), QStringList());

        WriteFile(config + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\napplication/x-chm=gone.desktop;editor.desktop;\n");
        QCOMPARE(lookup(), QStringList{QStringLiteral("editor.desktop")});
        QFile::remove(config + QStringLiteral("/mimeapps.list"));

        WriteFile(apps + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\napplication/vnd.ms-htmlhelp=kde-chm.desktop;\n");
        WriteFile(apps + QStringLiteral("/kde/chm.desktop"), "[Desktop Entry]\nType=Application\n");
        QCOMPARE(lookup(), QStringList{QStringLiteral("kde-chm.desktop")});

        WriteFile(apps + QStringLiteral("/kde/chm.desktop"), "[Desktop Entry]\nType=Application\nHidden=true\n");
        QCOMPARE(lookup(), QStringList());

        WriteFile(apps + QStringLiteral("/viewer.desktop"), ChmViewer);
        QCOMPARE(lookup(), QStringList{QStringLiteral("viewer.desktop")});
    }

    // Help pressed on the real window with the files of each case beside it: what it opens, or
    // what it says when there is nothing to open or nothing on the desktop opens it.
    void helpButtonOpensWhatThereIs()
    {
        struct Case {
            const char* name;
            bool compiled, pages, viewer;
            const char* file;   // under the program folder: opened, or named in the message
            bool opens;
        };
        const Case cases[] = {
            {"compiled help with a viewer", true, true, true, "Quillory.chm", true},
            {"compiled help, no viewer", true, true, false, "help/index.html", false},
            {"pages only", false, true, true, "help/index.html", true},
            {"compiled help only", true, false, false, "Quillory.chm", false},
            {"neither", false, false, true, nullptr, false},
        };
        const std::string programFolder = ProgramFolder;
        for (const Case& c : cases) {
            const QString root = QString::fromStdString(FreshFolder(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')).toStdString()));
            UseDesktopFolders(root);
            const QString folder = root + QStringLiteral("/program");
            QDir().mkpath(folder);
            if (c.compiled)
                WriteFile(folder + QStringLiteral("/Quillory.chm"), "ITSF");
            if (c.pages)
                WriteFile(folder + QStringLiteral("/help/index.html"), "<html></html>");
            if (c.viewer)
                WriteFile(root + QStringLiteral("/data/applications/viewer.desktop"), ChmViewer);

            opened.clear();
            TForm1 form;
            ProgramFolder = folder.toStdString();
            // Armed only where a dialog must come: an unanswered one would wait for the next case.
            // Where none may come, a guard that lives for this case alone closes one that does.
            const auto message = c.opens ? std::make_shared<QString>() : AnswerNextDialog("Button1");
            QTimer guard;
            QObject::connect(&guard, &QTimer::timeout, [message] {
                if (auto* dialog = qobject_cast<SkinnedWindow*>(QApplication::activeModalWidget())) {
                    *message = QStringLiteral("unexpected dialog");
                    ClickPair(*dialog, "Button1");
                }
            });
            if (c.opens)
                guard.start(100);
            ClickPair(form, "TopButton2");
            ProgramFolder = programFolder;

            const QString file = c.file ? folder + QLatin1Char('/') + QLatin1String(c.file) : QString();
            if (c.opens) {
                QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
                QVERIFY2(message->isEmpty(), c.name);
            } else {
                QVERIFY(opened.isEmpty());
                const QString expected = c.file ? QStringLiteral("No application on this computer opens this file:\n") + file
                                                : QStringLiteral("Help file not found!");
                QCOMPARE(message->remove(QChar(0x200B)), expected);
            }
        }
    }

    // The build puts both forms of the help beside the program, each with every page and
    // picture of the sources (the compiled file's directory names its files in plain text).
    void buildPlacesTheHelpBesideTheProgram()
    {
        const QString bin = QStringLiteral(QUILLORY_BIN_DIR);
        QFile compiled(CompiledHelpPath(bin));
        QVERIFY(compiled.open(QIODevice::ReadOnly));
        const QByteArray content = compiled.readAll();
        QVERIFY(content.startsWith("ITSF"));
        QVERIFY(QFile::exists(HtmlHelpPath(bin)));

        const QDir pages(QStringLiteral(QUILLORY_SOURCE_DIR "/help/pages"));
        QDirIterator files(pages.path(), QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString name = pages.relativeFilePath(files.next());
            QVERIFY2(content.contains('/' + name.toUtf8()), qPrintable(name));
            QVERIFY2(QFile::exists(bin + QStringLiteral("/help/") + name), qPrintable(name));
            ++count;
        }
        QVERIFY(count > 6);
    }

    // First show online: the report goes out before the drive list is built, once; a store
    // that already holds InstallStat sends nothing at all.
    void reportOnFirstShowOnly()
    {
        LocalHttpServer server(LocalHttpServer::Answer::Ok);
        qputenv("QUILLORY_REPORT_URL", server.BaseAddress().c_str());
        qputenv("QUILLORY_NETWORK", "online");
        ResetInstallStat();
        {
            TForm1 form;
            form.show();
            QCOMPARE(server.Requests().size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(server.Requests()[0].Target),
                     QStringLiteral("/report?partner=Quillory&build=2.4&compiler="));
            QVERIFY(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));
            form.DeviceChange();
            form.close();
        }
        {
            TForm1 form;
            form.show();
            form.close();
        }
        QCOMPARE(server.Requests().size(), std::size_t(1));
        qputenv("QUILLORY_REPORT_URL", "");
        qunsetenv("QUILLORY_NETWORK");
    }

    // Offline at the first show: nothing, and InstallStat stays unset; a device change once the
    // computer is online sends it.
    void reportAtTheDeviceChangeAfterComingOnline()
    {
        LocalHttpServer server(LocalHttpServer::Answer::Ok);
        qputenv("QUILLORY_REPORT_URL", server.BaseAddress().c_str());
        qputenv("QUILLORY_NETWORK", "offline");
        ResetInstallStat();
        TForm1 form;
        form.show();
        QVERIFY(server.Requests().empty());
        QVERIFY(!ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));

        qputenv("QUILLORY_NETWORK", "online");
        form.DeviceChange();
        QCOMPARE(server.Requests().size(), std::size_t(1));
        QVERIFY(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));
        form.close();
        qputenv("QUILLORY_REPORT_URL", "");
        qunsetenv("QUILLORY_NETWORK");
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<TForm4b> confirmation = CreateConfirmationDialog();
    HelpAndReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HelpAndReportTest.moc"
