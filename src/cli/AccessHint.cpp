/*
 * Builds the advice printed when the volume cannot be read: the same command line run with sudo,
 * then, when the source's group may read it, a usermod command adding this user to that group.
 * Every word passes through Quoted, so a POSIX shell splits the printed line back into exactly
 * those words. OwnCommandLine supplies the command line by splitting /proc/self/cmdline at its NUL
 * separators.
 */
#include "cli/AccessHint.h"

#include "settings/LanguageFiles.h"

#include <fstream>
#include <iterator>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool NeedsQuotes(const std::string& word)
{
    // An empty word must still be quoted: as '' it stays one empty argument instead of vanishing
    // from the line.
    if (word.empty())
        return true;
    for (const char c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("/._-+,:=@%").find(c) != std::string_view::npos;
        if (!plain)
            return true;
    }
    return false;
}

std::string Quoted(const std::string& word)
{
    if (!NeedsQuotes(word))
        return word;
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The group that may read source and would give this user access, or "" when joining a group
// would not help (no group read permission, root's group, a group that has no name).
std::string ReadingGroup(const std::string& source)
{
    struct stat info {};
    // A failed stat, a missing group read bit or gid 0 all give "", and then no group line is
    // printed.
    if (::stat(source.c_str(), &info) != 0 || (info.st_mode & S_IRGRP) == 0 || info.st_gid == 0)
        return {};
    const group* entry = ::getgrgid(info.st_gid);
    return entry ? entry->gr_name : std::string();
}

std::string UserName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_name : std::string("$USER");
}

} // namespace

std::string ShellCommand(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + Quoted(word);
    return line;
}

std::string AccessHint(const std::vector<std::string>& commandLine, const std::string& source)
{
    std::vector<std::string> withSudo = {"sudo"};
    withSudo.insert(withSudo.end(), commandLine.begin(), commandLine.end());
    std::string hint = ReadLanguageText("Drive", "Message13", "Run it as root:") + " " + ShellCommand(withSudo) + "\n";
    const std::string group = ReadingGroup(source);
    if (!group.empty())
        hint += ReadLanguageText("Drive", "Message14", "Or join the drive's group, log in again and run it as yourself:") + " "
            + ShellCommand({"sudo", "usermod", "-aG", group, UserName()}) + "\n";
    return hint;
}

std::vector<std::string> OwnCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    // Each word ends in a NUL, so after the last one start equals raw.size() and no empty word is
    // added; a tail without a NUL is still taken whole, and an empty or unreadable file gives no
    // words.
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = raw.find('\0', start);
        words.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return words;
}
