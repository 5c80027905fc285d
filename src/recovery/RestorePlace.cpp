/*
 * Asks FolderIsOnVolume about the restore folder or, while it does not exist yet, about the
 * nearest existing folder above it.
 */
#include "recovery/RestorePlace.h"

#include "platform/SameVolume.h"

#include <sys/stat.h>

bool RestoreFolderIsOnVolume(const std::string& folder, const std::string& source)
{
    if (folder.empty() || source.empty())
        return false;
    std::string place = folder;
    struct stat info {};
    // Each failed stat drops the last component, so "/a/b/" becomes "/a" and then "/"; a relative
    // name with no slash left is checked as ".".
    while (::stat(place.c_str(), &info) != 0) {
        while (place.size() > 1 && place.back() == '/')
            place.pop_back();
        const auto slash = place.rfind('/');
        if (slash == std::string::npos)
            return FolderIsOnVolume(".", source);
        place = slash == 0 ? std::string("/") : place.substr(0, slash);
    }
    return FolderIsOnVolume(place, source);
}
