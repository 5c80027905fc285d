// The per-user registry store: one regedit-format file, $XDG_CONFIG_HOME/Brennwick/Quillory.reg,
// that every write replaces whole and atomically, so that a crash or a second process never
// leaves it half written.
#pragma once

#include "platform/RegistryText.h"

#include <functional>
#include <string>

// ConfigHomeFolder() + "/Brennwick/Quillory.reg"; "" when there is no home folder to put it in.
std::string RegistryFilePath();

// The document stored at path. A missing file gives an empty document; a file that cannot be
// read (or is larger than any settings file could be) gives an empty document marked Damaged;
// a damaged one gives whatever of it parses. Never fails.
RegDocument LoadRegistryFile(const std::string& path);

// Applies edit to the file's current content and writes the result, holding an exclusive lock
// (flock on path + ".lock") from the read to the rename, so that two writers never lose each
// other's values. Missing folders are created (mode 0700). A file that exists but cannot be
// read (no permission, an I/O error, not a regular file, too large) is never replaced: false,
// nothing written. A file that was read but is damaged is first kept beside it as path + ".bad".
// The new content goes to a temporary file in the same folder, is flushed with fsync and
// renamed over path. False when nothing could be written; the old file is then untouched.
bool UpdateRegistryFile(const std::string& path, const std::function<void(RegDocument&)>& edit);
