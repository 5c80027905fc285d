/*
 * Maps the locale environment variables to a language number. LanguageNumberOfEnvironment reads
 * LC_ALL, LC_MESSAGES and LANG and passes them to LanguageNumberOfLocale. That function cuts the
 * leading language code and compares it, ignoring case, with five codes.
 */
#include "settings/LocaleLanguage.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace {

std::string_view Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a is lowered, so b must already be lower case, as every code in the table is; "DE"
        // matches "de".
        const char lower = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (lower != b[i])
            return false;
    }
    return true;
}

} // namespace

std::int32_t LanguageNumberOfLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang)
{
    const std::string_view locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
    // For "pt_BR.UTF-8", find_first_of gives 2 and language is "pt". Without any of "_.@", substr
    // takes the whole locale.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    constexpr std::array<std::pair<std::string_view, std::int32_t>, 5> numbers = {{
        {"de", 2}, {"fr", 3}, {"es", 4}, {"it", 5}, {"pt", 6},
    }};
    for (const auto& [code, number] : numbers)
        if (SameLetters(language, code))
            return number;
    return 1;
}

std::int32_t LanguageNumberOfEnvironment()
{
    return LanguageNumberOfLocale(Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG"));
}
