/*
 * Keeps an unnamed scratch file. Create tries the cache folder, then the temporary folder, making
 * each one and opening an unnamed file there, and turns down a file on the avoided device. Append
 * writes at the tracked end and Read reads back by offset. Both use positional I/O, so no shared
 * file position is involved.
 */
#include "shell/ScratchFile.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unnamed file in folder: O_TMPFILE where the file system has it, else a named one unlinked at once.
FileDescriptor UnnamedFileIn(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    FileDescriptor file(::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (file.Valid())
        return file;
    // Without O_TMPFILE, mkostemp replaces the X's with a unique name; unlinking it leaves the
    // open descriptor as the only way to the file.
    QByteArray pattern = path + "/quillory-scratch-XXXXXX";
    file = FileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.Valid())
        ::unlink(pattern.constData());
    return file;
}

// Whether file lies on the file system of the block device named device.
bool OnDevice(const FileDescriptor& file, const std::string& device)
{
    struct stat drive {};
    struct stat scratch {};
    // Compares the file system holding the scratch file (st_dev) with the device the node stands
    // for (st_rdev). An empty name, or a path that is not a block device, never matches.
    return !device.empty() && ::stat(device.c_str(), &drive) == 0 && S_ISBLK(drive.st_mode)
        && ::fstat(file.Get(), &scratch) == 0 && scratch.st_dev == drive.st_rdev;
}

} // namespace

std::optional<ScratchFile> ScratchFile::Create(const std::string& avoid)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QStringList folders;
    if (!cache.isEmpty())
        folders.append(cache + QStringLiteral("/quillory"));
    folders.append(QDir::tempPath());
    for (const QString& folder : folders) {
        if (!QDir().mkpath(folder))
            continue;
        FileDescriptor file = UnnamedFileIn(folder);
        if (file.Valid() && !OnDevice(file, avoid))
            return ScratchFile(std::move(file));
    }
    return std::nullopt;
}

std::optional<off_t> ScratchFile::Append(const QByteArray& bytes)
{
    const off_t start = end_;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(file_.Get(), bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written),
                                   start + written);
        // An interrupted call is retried. A zero-byte write or any other error gives up and leaves
        // end_ unchanged, so the next Append starts at the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        written += n;
    }
    end_ = start + written;
    return start;
}

QByteArray ScratchFile::Read(off_t offset, qsizetype length) const
{
    QByteArray bytes(length, Qt::Uninitialized);
    qsizetype read = 0;
    while (read < length) {
        const ssize_t n = ::pread(file_.Get(), bytes.data() + read, static_cast<std::size_t>(length - read), offset + read);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or an error gives an empty array, never a partly filled one.
        if (n <= 0)
            return {};
        read += n;
    }
    return bytes;
}
