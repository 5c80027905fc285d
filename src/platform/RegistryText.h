// The regedit export format ("Windows Registry Editor Version 5.00") in which the per-user
// settings are kept: reading any bytes into keys and values, and writing them back so that
// every value keeps its type, including values this program does not know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class RegValueType {
    String,        // "Name"="text", or hex(1): on reading
    ExpandString,  // "Name"=hex(2):.. UTF-16LE with its terminating NUL
    Dword,         // "Name"=dword:0000002a, or hex(4): of four bytes on reading
    Other,         // any other hex or hex(N) value, kept byte for byte
};

struct RegValue {
    std::string Name;  // "" is the key's default value, written @
    RegValueType Type = RegValueType::String;
    std::string Text;                  // String and ExpandString, UTF-8
    std::uint32_t Number = 0;          // Dword
    std::string HexType;               // Other: "hex" or "hex(N)" as read
    std::vector<std::uint8_t> Bytes;   // Other: the data
};

struct RegKey {
    std::string Path;  // the full name between the brackets, root included
    std::vector<RegValue> Values;
};

struct RegDocument {
    std::vector<RegKey> Keys;
    // Set when anything but blank lines and comments could not be taken: a missing or wrong
    // header, a line of neither form, a value outside a key, data that does not fit its type.
    bool Damaged = false;
};

// Reads a regedit text (UTF-8 with or without BOM, or UTF-16LE with BOM; any line ends). Never
// fails: what parses is kept, everything else is skipped and marks the document Damaged. A key
// named twice is one key; a value named twice keeps the later data, as an import would.
RegDocument ParseRegText(std::string_view text);

// The document as regedit writes it, with LF line ends. A string holding a line break is
// written as hex(1) so that the file stays one value per logical line.
std::string FormatRegText(const RegDocument& document);

// Key paths and value names match without regard to ASCII letter case. nullptr when absent.
const RegValue* FindRegValue(const RegDocument& document, std::string_view keyPath, std::string_view name);

// Replaces the value of that name (keeping its place) or appends it; creates the key when missing.
void SetRegValue(RegDocument& document, std::string_view keyPath, RegValue value);
