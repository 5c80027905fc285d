#include "recovery/PreviewFile.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string PrivatePreviewFolder(const std::string& tempFolder)
{
    std::string folder = tempFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "quillory-" + std::to_string(::geteuid());
}

std::string PreviewFolder(const std::string& tempFolder)
{
    std::string folder = tempFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IWOTH) == 0)
        return folder;
    // Without the sticky bit anyone who may write the folder may also rename a private folder of
    // ours away and put a link in its place between our check and our write: no place is safe.
    if ((info.st_mode & S_ISVTX) == 0)
        return {};

    const uid_t user = ::geteuid();
    // No trailing "/" here: with one, the open would follow a link of that name.
    const std::string mine = PrivatePreviewFolder(folder);
    ::mkdir(mine.c_str(), 0700);
    // Someone else may have made the name first, as a folder, a file or a link: only a real folder
    // owned by this user and closed to everybody else will do. Checked and closed through one
    // descriptor, so what is checked is what is changed.
    const FileDescriptor opened(::open(mine.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.Valid() || ::fstat(opened.Get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
        return {};
    if ((info.st_mode & 077) != 0 && ::fchmod(opened.Get(), 0700) != 0)
        return {};
    return mine + "/";
}

std::string PreviewFilePath(const std::string& tempFolder, ImageKind kind)
{
    const std::string folder = PreviewFolder(tempFolder);
    if (folder.empty())
        return {};
    return folder + "preview" + std::string(KeySuffix(kind));
}
