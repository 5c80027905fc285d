// Control characters in names and paths: shown visibly, or replaced in a file name, whatever the
// bytes, with well-formed text that holds none left as it is.
#include "platform/ControlCharacters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ControlCharacters, AreShownVisiblyOrReplacedWhateverTheBytes)
{
    using namespace std::string_literals;
    const struct {
        std::string Text, Visible, Replaced;
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001.JPG", "IMG_0001.JPG"},
        {"Ünïcödé café 🌅.jpg", "Ünïcödé café 🌅.jpg", "Ünïcödé café 🌅.jpg"},
        // ESC, OSC, BEL: what changes a terminal's colours and title.
        {"ctl \x1b[31mRED \x1b]0;title \x07.jpg", "ctl \\x1b[31mRED \\x1b]0;title \\x07.jpg", "ctl _[31mRED _]0;title _.jpg"},
        {"nul\0tab\tlf\ncr\r\x1f"s, "nul\\x00tab\\x09lf\\x0acr\\x0d\\x1f", "nul_tab_lf_cr__"},
        {" ~\x7f", " ~\\x7f", " ~_"},
        // C1 controls are the code points U+0080..U+009F (C2 80..C2 9F), not every high byte.
        {"\xc2\x80\xc2\x9b" "31m\xc2\x9f", "\\u0080\\u009b31m\\u009f", "__31m_"},
        {"\xc2\xa0nbsp \xc3\x9b", "\xc2\xa0nbsp \xc3\x9b", "\xc2\xa0nbsp \xc3\x9b"},
        // Ill-formed UTF-8 lets nothing through: a lone C1 byte, an overlong ESC (C0 9B), a cut
        // sequence, an encoded surrogate.
        {"a\x9b" "b", "a\\x9bb", "a_b"},
        {"\xc0\x9b[31m", "\\xc0\\x9b[31m", "__[31m"},
        {"end\xe2\x82", "end\\xe2\\x82", "end__"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80", "___"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleText(c.Text), c.Visible) << c.Visible;
        EXPECT_EQ(WithoutControlCharacters(c.Text, '_'), c.Replaced) << c.Visible;
    }
}

} // namespace
