// The language a first start takes from the user's locale, as desktop programs on Linux follow
// it; a Language value in the settings store always wins over it.
#pragma once

#include <cstdint>
#include <string_view>

// The language number of the locale that names the messages' language: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG, as the C library picks it. Its language part (before "_", "."
// or "@") gives de 2, fr 3, es 4, it 5, pt 6; anything else, an empty locale, C or POSIX gives 1.
std::int32_t LanguageNumberOfLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

// The same for this process's environment.
std::int32_t LanguageNumberOfEnvironment();
