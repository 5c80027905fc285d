// The words of the user interface, looked up by section and key in the language file chosen by
// the Language setting, with the English default given at the place of use.
#pragma once

#include <string>
#include <string_view>

// Loads the language file of LanguageNumber from ProgramFolder; a missing file leaves no texts.
void LoadLanguageFile();

// The text of section/key (both matched ignoring case), or englishDefault when absent.
std::string ReadLanguageText(std::string_view section, std::string_view key, std::string_view englishDefault);
