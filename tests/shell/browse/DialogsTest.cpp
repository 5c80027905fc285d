/*
 * Checks the Options (TForm2) and About (TForm3a) dialogs that the main window's TopButton1 and
 * TopButton3 open. Each test queues DialogScript steps whose actions click the dialog's button
 * pairs and copy widget state into locals, which are checked after the opening click returns. One
 * main window, made in initTestCase, serves every test. Tests set the shared RestoreFolder,
 * ThoroughSearch, LanguageNumber, language texts and the stored settings, and restore the language
 * before they end.
 */
#include "DialogsTest.h"

#include "BrowseSupport.h"

#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/LinkLabel.h"
#include "shell/Links.h"
#include "shell/Unit1.h"
#include "shell/dialogs/Unit2.h"
#include "shell/dialogs/Unit3a.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Picks folder in the folder picker, or cancels it when folder is empty; notes what it showed.
DialogScript::Action Pick(const QString& folder, QString* title, QString* shownAt)
{
    // The title and the folder are read before anything changes, so shownAt is where the picker
    // opened. The pointers must outlive the script's steps.
    return [=](QWidget& w) {
        auto& picker = static_cast<QFileDialog&>(w);
        *title = picker.windowTitle();
        *shownAt = picker.directory().absolutePath();
        if (folder.isEmpty()) {
            picker.reject();
            return;
        }
        // The picker is moved to folder and accepted; the tests then check that the Options edit
        // shows folder.
        picker.setDirectory(folder);
        static_cast<QDialog&>(picker).accept();
    };
}

// For top-level windows the geometry is in screen coordinates, so equal centres mean the dialog
// sits centred over the main window.
QPoint Centre(const QWidget& w)
{
    return w.geometry().center();
}

} // namespace

void DialogsTest::initTestCase()
{
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void DialogsTest::cleanupTestCase()
{
    form_.reset();
}

void DialogsTest::optionsCloseAndCancelKeepTheFolder()
{
    const QString old = Q(FreshFolder("options_old"));
    const QString other = Q(FreshFolder("options_other"));
    // Set both in memory and in the stored settings, so the test can tell that Close left both
    // untouched.
    RestoreFolder = old.toStdString();
    WriteRegString(HKEY_CURRENT_USER, SettingsKeyPath, "SaveDir", RestoreFolder);

    QString title, shownAt, editAfterPick, editAfterCancel, editAtReopen;
    QPoint optionsCentre;
    bool editLocked = false;
    DialogScript script;
    // Button1 opens the folder picker from inside this action; the next step answers it from the
    // script's timer while ClickPair is still waiting, and then Button3 closes Options. So the
    // four steps serve two openings of Options, each with a picker inside.
    script.Then("TForm2", [&](QWidget& w) {
              auto& options = static_cast<TForm2&>(w);
              optionsCentre = Centre(options);
              // Disabled and read-only, so the folder can change only through the picker.
              editLocked = !options.Edit1->isEnabled() && options.Edit1->isReadOnly();
              ClickPair(&options, "Button1");
              editAfterPick = options.Edit1->text();
              ClickPair(&options, "Button3");
          })
        .Then("QFileDialog", Pick(other, &title, &shownAt))
        .Then("TForm2", [&](QWidget& w) {
            auto& options = static_cast<TForm2&>(w);
            editAtReopen = options.Edit1->text();
            ClickPair(&options, "Button1");
            editAfterCancel = options.Edit1->text();
            ClickPair(&options, "Button3");
        })
        .Then("QFileDialog", Pick(QString(), &title, &shownAt));

    ClickPair(form_.get(), "TopButton1");
    QCOMPARE(Centre(*form_) - optionsCentre, QPoint(0, 0));
    QVERIFY(editLocked);
    QCOMPARE(title, QStringLiteral("Select folder to save restored files"));
    QCOMPARE(editAfterPick, other);
    // Button3 closes without saving: the picked folder was shown, but neither the folder in memory
    // nor the stored one changed.
    QCOMPARE(Q(RestoreFolder), old);
    QCOMPARE(Q(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "SaveDir")), old);

    // The second opening cancels the picker, which must leave the edit at the old folder.
    ClickPair(form_.get(), "TopButton1");
    QCOMPARE(editAtReopen, old);
    QCOMPARE(shownAt, old); // the picker opens at the folder shown
    QCOMPARE(editAfterCancel, old);
    QCOMPARE(script.Left(), 0u);
    QCOMPARE(script.Seen.filter("unexpected").size(), 0);
}

void DialogsTest::optionsSaveStoresTheFolderAcrossARestart()
{
    RestoreFolder = FreshFolder("options_before");
    const QString chosen = Q(FreshFolder("options_saved"));
    QString title, shownAt;
    DialogScript script;
    script.Then("TForm2", [](QWidget& w) {
              ClickPair(&w, "Button1");
              // Button2 saves, after the picker has set the folder.
              ClickPair(&w, "Button2");
          })
        .Then("QFileDialog", Pick(chosen, &title, &shownAt));
    ClickPair(form_.get(), "TopButton1");
    QCOMPARE(script.Left(), 0u);
    QCOMPARE(Q(RestoreFolder), chosen);

    // A restart reads the settings anew.
    RestoreFolder.clear();
    LoadSettings();
    QCOMPARE(Q(RestoreFolder), chosen);
}

void DialogsTest::optionsThoroughSearchIsSavedAndReloaded()
{
    // Off on a first start, and the first start stores nothing for it.
    LoadSettings();
    QVERIFY(!ThoroughSearch);
    QVERIFY(!ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ThoroughSearch"));

    // Ticked by a click on its text, then Close: nothing changes. Ticked again, Save: stored.
    QList<bool> shownChecked;
    QString text;
    bool fits = false;
    // Each action records whether the box showed ticked, then clicks at x = 60, on the box's text
    // rather than the box, then presses the given pair: Button3 closes, Button2 saves.
    const auto tick = [&](const char* pair) {
        return [&, pair](QWidget& w) {
            auto& options = static_cast<TForm2&>(w);
            shownChecked.append(options.Check1->isChecked());
            text = options.Check1->text();
            // Fits when the text's preferred width fits the box and the box ends above the Save
            // button's picture.
            fits = options.Check1->sizeHint().width() <= options.Check1->width()
                && options.Check1->geometry().bottom() < options.Pair("Button2").A->y();
            QTest::mouseClick(options.Check1, Qt::LeftButton, Qt::NoModifier, QPoint(60, options.Check1->height() / 2));
            ClickPair(&options, pair);
        };
    };
    {
        DialogScript script;
        // Close, Save, Close: the expected ticks {false, false, true} show that the first Close
        // dropped the tick and the Save kept it.
        script.Then("TForm2", tick("Button3")).Then("TForm2", tick("Button2")).Then("TForm2", tick("Button3"));
        ClickPair(form_.get(), "TopButton1");
        QVERIFY(!ThoroughSearch);
        ClickPair(form_.get(), "TopButton1");
        QVERIFY(ThoroughSearch);
        QVERIFY(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ThoroughSearch"));
        // The third opening unticks the box but closes, so the stored value stays on.
        ClickPair(form_.get(), "TopButton1"); // unticked, but closed
        QCOMPARE(script.Left(), 0u);
    }
    QCOMPARE(shownChecked, QList<bool>({false, false, true}));
    QCOMPARE(text, QStringLiteral("Thorough search"));
    QVERIFY(fits);

    // A restart reads it back; Save with the box clear turns it off again.
    ThoroughSearch = false;
    LoadSettings();
    QVERIFY(ThoroughSearch);
    DialogScript script;
    // The box opens ticked, the click clears it, and Save stores it off.
    script.Then("TForm2", tick("Button2"));
    ClickPair(form_.get(), "TopButton1");
    QCOMPARE(script.Left(), 0u);
    LoadSettings();
    QVERIFY(!ThoroughSearch);
}

void DialogsTest::optionsExplainsThoroughSearch()
{
    QString explanation;
    QRect box, line, buttons;
    DialogScript script;
    script.Then("TForm2", [&](QWidget& w) {
        auto& options = static_cast<TForm2&>(w);
        explanation = options.Label2->text();
        box = options.Check1->geometry();
        line = options.Label2->geometry();
        buttons = options.Pair("Button2").A->geometry();
        ClickPair(&options, "Button3");
    });
    ClickPair(form_.get(), "TopButton1");
    QCOMPARE(script.Left(), 0u);
    QCOMPARE(explanation, QStringLiteral("Slower: finds camera photos, whole pictures and original names"));
    // Under the box, beginning where the box's text begins, and well clear of the buttons' footer.
    QVERIFY(line.top() > box.bottom());
    QVERIFY(line.left() > box.left() + 17);
    QVERIFY(line.bottom() + 20 < buttons.top());

    // Every language's words fit the line's box.
    for (int language = 1; language <= 6; ++language) {
        LanguageNumber = language;
        LoadLanguageFile();
        TForm2 options;
        const QLabel* label = options.Label2;
        QVERIFY2(label->text() != explanation || language == 1, qPrintable(label->text()));
        const QRect needed = label->fontMetrics().boundingRect(label->rect(), Qt::TextWordWrap | label->alignment(), label->text());
        QVERIFY2(label->rect().contains(needed), qPrintable(label->text()));
        QVERIFY2(options.Check1->sizeHint().width() <= options.Check1->width(), qPrintable(options.Check1->text()));
    }
    // Back to language 1, since the later tests compare texts in it.
    LanguageNumber = 1;
    LoadLanguageFile();
}

// An unmade folder opens at folder, two levels up; a relative path or no folder opens at home.
void DialogsTest::chooserStartFolder_data()
{
    const QString folder = Q(FreshFolder("chooser"));
    QTest::addColumn<QString>("restoreFolder");
    QTest::addColumn<QString>("shownAt");
    QTest::newRow("the folder") << folder << folder;
    QTest::newRow("a folder not made yet") << folder + "/Restored/2026" << folder;
    QTest::newRow("a relative path") << QStringLiteral("Restored") << QDir::homePath();
    QTest::newRow("none") << QString() << QDir::homePath();
}

void DialogsTest::chooserStartFolder()
{
    QFETCH(QString, restoreFolder);
    QFETCH(QString, shownAt);
    RestoreFolder = restoreFolder.toStdString();
    QString title, shown, editAfterCancel;
    DialogScript script;
    script.Then("TForm2", [&](QWidget& w) {
              auto& options = static_cast<TForm2&>(w);
              ClickPair(&options, "Button1");
              editAfterCancel = options.Edit1->text();
              ClickPair(&options, "Button3");
          })
        .Then("QFileDialog", Pick(QString(), &title, &shown));
    ClickPair(form_.get(), "TopButton1");
    QCOMPARE(script.Left(), 0u);
    QCOMPARE(shown, shownAt);
    // Never the process's working directory, whatever the row.
    QVERIFY(shown != QDir::currentPath());
    // Cancelled: the folder shown in Options stays as it was.
    QCOMPARE(editAfterCancel, restoreFolder);
}

void DialogsTest::optionsAndAboutRefuseWhileAnOperationRuns()
{
    // No steps are queued, so any dialog that opens is closed and recorded as unexpected.
    DialogScript script; // no step: any dialog that opens is unexpected
    ::OperationRunning = true;
    ClickPair(form_.get(), "TopButton1");
    ClickPair(form_.get(), "TopButton3");
    ::OperationRunning = false;
    // Gives the 5 ms poll several turns to catch a dialog that opens late.
    QTest::qWait(30);
    QVERIFY2(script.Seen.isEmpty(), qPrintable(script.Seen.join('\n')));
}

void DialogsTest::aboutShowsVersionTextsAndOpensTheLinks()
{
    LanguageNumber = 1;
    LoadLanguageFile();
    // Records http as well as https, so a plain http link would appear in Opened and fail the
    // scheme check below.
    UrlRecorder browser({QStringLiteral("https"), QStringLiteral("http")});
    bool stayedOpen = true;
    QPoint aboutCentre;
    QStringList texts;
    QList<int> edges;
    DialogScript script;
    script.Then("TForm3a", [&](QWidget& w) {
        auto& about = static_cast<TForm3a&>(w);
        aboutCentre = Centre(about);
        texts = {about.ActionLabel->text(), about.VersionLabel->text(), about.Label1->text(), about.Label2->text(),
                 about.Label3->text(), about.Label4->text(), about.Pair("Button1").Label->text()};
        // The right edges of the left column's links and the left edges of the right column's,
        // measured after layout.
        edges = {about.Label1->geometry().right() + 1, about.Label2->geometry().right() + 1, about.Label3->x(),
                 about.Label4->x()};
        for (LinkLabel* link : {about.Label1, about.Label2, about.Label3, about.Label4}) {
            // Each link is clicked near its left end, and About must still be visible after every
            // click.
            QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(3, link->height() / 2));
            stayedOpen = stayedOpen && about.isVisible();
        }
        ClickPair(&about, "Button1");
    });
    ClickPair(form_.get(), "TopButton3");

    QCOMPARE(script.Left(), 0u);
    QCOMPARE(Centre(*form_) - aboutCentre, QPoint(0, 0));
    QCOMPARE(texts, QStringList({"Quillory", "Version 2.4", "Website", "Support", "License agreement",
                                 "Privacy policy", "Close"}));
    QCOMPARE(edges, QList<int>({213, 212, 222, 222}));
    QVERIFY(stayedOpen);
    // The order of Opened is the click order, so each link must open its own address.
    QCOMPARE(browser.Opened, QList<QUrl>({QUrl(Links::WebSite), QUrl(Links::Support), QUrl(Links::License),
                                          QUrl(Links::Privacy)}));
    for (const QUrl& url : browser.Opened)
        QCOMPARE(url.scheme(), QStringLiteral("https"));
}

void DialogsTest::aboutTexts_data()
{
    QTest::addColumn<QString>("languageFile");
    QTest::addColumn<QStringList>("texts");
    // Without an About section, About keeps its English texts and only Close comes from the
    // Buttons section; with one, the version word goes before the number and Close stays English.
    QTest::newRow("no About section") << QStringLiteral("[Buttons]\nClose=Schließen\n")
                                      << QStringList({"Version 2.4", "Website", "Support", "License agreement",
                                                      "Privacy policy", "Schließen"});
    QTest::newRow("About section")
        << QStringLiteral("[About]\nVersion=Versão\nWebsite=Site\nSupport=Suporte\nLicense=Contrato de licença\n"
                          "Policy=Política de privacidade\n")
        << QStringList({"Versão 2.4", "Site", "Suporte", "Contrato de licença", "Política de privacidade", "Close"});
}

void DialogsTest::aboutTexts()
{
    QFETCH(QString, languageFile);
    QFETCH(QStringList, texts);
    // Set only while the dialog is built and cleared right after: the checks that follow pass only
    // if the dialog took its texts in its constructor.
    LanguageTexts = ParseLanguageText(languageFile.toStdString());
    TForm3a about;
    LanguageTexts.clear();
    QCOMPARE(QStringList({about.VersionLabel->text(), about.Label1->text(), about.Label2->text(),
                          about.Label3->text(), about.Label4->text(), about.Pair("Button1").Label->text()}),
             texts);
    // Long words keep the links in their two columns.
    QCOMPARE(about.Label3->x(), 222);
    // The links' column edges stay where they are in English, however long the words.
    QCOMPARE(about.Label1->geometry().right() + 1, 213);
}
