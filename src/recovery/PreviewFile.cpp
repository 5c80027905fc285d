#include "recovery/PreviewFile.h"

#include <sys/stat.h>
#include <unistd.h>

std::string PreviewFolder(const std::string& tempFolder)
{
    std::string folder = tempFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IWOTH) == 0)
        return folder;

    const uid_t user = ::geteuid();
    // No trailing "/" here: with one, lstat would follow a link of that name.
    const std::string mine = folder + "quillory-" + std::to_string(user);
    ::mkdir(mine.c_str(), 0700);
    // Someone else may have made the name first, as a folder, a file or a link: only a real folder
    // owned by this user and closed to everybody else will do.
    if (::lstat(mine.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(mine.c_str(), 0700) != 0)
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
