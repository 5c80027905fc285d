/*
 * Runs shell commands through popen, keeping their standard output and turning the wait status
 * into an exit code. Shell, ShellOutput, CanActAsAnotherUser and AsAnotherUser build on that.
 * quillory-cli is started with posix_spawn instead, without a shell, so its arguments need no
 * quoting: RunCli opens the stdout file, StartCli gives the child that file and a stderr file, and
 * ExitCodeOf waits for the child. Two parsers split the tab-separated output, one into columns per
 * line and one into finds by cluster.
 */
#include "support/Commands.h"

#include "support/Files.h"
#include "support/Scratch.h"

#include <array>
#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is passed this, so the child gets the test's own environment.
extern char** environ;

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    // mkfs.fat, fsck.fat and losetup live in sbin, which a user's PATH may lack.
    const std::string withSbin = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command;
    // popen runs the line under sh and captures only standard output; standard error reaches the
    // test's own stderr unless the command redirects it.
    FILE* pipe = ::popen(withSbin.c_str(), "r");
    // When no pipe could be opened, the result keeps ExitCode -1 and empty Output.
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    // Reads until fread returns 0, so all of the output is taken before pclose waits for the
    // command.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.Output.append(chunk.data(), got);
    const int status = ::pclose(pipe);
    // A command ended by a signal gives -1, never a code a normal exit could also give.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool Shell(const std::string& command)
{
    // Both streams go to /dev/null. A command that could not run gives -1 and counts as a failure.
    return RunCommand(command + " >/dev/null 2>&1").ExitCode == 0;
}

std::string ShellOutput(const std::string& command)
{
    std::string text = RunCommand(command).Output;
    // Strips every trailing newline, so "abc\n\n" becomes "abc"; inner newlines stay.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool CanActAsAnotherUser()
{
    // Needs effective uid 0 and setpriv found on the PATH that RunCommand widens with the sbin
    // folders.
    return ::geteuid() == 0 && RunCommand("command -v setpriv >/dev/null").ExitCode == 0;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    // Each single quote ends the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string AsAnotherUser(const std::string& command)
{
    return "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " + ShellQuoted(command);
}

std::string CliPath()
{
    return std::string(QUILLORY_BIN_DIR) + "/quillory-cli";
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& stdoutPath)
{
    const std::string scratch = FreshFolder("cli_output");
    const std::string outPath = stdoutPath.empty() ? scratch + "/out" : stdoutPath, errPath = scratch + "/err";
    CliResult result;
    // O_CLOEXEC keeps this descriptor out of other children; the child gets its own copy on
    // descriptor 1 through the spawn's dup2.
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // When the stdout file cannot be opened, the CLI is not started and all fields stay empty or
    // -1.
    if (outFd < 0)
        return result;
    const pid_t pid = StartCli(args, outFd, errPath);
    ::close(outFd);
    // When the spawn failed, ExitCode stays -1, but Err is still read from errPath.
    if (pid > 0)
        result.ExitCode = ExitCodeOf(pid);
    // Output sent to a caller's file, such as /dev/full, is not read back.
    if (stdoutPath.empty())
        result.Out = ReadFileText(outPath);
    result.Err = ReadFileText(errPath);
    return result;
}

pid_t StartCli(std::vector<std::string> args, int stdoutFd, const std::string& errPath)
{
    // args is taken by value, so the program path can go in front as argv[0] without changing the
    // caller's vector.
    args.insert(args.begin(), CliPath());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    // exec needs argv to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    // The child opens and truncates errPath itself, so standard error starts empty on each run.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn does no PATH search: argv[0] must be the full path from CliPath.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int ExitCodeOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::vector<std::string>> TabColumns(const std::string& out)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::size_t start = 0;
        // Splits at each tab: "a\t\tb" gives "a", "" and "b", a trailing tab gives an empty last
        // column, and a line without tabs gives one column.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            columns.push_back(line.substr(start, tab - start));
        columns.push_back(line.substr(start));
        lines.push_back(columns);
    }
    return lines;
}

std::map<std::string, CliFind> CliFindsByCluster(const std::string& out)
{
    std::map<std::string, CliFind> finds;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string section, key, cluster, size, length, grade, name;
        std::getline(fields, section, '\t');
        std::getline(fields, key, '\t');
        std::getline(fields, cluster, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, length, '\t');
        std::getline(fields, grade, '\t');
        std::getline(fields, name, '\t');
        // Keyed by the third column. A later line with the same cluster replaces the earlier one,
        // and missing fields are empty. The key column is read but not kept.
        finds[cluster] = {section, size, length, grade, name};
    }
    return finds;
}
