#include "imaging/FileOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of path ("." for a bare name) and the name within it.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh, hidden name beside path that nobody else can guess ahead of us.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    unsigned long long noise = 0;
    if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise))
        noise = (static_cast<unsigned long long>(::getpid()) << 32) ^ counter.load();
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%llx-%x.part", noise, counter.fetch_add(1));
    return FolderOf(path) + "/." + NameOf(path) + suffix;
}

// Creates a new file beside path. O_EXCL never follows a link and never opens what is there, so
// a name planted in a shared folder cannot catch the write.
int CreateTemporary(const std::string& path, std::string& temporary)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = TemporaryName(path);
        // 0666: the umask decides, as for any saved file.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whatever holds the name now may be replaced: nothing, a regular file, or a link (the link
// itself). A folder or a special file is left alone.
bool NameMayBeReplaced(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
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

bool WriteAll(int fd, const PiecedBytes& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const std::span<const std::uint8_t> piece = bytes.From(done);
        if (piece.empty() || !WriteAll(fd, piece))
            return false;
        done += piece.size();
    }
    return true;
}

template <typename Bytes>
bool WriteWhole(const std::string& path, const Bytes& bytes)
{
    if (path.empty() || path.back() == '/' || !NameMayBeReplaced(path))
        return false;
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, bytes);
    // close reports a late write error (a full disk on some file systems), so it is part of success.
    written = ::close(fd) == 0 && written;
    // rename replaces the entry of the name, whatever it points to; the old file or link's target
    // is never opened. A name someone else holds in a sticky folder fails here, and says so.
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

template <typename Bytes>
bool WriteNew(const std::string& path, const Bytes& bytes, bool& exists)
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

} // namespace

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    return WriteWhole(path, bytes);
}

bool WriteWholeFile(const std::string& path, const PiecedBytes& bytes)
{
    return WriteWhole(path, bytes);
}

bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool& exists)
{
    return WriteNew(path, bytes, exists);
}

bool WriteNewFile(const std::string& path, const PiecedBytes& bytes, bool& exists)
{
    return WriteNew(path, bytes, exists);
}
