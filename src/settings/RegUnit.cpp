/*
 * Keeps settings as typed values in a per-user file. Each read loads the whole file and finds a
 * value by full key path and name; each write edits the document through UpdateRegistryFile.
 * LoadSettings fills the in-memory settings from the locale and the file, then may add only the
 * absent defaults. Every public function catches all exceptions.
 */
#include "settings/RegUnit.h"

#include "platform/RegistryStore.h"
#include "platform/TextEncoding.h"
#include "settings/LocaleLanguage.h"

#include <vector>

namespace {

// Prefixes the root's name and strips backslashes at both ends of the path. "\SOFTWARE\X\" and
// "SOFTWARE\X" both give "HKEY_CURRENT_USER\SOFTWARE\X", and an empty path gives the root alone.
std::string FullKeyPath(RegistryRoot root, std::string_view keyPath)
{
    std::string full;
    switch (root) {
    case RegistryRoot::CurrentUser:
        full = "HKEY_CURRENT_USER";
        break;
    }
    while (keyPath.starts_with('\\'))
        keyPath.remove_prefix(1);
    while (keyPath.ends_with('\\'))
        keyPath.remove_suffix(1);
    if (!keyPath.empty())
        full += '\\' + std::string(keyPath);
    return full;
}

bool IsString(const RegValue& value)
{
    return value.Type == RegValueType::String || value.Type == RegValueType::ExpandString;
}

void WriteValue(RegistryRoot root, std::string_view keyPath, RegValue value)
{
    const std::string key = FullKeyPath(root, keyPath);
    // The key is computed once outside the callback; the value is moved into the document that the
    // callback receives.
    UpdateRegistryFile(RegistryFilePath(), [&](RegDocument& document) { SetRegValue(document, key, std::move(value)); });
}

RegValue StringValue(std::string_view name, std::string_view text)
{
    RegValue value;
    value.Name = name;
    value.Type = RegValueType::String;
    value.Text = text;
    return value;
}

RegValue DwordValue(std::string_view name, std::uint32_t number)
{
    RegValue value;
    value.Name = name;
    value.Type = RegValueType::Dword;
    value.Number = number;
    return value;
}

} // namespace

std::string ReadRegString(RegistryRoot root, std::string_view keyPath, std::string_view valueName) noexcept
{
    try {
        const RegDocument document = LoadRegistryFile(RegistryFilePath());
        const RegValue* value = FindRegValue(document, FullKeyPath(root, keyPath), valueName);
        if (!value || !IsString(*value))
            return {};
        // Only the returned copy is trimmed; the stored text is left as it is.
        return std::string(TrimBlanks(value->Text));
    } catch (...) {
        return {};
    }
}

bool ReadRegBool(RegistryRoot root, std::string_view keyPath, std::string_view valueName) noexcept
{
    try {
        const RegDocument document = LoadRegistryFile(RegistryFilePath());
        const RegValue* value = FindRegValue(document, FullKeyPath(root, keyPath), valueName);
        // Any nonzero number counts as true, so a stored 2 reads as on. A string "1" reads as off
        // because its type is not Dword.
        return value && value->Type == RegValueType::Dword && value->Number != 0;
    } catch (...) {
        return false;
    }
}

void WriteRegString(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                    std::string_view text) noexcept
{
    try {
        WriteValue(root, keyPath, StringValue(valueName, text));
    } catch (...) {
    }
}

void WriteRegBool(RegistryRoot root, std::string_view keyPath, std::string_view valueName, bool value) noexcept
{
    try {
        WriteValue(root, keyPath, DwordValue(valueName, value ? 1 : 0));
    } catch (...) {
    }
}

void LoadSettings(SettingsWrites writes) noexcept
{
    // Without a stored Language the program speaks the locale's language, and a first start
    // seeds the store with it.
    LanguageNumber = LanguageNumberOfEnvironment();
    // These defaults are set before the try, so they still hold when loading the file throws.
    ShowNote = true;
    ThoroughSearch = false;
    try {
        const std::string path = RegistryFilePath();
        const std::string key = FullKeyPath(HKEY_CURRENT_USER, SettingsKeyPath);
        const RegDocument document = LoadRegistryFile(path);

        // A value of another type than expected is the user's or another program's: it is read
        // as missing for the flag in memory but is never overwritten here.
        if (const RegValue* language = FindRegValue(document, key, "Language"))
            if (language->Type == RegValueType::Dword)
                LanguageNumber = static_cast<std::int32_t>(language->Number);
        // This overrides the RestoreFolder that InitProgramFolders computed. If InitProgramFolders
        // ran afterwards, it would overwrite this value; if it never ran, the SaveDir seeded below
        // would be empty.
        if (const RegValue* saveDir = FindRegValue(document, key, "SaveDir"))
            if (IsString(*saveDir))
                RestoreFolder = saveDir->Text;
        if (const RegValue* showNote = FindRegValue(document, key, "ShowNote"))
            if (showNote->Type == RegValueType::Dword)
                ShowNote = showNote->Number != 0;
        // Not seeded: a first start leaves the store as it always was, and a missing value is off.
        if (const RegValue* thorough = FindRegValue(document, key, "ThoroughSearch"))
            if (thorough->Type == RegValueType::Dword)
                ThoroughSearch = thorough->Number != 0;
        if (writes == SettingsWrites::Never)
            return;

        // Each default carries the value now in memory, stored values included. A name present
        // with any type counts as present, so a value of the wrong type is never replaced.
        const std::vector<RegValue> defaults = {
            StringValue("DisplayName", "Quillory"),
            StringValue("Version", "2.4"),
            DwordValue("Language", static_cast<std::uint32_t>(LanguageNumber)),
            StringValue("SaveDir", RestoreFolder),
            DwordValue("ShowNote", ShowNote ? 1 : 0),
        };
        // This check runs on the copy already loaded, so a store that holds every value is never
        // rewritten.
        bool missing = false;
        for (const RegValue& value : defaults)
            missing = missing || !FindRegValue(document, key, value.Name);
        if (!missing)
            return;
        // Seeded under the lock against the file as it is then, so a value another process
        // wrote meanwhile is not overwritten.
        UpdateRegistryFile(path, [&](RegDocument& current) {
            for (const RegValue& value : defaults)
                if (!FindRegValue(current, key, value.Name))
                    SetRegValue(current, key, value);
        });
    } catch (...) {
    }
}
