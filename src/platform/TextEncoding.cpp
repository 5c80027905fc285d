/*
 * Converts between UTF-8 and UTF-16LE, putting U+FFFD in place of anything ill-formed instead of
 * failing. DecodeUtf8Sequence is the one validator: RepairUtf8 and Utf8ToUtf16Le step through text
 * one decoded sequence at a time, and AppendUtf8 does all encoding. TrimBlanks and
 * EqualIgnoringCase work byte by byte.
 */
#include "platform/TextEncoding.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Picks 1 to 4 bytes by range; callers pass nothing above U+10FFFF. For example, U+00E9 gives 0xC3
// 0xA9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// The accepted ranges of the second byte are those of the Unicode table of well-formed sequences,
// which rules out overlongs, surrogates and values past U+10FFFF without any later check.
Utf8Sequence DecodeUtf8Sequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up would pass
    // U+10FFFF, so they fall to the one-byte replacement below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        // After 0xE0, a second byte below 0xA0 would be overlong; after 0xED, one above 0x9F would
        // encode a surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {ReplacementCharacter, 1, false};
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size())
            return {ReplacementCharacter, i, false};
        const unsigned char next = byte(at + i);
        const unsigned char min = (i == 1) ? low : 0x80;
        const unsigned char max = (i == 1) ? high : 0xBF;
        if (next < min || next > max)
            return {ReplacementCharacter, i, false};
        cp = (cp << 6) | (next & 0x3F);
    }
    return {cp, length};
}

std::string RepairUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Sequence d = DecodeUtf8Sequence(text, at);
        // Well-formed sequences are copied rather than re-encoded, so valid input comes out
        // identical.
        if (!d.WellFormed)
            AppendUtf8(out, ReplacementCharacter);
        else
            out.append(text.substr(at, d.Length));
        at += d.Length;
    }
    return out;
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    const auto push = [&](char32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Sequence d = DecodeUtf8Sequence(text, at);
        at += d.Length;
        // A code point past U+FFFF becomes a surrogate pair: U+1F600 gives v = 0xF600, then 0xD83D
        // and 0xDE00.
        if (d.CodePoint >= 0x10000) {
            const char32_t v = d.CodePoint - 0x10000;
            push(0xD800 + (v >> 10));
            push(0xDC00 + (v & 0x3FF));
        } else {
            // Ill-formed input arrives here already as U+FFFD, which is the repair RepairUtf8
            // would make.
            push(d.CodePoint);
        }
    }
    return out;
}

std::string Utf16LeToUtf8(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t { return bytes[2 * i] | (bytes[2 * i + 1] << 8); };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        // A high surrogate counts only when a low one follows; either half on its own takes the
        // replacement branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, ReplacementCharacter);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::string_view TrimBlanks(std::string_view text)
{
    // Every byte up to 0x20 is blank, so tabs, CR and other controls are trimmed, while bytes from
    // 0x80 up are kept.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}
