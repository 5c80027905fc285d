/*
 * Finds the user's home, configuration and desktop folders from the environment, the password
 * database and the xdg-user-dirs file, and the executable's folder from /proc/self/exe.
 * DesktopFolder builds on ConfigHomeFolder, which builds on HomeFolder, and nothing is cached.
 */
#include "platform/ShellFolders.h"

#include "platform/TextEncoding.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to an empty string both give "", which callers treat as
    // unknown.
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character, so "/" or "///" becomes "/" and never an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The value of XDG_DESKTOP_DIR as xdg-user-dirs writes it: "$HOME/Desktop" or an absolute path in
// double quotes, with \" \\ \$ and \` escaped. Anything else is not a usable desktop entry.
std::string DesktopFromUserDirs(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = TrimBlanks(line);
        constexpr std::string_view Name = "XDG_DESKTOP_DIR=";
        if (!text.starts_with(Name))
            continue;
        text.remove_prefix(Name.size());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        std::string value;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A backslash is dropped and the byte after it is kept as it is, so \$ gives a literal
            // $. A backslash that is the last byte is kept.
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            value += text[i];
        }
        for (std::string_view home : {"$HOME", "${HOME}"}) {
            // Only $HOME on its own or followed by "/" is expanded, so "$HOMEX" is not absolute
            // and gives "". With HOME=/home/u, "$HOME/Desk/" gives "/home/u/Desk".
            if (value == home || value.starts_with(std::string(home) + "/")) {
                const std::string homeFolder = HomeFolder();
                if (homeFolder.empty())
                    return {};
                return WithoutTrailingSlash(homeFolder + value.substr(home.size()));
            }
        }
        if (value.starts_with('/'))
            return WithoutTrailingSlash(value);
        // The first XDG_DESKTOP_DIR line decides; an unusable value does not fall through to a
        // later line.
        return {};
    }
    return {};
}

} // namespace

std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r keeps the strings of entry in buffer; found stays null when the user has no
    // entry.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string ConfigHomeFolder()
{
    const std::string configured = Environment("XDG_CONFIG_HOME");
    if (configured.starts_with('/'))
        return WithoutTrailingSlash(configured);
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : WithoutTrailingSlash(home) + "/.config";
}

std::string DesktopFolder()
{
    const std::string config = ConfigHomeFolder();
    if (!config.empty()) {
        std::string desktop = DesktopFromUserDirs(config + "/user-dirs.dirs");
        if (!desktop.empty())
            return desktop;
    }
    const std::string home = WithoutTrailingSlash(HomeFolder());
    // Drops a home of "/" so the result is not "//Desktop". With no known home the result is
    // "/Desktop".
    return (home == "/" ? std::string() : home) + "/Desktop";
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink writes no terminating NUL and cuts a long target without saying so. A result
        // that fills the whole buffer may have been cut, so it is tried again with twice the
        // space.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(length));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return {};
            // For "/prog" the slash is at index 0, so the result is "".
            return path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}
