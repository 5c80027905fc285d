/*
 * Wraps language lookups as QString and builds the one label style the message dialogs share.
 */
#include "shell/dialogs/MessageText.h"

#include "settings/LanguageFiles.h"
#include "shell/skin/SkinLook.h"

QString LanguageText(std::string_view section, std::string_view key, std::string_view englishDefault)
{
    return QString::fromStdString(ReadLanguageText(section, key, englishDefault));
}

QLabel* MakeMessageLabel(QWidget* parent, const QRect& geometry)
{
    QLabel* label = MakeSkinLabel(parent, geometry, SkinFont(SkinFace::Arial, 12, true), SkinTextBlue, Qt::AlignCenter);
    label->setObjectName(QStringLiteral("InfoLabel"));
    label->setWordWrap(true);
    // Plain text format shows any markup in a message exactly as it was written.
    label->setTextFormat(Qt::PlainText);
    return label;
}
