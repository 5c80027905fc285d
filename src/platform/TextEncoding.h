// UTF-8 and UTF-16LE text conversions for the settings store and the language files, which
// read text written by hand or by other programs and so must survive any byte sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart (so a truncated three-byte sequence gives one U+FFFD, a stray byte one
// each). Overlong forms, surrogates and code points above U+10FFFF are ill-formed. Valid text is
// returned unchanged.
std::string RepairUtf8(std::string_view text);

// One UTF-8 sequence: its code point and length, or for an ill-formed one U+FFFD and the length of
// its longest valid prefix (at least 1 byte).
struct Utf8Sequence {
    char32_t CodePoint;
    std::size_t Length;
    bool WellFormed = true;
};

// The sequence that starts at text[at], which must lie inside text.
Utf8Sequence DecodeUtf8Sequence(std::string_view text, std::size_t at);

// UTF-16LE code units of text as bytes; ill-formed input is repaired first (see RepairUtf8).
std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text);

// UTF-8 text of UTF-16LE bytes. An odd last byte is ignored; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(const std::vector<std::uint8_t>& bytes);

// Text without leading and trailing bytes up to 0x20 (blanks and control characters).
std::string_view TrimBlanks(std::string_view text);

// ASCII letters compared without regard to case; other bytes must be equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
