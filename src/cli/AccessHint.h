// What quillory-cli tells a user who may not open the volume: the commands that would let it
// read, since the companion opens volumes itself and never asks udisks2.
#pragma once

#include <string>
#include <vector>

// The words as one line a POSIX shell reads back into the same words.
std::string ShellCommand(const std::vector<std::string>& words);

// The lines that follow Drive/Message10: the same command line run with sudo, and, when the
// volume's group may read it and is not root's, joining that group for good.
std::string AccessHint(const std::vector<std::string>& commandLine, const std::string& source);

// This process's command line as it was started (/proc/self/cmdline); empty when unknown.
std::vector<std::string> OwnCommandLine();
