#include "shell/core/LanguageFiles.h"

// FIXME: placeholder until the language-file reader lands; every lookup gives its default.
void LoadLanguageFile() {}

std::string ReadLanguageText(std::string_view, std::string_view, std::string_view englishDefault)
{
    return std::string(englishDefault);
}
