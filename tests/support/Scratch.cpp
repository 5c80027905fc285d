/*
 * Creates the work folders of the tests on demand. These are a shared root, per-process scratch
 * and /tmp folders, and per-test folders named after the running test. The scratch and /tmp
 * folders are held by function-local statics whose destructors remove them when the process exits.
 * The path helpers empty their target first, so a name reused within a process starts clean.
 */
#include "support/Scratch.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

fs::path SharedWorkDir()
{
    const fs::path dir(QUILLORY_TEST_WORK_ROOT);
    fs::create_directories(dir);
    return dir;
}

fs::path ScratchDir()
{
    struct Scratch {
        fs::path Dir = WorkDir() / ("scratch-" + std::to_string(::getpid()));
        Scratch() { fs::create_directories(Dir); }
        ~Scratch()
        {
            std::error_code ignored;
            // The error_code overload keeps a failed removal from throwing out of a destructor
            // that runs at exit.
            fs::remove_all(Dir, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.Dir;
}

std::string ScratchPath(const std::string& name)
{
    const fs::path path = ScratchDir() / name;
    fs::remove_all(path);
    return path.string();
}

std::string FreshFolder(const std::string& name)
{
    const fs::path folder = WorkDir() / CurrentTestName() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

std::string ReachableFolder(const std::string& name)
{
    struct Reachable {
        fs::path Dir;
        Reachable()
        {
            char pattern[] = "/tmp/quillory-test-XXXXXX";
            // mkdtemp creates the folder with mode 0700, so it is widened to 0755 for the second
            // user. If mkdtemp fails, Dir stays empty and nothing is removed at exit.
            if (::mkdtemp(pattern) != nullptr) {
                Dir = pattern;
                fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                         | fs::perms::others_read | fs::perms::others_exec);
            }
        }
        ~Reachable()
        {
            std::error_code ignored;
            if (!Dir.empty())
                fs::remove_all(Dir, ignored);
        }
    };
    static const Reachable reachable;
    const fs::path folder = reachable.Dir / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Set again on each subfolder, because create_directories applies the process umask.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                                | fs::perms::others_exec);
    return folder.string();
}

fs::path MakeScratchHome()
{
    const fs::path home = FreshFolder("home");
    fs::create_directories(home / "config");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // A first start takes its language from the locale; the tests start from English.
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    return home;
}
