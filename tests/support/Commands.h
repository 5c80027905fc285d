// Running other programs from a test: a shell command for its output, and quillory-cli as the
// user runs it, with its output streams kept apart.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

struct CommandResult {
    int ExitCode = -1;    // -1 when it could not run or did not exit
    std::string Output;   // stdout; stderr too when the command redirects it
};

// Runs command through the shell with the sbin folders on PATH and waits for it.
CommandResult RunCommand(const std::string& command);

// Runs command as RunCommand does, quietly; true when it succeeded.
bool Shell(const std::string& command);

// The output of command as RunCommand runs it, without its trailing newlines.
std::string ShellOutput(const std::string& command);

// True when the tests run as root and so can act as a second, unprivileged user.
bool CanActAsAnotherUser();

// command (a shell command line) run by sh as the user nobody (uid and gid 65534, no other
// groups), through setpriv; for tests that run as root.
std::string AsAnotherUser(const std::string& command);

// text in single quotes, as a POSIX shell reads it back.
std::string ShellQuoted(const std::string& text);

// The path of the built quillory-cli.
std::string CliPath();

struct CliResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Runs quillory-cli with args, without a shell, and waits for it. With stdoutPath, standard output
// goes to that file (such as /dev/full) instead of Out.
CliResult RunCli(const std::vector<std::string>& args, const std::string& stdoutPath = "");

// quillory-cli's output as lines cut at tabs (a find line's columns).
std::vector<std::vector<std::string>> TabColumns(const std::string& out);

// Starts quillory-cli with args, its standard output on stdoutFd and its standard error in errPath;
// -1 when it could not be started.
pid_t StartCli(std::vector<std::string> args, int stdoutFd, const std::string& errPath);

// Waits for the process; its exit status, -1 when it did not exit.
int ExitCodeOf(pid_t pid);

// One line of quillory-cli find's output: section, key, cluster and size, and with --thorough
// the length and the grade.
struct CliFind {
    std::string Section;
    std::string Size;
    std::string Length;
    std::string Grade;
    std::string Name;   // thorough mode: the original name, empty when carved
};

// The finds of find's output, by their cluster.
std::map<std::string, CliFind> CliFindsByCluster(const std::string& out);
