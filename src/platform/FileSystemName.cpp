#include "platform/FileSystemName.h"

#include "platform/BlkidProbe.h"

namespace {

// The file system libblkid finds in what probe was set to, named as the detection expects. With
// scannableOnly, only the kinds the scans read are tried: a fraction of the probing.
std::string ProbedName(blkid_probe probe, bool scannableOnly = false)
{
    static const char* scannable[] = {"vfat", "ntfs", "exfat", nullptr};
    blkid_probe_enable_superblocks(probe, 1);
    if (scannableOnly)
        blkid_probe_filter_superblocks_type(probe, BLKID_FLTR_ONLYIN, const_cast<char**>(scannable));
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
    blkid_probe_enable_partitions(probe, 0);
    if (blkid_do_safeprobe(probe) != 0)
        return {};
    return FileSystemNameOf(BlkidValue(probe, "TYPE"), BlkidValue(probe, "VERSION"));
}

} // namespace

std::string ProbeFileSystemName(const VolumeSource& source)
{
    // libblkid probes the operation's own descriptor (which may be one udisks2 handed out for a
    // device this user may not open himself), from where the volume begins.
    if (!source.Holds())
        return {};
    const BlkidProbe probe(blkid_new_probe());
    const auto size = static_cast<blkid_loff_t>(source.Bounded() ? source.Length() : 0);   // 0: to the end
    if (!probe || blkid_probe_set_device(probe.get(), source.Descriptor(), static_cast<blkid_loff_t>(source.Offset()), size) != 0)
        return {};
    return ProbedName(probe.get());
}

std::string ProbeFileSystemNameAt(int descriptor, std::uint64_t offset, std::uint64_t size, bool scannableOnly)
{
    const BlkidProbe probe(blkid_new_probe());
    if (!probe || size == 0
        || blkid_probe_set_device(probe.get(), descriptor, static_cast<blkid_loff_t>(offset), static_cast<blkid_loff_t>(size)) != 0)
        return {};
    return ProbedName(probe.get(), scannableOnly);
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
