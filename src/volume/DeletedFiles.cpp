#include "volume/DeletedFiles.h"

std::vector<DeletedFile> ListDeletedFatFiles()
{
    return {};
}

std::vector<DeletedFile> ListDeletedNtfsFiles()
{
    return {};
}
