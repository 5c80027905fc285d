// Walks the main window in its idle and busy captions, Options, About, the note, and every
// message the Information and Confirmation dialogs show, in each of the six languages, and checks
// with the controls' own fonts that no text is cut. The program registers the walk a second time
// under QT_SCALE_FACTOR=2, where fonts are laid out at twice the pixels.
#include "TextFitTest.h"

#include "MainWindowTestSupport.h"
#include "TextFits.h"

#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/dialogs/Unit2.h"
#include "shell/dialogs/Unit3a.h"
#include "shell/dialogs/Unit4a.h"
#include "shell/dialogs/Unit4b.h"
#include "shell/dialogs/Unit4c.h"

#include <QTest>

namespace {

// A message as the window shows it: the language text with what the program puts around it.
struct Message {
    const char* Section;
    const char* Key;
    const char* Before = "";
    const char* After = "";
};

// What the Information dialog reports ...
const Message Informations[] = {
    {"Drive", "Message3"},  {"Drive", "Message5"},  {"Drive", "Message7"},  {"Drive", "Message8"},
    {"Drive", "Message9"},  {"Drive", "Message10"}, {"Drive", "Message11"}, {"Drive", "Message12"},
    {"Drive", "Message22"},
    {"File", "Message8"},   {"File", "Message9", "12345 "}, {"File", "Message10", "12345 "},
    {"File", "Message13", "", " /tmp/quillory-1000"}, {"Messages", "HelpNotFound"},
};
// ... and what the Confirmation dialog asks.
const Message Questions[] = {{"Process", "Message2"}, {"File", "Message5"}, {"File", "Message12"}};

// The text of a message; "" when the language file lacks it (the English default would show).
QString MessageText(const Message& message)
{
    const std::string missing = "\x01";
    const std::string text = ReadLanguageText(message.Section, message.Key, missing);
    if (text == missing)
        return {};
    return QString::fromUtf8(message.Before) + QString::fromStdString(text) + QString::fromUtf8(message.After);
}

QStringList MessagesThatDoNotFit(QWidget& dialog, QLabel& infoLabel, const Message* first, const Message* last)
{
    QStringList misfits;
    for (const Message* message = first; message != last; ++message) {
        const QString text = MessageText(*message);
        if (text.isEmpty()) {
            misfits << QStringLiteral("%1/%2 missing").arg(QLatin1String(message->Section), QLatin1String(message->Key));
            continue;
        }
        infoLabel.setText(text);
        misfits << TextsThatDoNotFit(dialog);
    }
    return misfits;
}

} // namespace

void TextFitTest::everyTextFits_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1;
    QTest::newRow("German") << 2;
    QTest::newRow("French") << 3;
    QTest::newRow("Spanish") << 4;
    QTest::newRow("Italian") << 5;
    QTest::newRow("Portuguese") << 6;
}

void TextFitTest::everyTextFits()
{
    QFETCH(int, language);
    UseLanguage(language);
    ::OperationRunning = false;
    // The main window reads the language; the dialogs made after it use the same texts.
    TForm1 form;
    QCOMPARE(LanguageNumber, language);
    QStringList misfits = TextsThatDoNotFit(form);
    // The busy captions: Stop on Find during a scan, on Restore during a restore.
    form.SetPairCaption("Button1", QString::fromStdString(ReadLanguageText("Buttons", "Stop", "Stop")));
    form.SetPairCaption("Button2", form.Button1Label->text());
    misfits << TextsThatDoNotFit(form);

    TForm2 options(&form);
    misfits << TextsThatDoNotFit(options);
    TForm3a about(&form);
    misfits << TextsThatDoNotFit(about);
    TForm4c note;
    misfits << TextsThatDoNotFit(note);
    TForm4a information;
    misfits << MessagesThatDoNotFit(information, *information.InfoLabel, std::begin(Informations), std::end(Informations));
    TForm4b confirmation;
    misfits << MessagesThatDoNotFit(confirmation, *confirmation.InfoLabel, std::begin(Questions), std::end(Questions));

    misfits.removeDuplicates();
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
}
