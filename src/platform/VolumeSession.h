// One read-only descriptor of a volume, held for the length of one operation (a scan with its
// preparation, a restore, a preview, one drive-list refresh): the reads of that volume share it
// instead of opening the device for each. Outside a session every read opens and closes.
#pragma once

#include "platform/FileDescriptor.h"

#include <string>

class VolumeSession {
public:
    // Opens path read-only. When it cannot be opened the session holds nothing, and reads of
    // path open it themselves, failing as they would without a session.
    explicit VolumeSession(std::string path);

    // Adopts a read-only descriptor of path that was opened elsewhere (udisks2 hands one out for
    // a device this user may not open).
    VolumeSession(std::string path, FileDescriptor descriptor);

    // Closes the descriptor; the session that was current before this one is current again.
    ~VolumeSession();

    VolumeSession(const VolumeSession&) = delete;
    VolumeSession& operator=(const VolumeSession&) = delete;

    bool Holds() const { return descriptor_.Valid(); }

private:
    friend int SessionDescriptorFor(const std::string& path);

    std::string path_;
    FileDescriptor descriptor_;
    VolumeSession* previous_;
};

// The descriptor a current session holds for path, or -1. Sessions are GUI-thread or
// main-thread objects: the innermost one that names path answers.
int SessionDescriptorFor(const std::string& path);
