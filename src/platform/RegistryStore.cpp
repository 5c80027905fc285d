#include "platform/RegistryStore.h"

#include "platform/FileDescriptor.h"
#include "platform/ShellFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far above any settings file; a larger one is junk and is not read into memory.
constexpr off_t MaxRegistryFileSize = 16 * 1024 * 1024;

struct FileContent {
    bool Exists = false;
    bool Readable = false;
    std::string Bytes;
};

FileContent ReadWholeFile(const std::string& path)
{
    FileContent content;
    // Without O_NONBLOCK a FIFO at path would wait for a writer forever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        content.Exists = errno != ENOENT && errno != ENOTDIR;
        return content;
    }
    content.Exists = true;
    struct stat info{};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxRegistryFileSize)
        return content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return content;
        if (n == 0)
            break;
        content.Bytes.append(buffer, static_cast<std::size_t>(n));
        if (content.Bytes.size() > static_cast<std::size_t>(MaxRegistryFileSize))
            return content;
    }
    content.Readable = true;
    return content;
}

RegDocument ParseContent(const FileContent& content)
{
    if (!content.Exists)
        return {};
    if (!content.Readable) {
        RegDocument unreadable;
        unreadable.Damaged = true;
        return unreadable;
    }
    return ParseRegText(content.Bytes);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info{};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes bytes to a temporary file beside path and renames it over path.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    std::string temporary = path + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.Valid())
        return false;
    const bool written = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 && fd.Close();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself only lasts once the folder is on disk too.
    FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid())
        ::fsync(folder.Get());
    return true;
}

// Keeps the damaged file as path.bad. A hard link leaves path in place until the rename of the
// new content replaces it, so a reader never finds the store missing.
void KeepDamagedFile(const std::string& path)
{
    const std::string bad = path + ".bad";
    ::unlink(bad.c_str());
    if (::link(path.c_str(), bad.c_str()) != 0)
        ::rename(path.c_str(), bad.c_str());
}

} // namespace

std::string RegistryFilePath()
{
    const std::string config = ConfigHomeFolder();
    return config.empty() ? std::string() : config + "/Brennwick/Quillory.reg";
}

RegDocument LoadRegistryFile(const std::string& path)
{
    if (path.empty())
        return {};
    return ParseContent(ReadWholeFile(path));
}

bool UpdateRegistryFile(const std::string& path, const std::function<void(RegDocument&)>& edit)
{
    if (path.empty() || !MakeFolders(FolderOf(path)))
        return false;

    // Without the lock (a file system that refuses flock) the write still goes ahead: a lost
    // concurrent value is better than a lost value.
    const std::string lockPath = path + ".lock";
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Valid())
        while (::flock(lock.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }

    // A store that is there but cannot be read may well hold the user's values; replacing it
    // would lose them for good, so the write is lost instead.
    const FileContent content = ReadWholeFile(path);
    if (content.Exists && !content.Readable)
        return false;
    RegDocument document = ParseContent(content);
    const bool damaged = document.Damaged;
    edit(document);
    document.Damaged = false;
    if (damaged && content.Exists)
        KeepDamagedFile(path);
    return ReplaceFileAtomically(path, FormatRegText(document));
}
