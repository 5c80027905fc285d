// How an operation comes by the read-only descriptor of its volume: opened here when this user
// may, or handed out by udisks2 when the user may not (the desktop program asks it; quillory-cli
// says how to get access instead).
#pragma once

#include "platform/FileDescriptor.h"

#include <string>

// A read-only open of a volume by this process.
struct DirectOpen {
    FileDescriptor Descriptor;
    int Error = 0;   // errno of a failed open; 0 when Descriptor is valid
};

// Opens path O_RDONLY | O_CLOEXEC; never for writing.
DirectOpen OpenVolumeDirectly(const std::string& path);

// True when a failed open is udisks2's to mend: the user lacks the permission (EACCES, EPERM).
// Any other failure (no such device, no medium, an I/O error) is the operation's to report, as
// it would be without udisks2, and so is a successful open (0).
bool ShouldAskUdisks(int openError);
