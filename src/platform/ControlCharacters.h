// Names that come from a volume (or paths from a command line) may hold control characters: on a
// terminal, ESC, OSC and BEL change colours and the window title, and a C1 CSI (U+009B) does the
// same on some terminals. Printed or shown, such text is made visible; as a file name, the
// controls are replaced.
#pragma once

#include <string>
#include <string_view>

// True for a C0 control (U+0000..U+001F), DEL (U+007F) or a C1 control (U+0080..U+009F).
bool IsControlCharacter(char32_t character);

// text with every control character written visibly: C0 and DEL as "\x1b", C1 as "\u009b", and
// each byte of ill-formed UTF-8 as "\xNN", so that no byte a terminal might obey is left. Well-formed
// text without controls comes back unchanged.
std::string VisibleText(std::string_view text);

// text with every control character, and each byte of ill-formed UTF-8, replaced by replacement.
std::string WithoutControlCharacters(std::string_view text, char replacement);
