#include "imaging/FileOutput.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens path as an emptied regular file. A symbolic link of that name is removed and replaced,
// never followed, so a link planted in a shared folder cannot redirect the write. Anything else
// that is not a regular file (a folder, a FIFO, a device) is left alone and the open fails.
int OpenReplacing(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging the window.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0)
                return fd;
            ::close(fd);
            return -1;
        }
        if (errno != ELOOP || ::unlink(path.c_str()) != 0)
            return -1;
    }
    return -1;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const int fd = OpenReplacing(path);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, bytes);
    // close reports a late write error (a full disk on some file systems), so it is part of success.
    written = ::close(fd) == 0 && written;
    if (!written)
        ::unlink(path.c_str());
    return written;
}

bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool& exists)
{
    exists = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        return false;
    }
    bool written = WriteAll(fd, bytes);
    written = ::close(fd) == 0 && written;
    if (!written)
        ::unlink(path.c_str());
    return written;
}
