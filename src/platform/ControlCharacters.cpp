/*
 * Walks UTF-8 text one decoded sequence at a time, copying ordinary sequences and rewriting
 * controls and ill-formed bytes. VisibleText turns them into escapes; WithoutControlCharacters
 * puts a replacement character in their place.
 */
#include "platform/ControlCharacters.h"

#include "platform/TextEncoding.h"

#include <cstdio>

namespace {

// Calls keep(at, length) for each well-formed sequence that is not a control, and
// other(at, length, character) for each control (character set) or ill-formed part (character 0
// and well-formed false).
template <typename Keep, typename Other>
void WalkControls(std::string_view text, Keep keep, Other other)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Sequence sequence = DecodeUtf8Sequence(text, at);
        if (sequence.WellFormed && !IsControlCharacter(sequence.CodePoint))
            keep(at, sequence.Length);
        else
            other(at, sequence);
        // Progress needs the decoder's Length to be at least 1 for every sequence, ill-formed ones
        // included.
        at += sequence.Length;
    }
}

void AppendEscape(std::string& out, const char* format, unsigned value)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

} // namespace

bool IsControlCharacter(char32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

std::string VisibleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    WalkControls(
        text, [&](std::size_t at, std::size_t length) { out.append(text.substr(at, length)); },
        [&](std::size_t at, const Utf8Sequence& sequence) {
            if (sequence.WellFormed && sequence.CodePoint >= 0x80) {
                AppendEscape(out, "\\u%04x", static_cast<unsigned>(sequence.CodePoint));
                return;
            }
            for (std::size_t i = 0; i < sequence.Length; ++i)
                AppendEscape(out, "\\x%02x", static_cast<unsigned char>(text[at + i]));
        });
    return out;
}

std::string WithoutControlCharacters(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    WalkControls(
        text, [&](std::size_t at, std::size_t length) { out.append(text.substr(at, length)); },
        [&](std::size_t, const Utf8Sequence& sequence) {
            // A well-formed control becomes one replacement however many bytes it took (a C1
            // control takes two). Ill-formed input gets one replacement per byte.
            out.append(sequence.WellFormed ? 1 : sequence.Length, replacement);
        });
    return out;
}
