// Small helpers the message dialogs share: language texts as QString, and the message label.
#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

#include <string_view>

// ReadLanguageText as a QString.
QString LanguageText(std::string_view section, std::string_view key, std::string_view englishDefault);

// Bold 12-pixel Arial in the message blue, centred both ways, word-wrapped, in a fixed box that
// clips what does not fit.
QLabel* MakeMessageLabel(QWidget* parent, const QRect& geometry);
