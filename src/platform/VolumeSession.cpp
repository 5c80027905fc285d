/*
 * previous_ links sessions into a stack: each constructor pushes and each destructor pops, so
 * sessions must end in the reverse order of their creation.
 */
#include "platform/VolumeSession.h"

#include <fcntl.h>

namespace {

// The innermost live session; sessions nest like the operations that open them.
VolumeSession* currentSession = nullptr;

} // namespace

VolumeSession::VolumeSession(std::string path)
    : VolumeSession(path, FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)))
{
}

VolumeSession::VolumeSession(std::string path, FileDescriptor descriptor)
    : path_(std::move(path)), descriptor_(std::move(descriptor)), previous_(currentSession)
{
    currentSession = this;
}

VolumeSession::~VolumeSession()
{
    currentSession = previous_;
}

int SessionDescriptorFor(const std::string& path)
{
    // The walk starts at the innermost session, so the newest session on a path answers; sessions
    // that hold nothing are passed over.
    for (const VolumeSession* session = currentSession; session != nullptr; session = session->previous_)
        if (session->Holds() && session->path_ == path)
            return session->descriptor_.Get();
    return -1;
}
