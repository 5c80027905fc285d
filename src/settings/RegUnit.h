// Per-user settings and the program's folders: the four registry operations every part of the
// program uses, the start-up steps that compute the folders and read or seed the settings, and
// the process-wide values they fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Registry roots. The store is per user, so the current user's root is the only one.
enum class RegistryRoot { CurrentUser };
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// The key under HKEY_CURRENT_USER that holds every setting.
inline constexpr std::string_view SettingsKeyPath = "SOFTWARE\\Brennwick\\Quillory";

// Process-wide values, filled by InitProgramFolders and LoadSettings at start-up.
inline std::string ProgramFolder;    // folder of the executable, no trailing "/"
inline std::string RestoreFolder;    // where restored files go
inline std::string TempFolder;       // temporary files; always ends with "/"
inline std::int32_t LanguageNumber = 1;
inline bool ShowNote = true;         // show the "Important!" note before a restore
inline bool ThoroughSearch = false;  // Find runs the thorough scan (value ThoroughSearch)
inline bool ProgramFilesX86 = false; // no 32-bit Program Files folder on Linux; always false

// The text of a string or expandable-string value (not expanded), trimmed of leading and
// trailing blanks and control characters. "" when the value is missing, of another type, or
// anything fails. Never creates the key; never throws.
std::string ReadRegString(RegistryRoot root, std::string_view keyPath, std::string_view valueName) noexcept;

// True when the value is a 32-bit integer other than 0. False when it is 0, missing, of another
// type, or anything fails. Never creates the key; never throws.
bool ReadRegBool(RegistryRoot root, std::string_view keyPath, std::string_view valueName) noexcept;

// Stores text as a string value, creating the key when missing. A failure loses the write
// silently; never throws.
void WriteRegString(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                    std::string_view text) noexcept;

// Stores 1 or 0 as a 32-bit integer value, creating the key when missing. A failure loses the
// write silently; never throws.
void WriteRegBool(RegistryRoot root, std::string_view keyPath, std::string_view valueName, bool value) noexcept;

// Computes ProgramFolder, ProgramFilesX86, the default RestoreFolder (desktop + "/Restored
// Files") and TempFolder (TEMP, else TMP, each through CleanPathText; else TMPDIR; else /tmp).
void InitProgramFolders() noexcept;

// Whether LoadSettings may write the store. The desktop program seeds it; quillory-cli only
// reads, since run with sudo and the user's HOME it would leave a store owned by root.
enum class SettingsWrites { SeedMissing, Never };

// Sets LanguageNumber to the locale's language (LanguageNumberOfEnvironment), ShowNote true and
// ThoroughSearch false, then reads Language, SaveDir, ShowNote and ThoroughSearch. With
// SeedMissing it writes the default of every setting that is missing (DisplayName, Version,
// Language, SaveDir, ShowNote; ThoroughSearch only Options writes); with Never it creates and
// writes nothing. A value of an unexpected type leaves its default in memory and stays as
// stored. A store that exists but cannot be read is left as it is: the defaults then live in
// memory only. Start-up goes on whatever the store does.
void LoadSettings(SettingsWrites writes = SettingsWrites::SeedMissing) noexcept;

// %NAME% references replaced by the environment's values; an unknown name stays as written.
std::string ExpandFolderVariables(std::string_view text);

// A folder path as a variable such as TEMP may hold it, cleaned of what surrounds the path:
// blanks, quotes, a leading command word, a program name with arguments, an icon index.
std::string CleanPathText(std::string_view text);
