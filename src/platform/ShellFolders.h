// The per-user folders a desktop program is told about on Linux: home, the XDG configuration
// folder, the desktop, and the folder of the running executable. Each is read afresh on every
// call, so a test can point them elsewhere with setenv.
#pragma once

#include <string>

// $HOME, or the home folder of the user's password entry when HOME is unset or empty; "" when
// neither is known.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it holds an absolute path, else HomeFolder() + "/.config"; "" when no
// home folder is known.
std::string ConfigHomeFolder();

// XDG_DESKTOP_DIR of ConfigHomeFolder()/user-dirs.dirs with $HOME expanded, else
// HomeFolder() + "/Desktop". Has no trailing "/" (unless it is "/").
std::string DesktopFolder();

// The folder of /proc/self/exe without a trailing "/", so that folder + "/" + name is a path;
// "" for the root folder, and also when the link cannot be read.
std::string ExecutableFolder();
