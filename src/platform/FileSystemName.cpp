#include "platform/FileSystemName.h"


#include <blkid/blkid.h>

#include <cstring>
#include <memory>

namespace {

struct ProbeDeleter {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeDeleter>;

std::string LookUp(blkid_probe probe, const char* name)
{
    const char* value = nullptr;
    std::size_t length = 0;
    if (blkid_probe_lookup_value(probe, name, &value, &length) != 0 || value == nullptr)
        return {};
    // The length libblkid reports counts the terminating NUL.
    return std::string(value, strnlen(value, length));
}

} // namespace

std::string ProbeFileSystemName(const VolumeSource& source)
{
    // libblkid probes the operation's own descriptor (which may be one udisks2 handed out for a
    // device this user may not open himself), from where the volume begins.
    if (!source.Holds())
        return {};
    const Probe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), source.Descriptor(), static_cast<blkid_loff_t>(source.Offset()), 0) != 0)
        return {};
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
    blkid_probe_enable_partitions(probe.get(), 0);
    if (blkid_do_safeprobe(probe.get()) != 0)
        return {};

    return FileSystemNameOf(LookUp(probe.get(), "TYPE"), LookUp(probe.get(), "VERSION"));
}

std::string FileSystemNameOf(std::string_view type, std::string_view version)
{
    if (type == "vfat")
        return version == "FAT32" ? "FAT32" : "FAT";
    if (type == "ntfs")
        return "NTFS";
    if (type == "exfat")
        return "exFAT";
    return std::string(type);
}
