// A libblkid probe owned by its scope, and the one way we read a value it found.
#pragma once

#include <blkid/blkid.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

struct BlkidProbeDeleter {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using BlkidProbe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, BlkidProbeDeleter>;

// The value libblkid found under name (TYPE, VERSION, ...); "" when there is none.
inline std::string BlkidValue(blkid_probe probe, const char* name)
{
    const char* value = nullptr;
    std::size_t length = 0;
    if (blkid_probe_lookup_value(probe, name, &value, &length) != 0 || value == nullptr)
        return {};
    // The length libblkid reports counts the terminating NUL.
    return std::string(value, strnlen(value, length));
}
