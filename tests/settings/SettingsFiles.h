// The settings store file of a scratch home folder, as the settings tests write and find it.
#pragma once

#include <filesystem>
#include <string>

// A store file holding body (lines of "name"=value) under the program's key.
inline std::string SettingsFile(const std::string& body)
{
    return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory]\n" + body + "\n";
}

inline std::filesystem::path RegistryFileIn(const std::filesystem::path& home)
{
    return home / "config" / "Brennwick" / "Quillory.reg";
}
