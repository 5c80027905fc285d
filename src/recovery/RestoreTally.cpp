/*
 * Adds each write result to its counter, and makes a restore folder's last level, accepting one
 * that already exists or that another process makes first.
 */
#include "recovery/RestoreTally.h"

#include <cerrno>

#include <sys/stat.h>

void RestoreTally::Count(WriteFindResult result)
{
    switch (result) {
    case WriteFindResult::Written:
        ++Restored;
        break;
    case WriteFindResult::Skipped:
        ++Skipped;
        break;
    case WriteFindResult::WriteFailed:
        ++NotWritten;
        break;
    }
}

bool CreateRestoreFolder(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // The 0777 mode is narrowed by the process umask.
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Another process may have made it meanwhile.
    return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
