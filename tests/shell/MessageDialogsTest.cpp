// The three message dialogs, driven as a user drives them: clicks on the real controls from a
// timer while the dialog runs modally.
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4a.h"
#include "shell/dialogs/Unit4b.h"
#include "shell/dialogs/Unit4c.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A language file that cannot be opened stops the whole test run with qFatal, not just the current
// test.
LanguageTable LanguageFile(const char* name)
{
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/src/shell/languages/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", name);
    return ParseLanguageText(file.readAll().toStdString());
}

// Runs `act` on the modal window once it is shown; fails the test if it never is.
template <typename Form>
void WhenShown(Form* form, std::function<void(Form*)> act)
{
    // The zero-delay timer fires once the modal loop started by the call under test pumps events.
    // QTRY then polls for up to 2000 ms until the window is visible and modal before it acts.
    QTimer::singleShot(0, form, [form, act] {
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible() && form->IsModalRunning(), 2000);
        act(form);
    });
}

void ClickPair(SkinnedWindow* window, std::string_view pair)
{
    ButtonPair& p = window->Pair(pair);
    QTest::mouseClick(p.Label ? p.Label : p.A, Qt::LeftButton);
}

} // namespace

class MessageDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Resets the global language table, language number and note flag, so texts set by one
        // test function do not reach the next one.
        LanguageTexts.clear();
        LanguageNumber = 1;
        ShowNote = true;
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Yes pressed") << 1 << "Yes";
        QTest::newRow("No pressed") << 2 << "No";
        // The "how" codes are 0 close, 3 Escape, and otherwise a click: 1 on Button1, 2 on
        // Button2. Closing and Escape both must give "No".
        QTest::newRow("closed by the system") << 0 << "No";
        QTest::newRow("Escape") << 3 << "No";
    }

    void confirmationAnswers()
    {
        QFETCH(int, how);
        QFETCH(QString, answer);
        auto form = CreateConfirmationDialog();
        // Making the dialog registers it in the global Form4b, and resetting the pointer clears it
        // again, as checked at the end.
        QCOMPARE(Form4b, form.get());
        // A previous Yes must not leak into this question: Answer is reset on every showing.
        form->Answer = "Yes";
        WhenShown<TForm4b>(form.get(), [how](TForm4b* f) {
            if (how == 0)
                f->close();
            else if (how == 3)
                QTest::keyClick(f, Qt::Key_Escape);
            else
                ClickPair(f, how == 1 ? "Button1" : "Button2");
        });
        // AskConfirmation blocks in the dialog's modal loop until the timer's action ends it, then
        // returns the answer string.
        QCOMPARE(AskConfirmation("Restore selected files?"), answer);
        QCOMPARE(form->InfoLabel->text(), QString("Restore selected files?"));
        QVERIFY(form->isHidden());
        form.reset();
        QCOMPARE(Form4b, nullptr);
    }

    void confirmationInGermanStillAnswersYes()
    {
        LanguageTexts = LanguageFile("German.ini");
        TForm4b form;
        // Captions are taken from LanguageTexts when the form is built, so the file has to be
        // loaded before TForm4b is made.
        QCOMPARE(form.ActionLabel->text(), QString("Bestätigung"));
        QCOMPARE(form.Pair("Button1").Label->text(), QString("Ja"));
        QCOMPARE(form.Pair("Button2").Label->text(), QString("Nein"));
        WhenShown<TForm4b>(&form, [](TForm4b* f) { ClickPair(f, "Button1"); });
        // The answer stays "Yes" whatever language the captions are in.
        QCOMPARE(AskConfirmation(QString::fromUtf8("Ausgewählte Dateien wiederherstellen?")), QString("Yes"));
    }

    void informationTextsAndReuse_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("close");
        QTest::newRow("English") << "English.ini" << "Information" << "Close";
        QTest::newRow("German") << "German.ini" << "Information" << QString::fromUtf8("Schließen");
        // An empty file name leaves LanguageTexts as cleared by init, so the built-in English
        // texts are expected.
        QTest::newRow("no language file") << "" << "Information" << "Close";
    }

    // Texts are read when the dialog is made; two messages in a row use the same instance.
    void informationTextsAndReuse()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, close);
        if (!file.isEmpty())
            LanguageTexts = LanguageFile(file.toUtf8().constData());
        TForm4a form;
        QCOMPARE(Form4a, &form);
        QCOMPARE(form.ActionLabel->text(), title);
        QCOMPARE(form.Pair("Button1").Label->text(), close);
        for (const QString& message : {QString("Drive not found!"), QString("3 file(s) restored!")}) {
            // The timer is armed again on each pass because a single-shot timer fires only once.
            WhenShown<TForm4a>(&form, [](TForm4a* f) { ClickPair(f, "Button1"); });
            ShowInformation(message);
            QCOMPARE(form.InfoLabel->text(), message);
            QVERIFY(form.isHidden());
        }
    }

    void informationLooksLikeItsDescription()
    {
        TForm4a form;
        QCOMPARE(form.InfoLabel->geometry(), QRect(20, 44, 284, 64));
        QVERIFY(form.InfoLabel->wordWrap());
        QCOMPARE(form.InfoLabel->alignment(), Qt::AlignCenter);
        QCOMPARE(form.InfoLabel->font().pixelSize(), 12);
        QVERIFY(form.InfoLabel->font().bold());
        QCOMPARE(form.ActionLabel->pos(), QPoint(12, 4));
        QCOMPARE(form.ActionLabel->font().pixelSize(), 16);
        // The window mask must equal the rounded region of a fixed 320x190 window.
        QCOMPARE(form.mask(), RoundedWindowRegion(QSize(320, 190)));
    }

    void notePlacementPerLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("text");
        QTest::newRow("English") << 1 << 80 << 105;
        QTest::newRow("French") << 3 << 80 << 105;
        QTest::newRow("Spanish") << 4 << 110 << 135;
        // In every row the text sits 25 px right of the box, e.g. Spanish has the box at 110 and
        // the text at 135.
        QTest::newRow("Portuguese") << 6 << 70 << 95;
    }

    void notePlacementPerLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, box);
        QFETCH(int, text);
        LanguageNumber = language;
        TForm4c note;
        QCOMPARE(note.Check1->x(), box);
        QCOMPARE(note.CheckLabel->x(), text);
        QVERIFY(!note.Check1->isChecked());
    }

    void noteTextsFromTheLanguageFile()
    {
        LanguageTexts = LanguageFile("German.ini");
        TForm4c note;
        // The expected texts are looked up in the same table with an empty default, so this test
        // follows whatever the file holds.
        QCOMPARE(note.ActionLabel->text(), QString::fromStdString(LookUpLanguageText(LanguageTexts, "Warnings", "Important", "")));
        QCOMPARE(note.CheckLabel->text(), QString::fromStdString(LookUpLanguageText(LanguageTexts, "Warnings", "Message4", "")));
        QCOMPARE(note.Pair("Button1").Label->text(), QString("Weiter"));
    }

    // Checked and Continue turns the note off in memory and in the store; checked and closed
    // otherwise, or unchecked and Continue, changes nothing. The text toggles the box.
    void noteCheckBox_data()
    {
        QTest::addColumn<int>("textClicks");
        QTest::addColumn<bool>("continuePressed");
        QTest::addColumn<bool>("turnedOff");
        QTest::newRow("checked, Continue") << 1 << true << true;
        QTest::newRow("checked, closed") << 1 << false << false;
        QTest::newRow("toggled back, Continue") << 2 << true << false;
    }

    void noteCheckBox()
    {
        QFETCH(int, textClicks);
        QFETCH(bool, continuePressed);
        QFETCH(bool, turnedOff);
        // Removing the config folder starts the stored settings from scratch before ShowNote is
        // written as true.
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
        WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote", true);

        bool seen = false;
        // The lambda runs while ShowImportantNote blocks below, so the locals it captures by
        // reference are still alive.
        QTimer::singleShot(0, [&] {
            QWidget* shown = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((shown = QApplication::activeModalWidget()) != nullptr, 2000);
            auto* note = qobject_cast<TForm4c*>(shown);
            QVERIFY(note);
            for (int i = 0; i < textClicks; ++i)
                QTest::mouseClick(note->CheckLabel, Qt::LeftButton);
            // An odd number of clicks on the text leaves the box checked: one click checks it, two
            // clicks uncheck it again.
            QCOMPARE(note->Check1->isChecked(), textClicks % 2 == 1);
            seen = true;
            if (continuePressed)
                ClickPair(note, "Button1");
            else
                note->close();
        });
        QCOMPARE(ShowImportantNote(), turnedOff);
        // A failing check inside the lambda only returns from the lambda, so seen shows that all
        // its checks passed.
        QVERIFY(seen);
        QCOMPARE(ShowNote, !turnedOff);
        // The stored value must agree with the in-memory flag after the note closes.
        QCOMPARE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote"), !turnedOff);
    }
};

QTEST_MAIN(MessageDialogsTest)
#include "MessageDialogsTest.moc"
