// The regedit text of the settings store: every value type survives a write and a read, and a
// damaged line is skipped without losing the lines around it.
#include "platform/RegistryText.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::string_literals;

namespace {

// The key that FindRegValue looks values up under; Prefix opens the same key, so values parsed
// after it land here.
constexpr const char* Key = "HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory";
const std::string Prefix = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory]\n";

// Builds a RegValue with Text and Number defaulting to empty and zero, so each case sets only the
// field its type uses.
RegValue Value(std::string name, RegValueType type, std::string text = {}, std::uint32_t number = 0)
{
    RegValue value;
    value.Name = std::move(name);
    value.Type = type;
    value.Text = std::move(text);
    value.Number = number;
    return value;
}

} // namespace

TEST(RegistryText, EveryTypeSurvivesARoundTrip)
{
    RegDocument document;
    // A type with no name of its own keeps its hex tag in HexType and its raw bytes, and both must
    // come back unchanged.
    RegValue binary = Value("Blob", RegValueType::Other);
    binary.HexType = "hex(b)";
    binary.Bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<RegValue> values = {
        Value("", RegValueType::String, "default value"),
        Value("Plain", RegValueType::String, "C:\\path with \"quotes\" and \\\\ twice"),
        Value("Lines", RegValueType::String, "two\r\nlines and ünïcode"),
        Value("Expand", RegValueType::ExpandString, "%USERPROFILE%\\" + std::string(120, 'x') + "\\€"),
        Value("Number", RegValueType::Dword, {}, 0xDEADBEEF),
        binary,
    };
    for (const RegValue& value : values)
        SetRegValue(document, Key, value);
    // A second key makes the formatter write more than one section; only values under Key are
    // checked on the reread.
    SetRegValue(document, "HKEY_CURRENT_USER\\SOFTWARE\\Other", Value("X", RegValueType::Dword, {}, 7));

    const std::string text = FormatRegText(document);
    std::istringstream lines(text);
    // The 120 'x' in the Expand value would overflow one line, so this holds only if long hex data
    // wraps at 80 columns.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    // An expandable string is written as hex(2) of its UTF-16LE text: '%' becomes 25,00 and 'U'
    // becomes 55,00.
    EXPECT_NE(text.find("\"Expand\"=hex(2):25,00,55,00"), std::string::npos);
    // Wrapped hex ends a line with a backslash and continues on the next line after a two-space
    // indent.
    EXPECT_NE(text.find("\\\n  "), std::string::npos);

    const RegDocument reread = ParseRegText(text);
    EXPECT_FALSE(reread.Damaged);
    for (const RegValue& value : values) {
        SCOPED_TRACE(value.Name);
        const RegValue* found = FindRegValue(reread, Key, value.Name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Type, value.Type);
        EXPECT_EQ(found->Text, value.Text);
        EXPECT_EQ(found->Number, value.Number);
        EXPECT_EQ(found->HexType, value.HexType);
        EXPECT_EQ(found->Bytes, value.Bytes);
    }
    // Formatting the reread document must reproduce the text byte for byte, so parse and format
    // agree on everything written.
    EXPECT_EQ(FormatRegText(reread), text);
}

TEST(RegistryText, ReadsWhatRegeditWrites)
{
    // CR LF, comments, a key named twice, hex(4) as a number, names in another case.
    const std::string crlf = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; exported\r\n"
                             "[HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory]\r\n\"Language\"=dword:00000002\r\n"
                             "[hkey_current_user\\software\\brennwick\\quillory]\r\n\"Count\"=hex(4):2a,00,00,00\r\n"
                             "\"Language\"=dword:3\r\n";
    const RegDocument a = ParseRegText(crlf);
    EXPECT_FALSE(a.Damaged);
    // The two headers differ only in case and must merge into one key.
    ASSERT_EQ(a.Keys.size(), 1u);
    // The later dword:3 replaces the earlier 2, and the name is matched regardless of case.
    EXPECT_EQ(FindRegValue(a, Key, "language")->Number, 3u);
    EXPECT_EQ(FindRegValue(a, Key, "COUNT")->Type, RegValueType::Dword);
    // hex(4) bytes 2a,00,00,00 are read little-endian as a Dword: 0x2a = 42.
    EXPECT_EQ(FindRegValue(a, Key, "COUNT")->Number, 42u);

    // regedit's own export is UTF-16LE with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // Each UTF-16 unit is stored low byte first, as UTF-16LE with the FF FE mark.
    for (char16_t unit : std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n[A]\r\n\"N\"=\"z\u00EB\"\r\n")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const RegDocument b = ParseRegText(utf16);
    EXPECT_FALSE(b.Damaged);
    ASSERT_NE(FindRegValue(b, "A", "N"), nullptr);
    // The UTF-16 text is read back as UTF-8, so ë becomes C3 AB.
    EXPECT_EQ(FindRegValue(b, "A", "N")->Text, "z\xC3\xAB");
}

TEST(RegistryText, DamagedLinesAreSkippedAndTheRestKept)
{
    const char* lines[] = {
        "\"Bad\"=dword:123456789",
        "\"Bad\"=dword:",
        "\"Bad\"=\"unterminated",
        "\"Bad\"=\"text\" trailing",
        "\"Bad\"=\"unknown \\q escape\"",
        "\"Bad\"=hex:01,,02",
        "\"Bad\"=hex:1ff",
        "\"Bad\"=hex(zz):00",
        "\"Bad\"=qword:01",
        "\"Bad\"=-",
        "\"Bad\"",
        "no value at all",
        "[-HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory]",
        "[unclosed",
        "\"Bad\"=hex:00,\\",  // continuation that never comes
        "\x01\x02\xff\xfe",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Each bad line sits between two good values of the same key.
        const RegDocument document = ParseRegText(Prefix + "\"Before\"=\"1\"\n" + line + "\n\"After\"=\"2\"\n");
        EXPECT_TRUE(document.Damaged);
        EXPECT_EQ(FindRegValue(document, Key, "Bad"), nullptr);
        ASSERT_NE(FindRegValue(document, Key, "Before"), nullptr);
        // A line that ends the key (or swallows the next line) takes "After" with it; nothing else does.
        const bool endsKey = line[0] == '[' || std::string(line).ends_with('\\');
        EXPECT_EQ(FindRegValue(document, Key, "After") != nullptr, !endsKey);
    }
    EXPECT_FALSE(ParseRegText("").Damaged);
    // An empty document is not damaged, but an older header such as REGEDIT4 is.
    EXPECT_TRUE(ParseRegText("REGEDIT4\n").Damaged);
}
