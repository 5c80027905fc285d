/*
 * Reads and writes the registry export text into a RegDocument of keys, each holding named values.
 * ParseRegText strips a UTF-8 BOM or decodes UTF-16LE, splits the text into lines and joins lines
 * that end in a backslash. A line it cannot place sets Damaged, and the rest of the text is still
 * read. FormatRegText writes the header, then each key in order with its values as quoted strings,
 * dwords or wrapped hex lists that ParseRegText reads back. Key paths and value names are compared
 * without case through EqualIgnoringCase, so a lookup or an update by name never makes a second
 * key or value that differs only in case.
 */
#include "platform/RegistryText.h"

#include "platform/TextEncoding.h"

#include <cstdio>
#include <optional>

namespace {

constexpr std::string_view Header = "Windows Registry Editor Version 5.00";

// CR, LF and CRLF each end one line: "a\r\nb\n" gives "a" and "b". A final line break adds no
// empty line. The views point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// A quoted text at the start of rest with only \\ and \" escaped, as regedit writes names and
// strings. On success rest is left just after the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& rest)
{
    if (rest.empty() || rest.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"'))
                return std::nullopt;
            ++i;
        }
        out += rest[i];
    }
    return std::nullopt;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to max hex digits, nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits, std::size_t max)
{
    // Allowing at most 8 digits keeps the value within 32 bits, so value * 16 never overflows.
    if (digits.empty() || digits.size() > max)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

// "41,00,42,00": comma-separated bytes of one or two hex digits; blanks around them are allowed
// since joined continuation lines leave some. An empty list is zero bytes.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view list)
{
    std::vector<std::uint8_t> bytes;
    list = TrimBlanks(list);
    if (list.empty())
        return bytes;
    for (;;) {
        const std::size_t comma = list.find(',');
        // With no comma left, substr(0, npos) takes the rest. " 41, 0 " gives {0x41, 0x00}; "41,"
        // leaves an empty last item, which fails.
        const auto byte = ParseHexNumber(TrimBlanks(list.substr(0, comma)), 2);
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::string_view::npos)
            return bytes;
        list.remove_prefix(comma + 1);
    }
}

// The text of a registry string: UTF-16LE up to its first NUL.
std::string RegistryStringText(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> units;
    // A lone last byte of an odd-sized list is dropped, since it cannot form a UTF-16 unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            break;
        units.push_back(bytes[i]);
        units.push_back(bytes[i + 1]);
    }
    return Utf16LeToUtf8(units);
}

// The data part of a value line (after "="), continuation lines already joined.
std::optional<RegValue> ParseData(std::string_view data)
{
    RegValue value;
    if (data.starts_with('"')) {
        auto text = TakeQuoted(data);
        // Nothing but blanks may follow the closing quote.
        if (!text || !TrimBlanks(data).empty())
            return std::nullopt;
        value.Type = RegValueType::String;
        value.Text = std::move(*text);
        return value;
    }
    if (data.starts_with("dword:")) {
        const auto number = ParseHexNumber(TrimBlanks(data.substr(6)), 8);
        if (!number)
            return std::nullopt;
        value.Type = RegValueType::Dword;
        value.Number = *number;
        return value;
    }
    if (!data.starts_with("hex"))
        return std::nullopt;
    const std::size_t colon = data.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view hexType = data.substr(0, colon);
    // hex(1) and hex(2) are read as text and hex(4) as a dword. Any other kind, and hex(4) with
    // other than 4 bytes, is kept raw with its HexType, so FormatRegText writes it back unchanged.
    std::uint32_t kind = 3;  // plain "hex" is binary
    if (hexType != "hex") {
        if (!hexType.starts_with("hex(") || !hexType.ends_with(')'))
            return std::nullopt;
        // Takes what lies between "hex(" and ")": "hex(7)" gives 7, and "hex()" is empty and
        // fails.
        const auto n = ParseHexNumber(hexType.substr(4, hexType.size() - 5), 8);
        if (!n)
            return std::nullopt;
        kind = *n;
    }
    auto bytes = ParseHexBytes(data.substr(colon + 1));
    if (!bytes)
        return std::nullopt;
    if (kind == 1 || kind == 2) {
        value.Type = kind == 1 ? RegValueType::String : RegValueType::ExpandString;
        value.Text = RegistryStringText(*bytes);
    } else if (kind == 4 && bytes->size() == 4) {
        value.Type = RegValueType::Dword;
        // Little-endian: hex(4):01,02,03,04 gives 0x04030201.
        value.Number = static_cast<std::uint32_t>((*bytes)[0]) | (static_cast<std::uint32_t>((*bytes)[1]) << 8) |
                       (static_cast<std::uint32_t>((*bytes)[2]) << 16) | (static_cast<std::uint32_t>((*bytes)[3]) << 24);
    } else {
        value.Type = RegValueType::Other;
        value.HexType = std::string(hexType);
        value.Bytes = std::move(*bytes);
    }
    return value;
}

// A whole value line: "Name"=data or @=data.
std::optional<RegValue> ParseValueLine(std::string_view line)
{
    std::string name;
    // "@" is the key's default value; its name stays empty, and FormatRegText writes an empty name
    // back as @.
    if (line.starts_with('@')) {
        line.remove_prefix(1);
    } else {
        auto quoted = TakeQuoted(line);
        if (!quoted)
            return std::nullopt;
        name = std::move(*quoted);
    }
    line = TrimBlanks(line);
    if (!line.starts_with('='))
        return std::nullopt;
    auto value = ParseData(TrimBlanks(line.substr(1)));
    if (value)
        value->Name = std::move(name);
    return value;
}

// A replaced value keeps its place in the key, so a name that comes twice in a file keeps the
// later data at the earlier position.
void SetValueInKey(RegKey& key, RegValue value)
{
    for (RegValue& existing : key.Values) {
        if (EqualIgnoringCase(existing.Name, value.Name)) {
            existing = std::move(value);
            return;
        }
    }
    key.Values.push_back(std::move(value));
}

RegKey* FindKey(RegDocument& document, std::string_view path)
{
    for (RegKey& key : document.Keys)
        if (EqualIgnoringCase(key.Path, path))
            return &key;
    return nullptr;
}

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// "hex(2):41,00,..." wrapped as regedit wraps it: a line that reaches 77 columns ends in ",\"
// and the next one starts with two blanks.
void AppendHex(std::string& out, std::size_t column, std::string_view hexType, const std::vector<std::uint8_t>& bytes)
{
    // column comes in as the name's width plus one for "=", so the first line is measured from the
    // start of the line.
    out += hexType;
    out += ':';
    column += hexType.size() + 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
        column += 2;
        if (i + 1 == bytes.size())
            break;
        out += ',';
        ++column;
        // Breaks only after a comma, so the last byte never ends a line in a backslash, which
        // keeps the parser from joining the next line. With "Path"= and "hex(2):" the count starts
        // at 14, and each byte with its comma adds 3 until 77 is reached; the next line continues
        // from column 2.
        if (column >= 77) {
            out += "\\\n  ";
            column = 2;
        }
    }
}

std::vector<std::uint8_t> RegistryStringBytes(std::string_view text)
{
    // The appended UTF-16 NUL ends the string; RegistryStringText stops at the first NUL when it
    // reads the bytes back.
    std::vector<std::uint8_t> bytes = Utf8ToUtf16Le(text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

} // namespace

RegDocument ParseRegText(std::string_view text)
{
    std::string decoded;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    } else if (text.starts_with("\xFF\xFE")) {
        // regedit itself exports UTF-16LE
        decoded = Utf16LeToUtf8(std::vector<std::uint8_t>(text.begin() + 2, text.end()));
        // text now views decoded, which lives until the function returns, as every line view
        // needs.
        text = decoded;
    }

    RegDocument document;
    const std::vector<std::string_view> lines = SplitLines(text);
    bool headerSeen = false;
    constexpr std::size_t NoKey = static_cast<std::size_t>(-1);
    std::size_t key = NoKey;  // index into document.Keys of the key being read
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimBlanks(lines[i]);
        if (line.empty() || line.starts_with(';'))
            continue;
        // Only the first line that is not blank or a comment is checked. If it is not the header,
        // the document is marked Damaged and that line is still read as content.
        if (!headerSeen) {
            headerSeen = true;
            if (line == Header)
                continue;
            document.Damaged = true;
        }
        if (line.starts_with('[')) {
            key = NoKey;
            // "[abc" with no closing bracket gives an empty path and is refused; key was already
            // reset, so the values after it are refused as well.
            const std::string_view path = line.ends_with(']') ? TrimBlanks(line.substr(1, line.size() - 2)) : "";
            // "[-key]" deletes a key in an import file; it has no place in a store.
            if (path.empty() || path.starts_with('-')) {
                document.Damaged = true;
                continue;
            }
            // A section that repeats an earlier key, in any case, adds its values to that key
            // instead of making a second one.
            for (std::size_t k = 0; k < document.Keys.size() && key == NoKey; ++k)
                if (EqualIgnoringCase(document.Keys[k].Path, path))
                    key = k;
            if (key == NoKey) {
                key = document.Keys.size();
                document.Keys.push_back(RegKey{std::string(path), {}});
            }
            continue;
        }

        // A hex list runs on over lines that end in "\"; no other line can end so.
        std::string joined;
        bool truncated = false;
        // If the file ends while a line still ends in a backslash, the whole value is dropped and
        // the document marked Damaged.
        while (line.ends_with('\\')) {
            joined.append(line.substr(0, line.size() - 1));
            if (++i >= lines.size()) {
                truncated = true;
                break;
            }
            line = TrimBlanks(lines[i]);
        }
        if (!joined.empty() && !truncated) {
            joined.append(line);
            line = joined;
        }

        std::optional<RegValue> value;
        if (!truncated)
            value = ParseValueLine(line);
        // A value before any section, or under a refused one, has no key to go into.
        if (!value || key == NoKey) {
            document.Damaged = true;
            continue;
        }
        SetValueInKey(document.Keys[key], std::move(*value));
    }
    return document;
}

std::string FormatRegText(const RegDocument& document)
{
    // Each key and its values end with a blank line, as the header does.
    std::string out(Header);
    out += "\n\n";
    for (const RegKey& key : document.Keys) {
        out += '[' + key.Path + "]\n";
        for (const RegValue& value : key.Values) {
            const std::string name = value.Name.empty() ? "@" : Quoted(value.Name);
            out += name + '=';
            switch (value.Type) {
            case RegValueType::String:
                // A line break inside a quoted string would be split into separate lines when read
                // back, so such text is written as hex(1) UTF-16LE instead.
                if (value.Text.find_first_of("\r\n") == std::string::npos)
                    out += Quoted(value.Text);
                else
                    AppendHex(out, name.size() + 1, "hex(1)", RegistryStringBytes(value.Text));
                break;
            case RegValueType::ExpandString:
                AppendHex(out, name.size() + 1, "hex(2)", RegistryStringBytes(value.Text));
                break;
            case RegValueType::Dword: {
                char digits[16];
                // Eight lower-case digits: 255 becomes dword:000000ff, 15 characters plus the NUL
                // within the 16-byte buffer.
                std::snprintf(digits, sizeof digits, "dword:%08x", value.Number);
                out += digits;
                break;
            }
            case RegValueType::Other:
                AppendHex(out, name.size() + 1, value.HexType, value.Bytes);
                break;
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// The pointer points into document and is valid only until the document's keys or values change.
const RegValue* FindRegValue(const RegDocument& document, std::string_view keyPath, std::string_view name)
{
    for (const RegKey& key : document.Keys) {
        if (!EqualIgnoringCase(key.Path, keyPath))
            continue;
        for (const RegValue& value : key.Values)
            if (EqualIgnoringCase(value.Name, name))
                return &value;
    }
    return nullptr;
}

void SetRegValue(RegDocument& document, std::string_view keyPath, RegValue value)
{
    RegKey* key = FindKey(document, keyPath);
    if (!key) {
        // A new key goes at the end under the spelling given; a later call with the same path in
        // another case finds this key and keeps the first spelling.
        document.Keys.push_back(RegKey{std::string(keyPath), {}});
        key = &document.Keys.back();
    }
    SetValueInKey(*key, std::move(value));
}
