#include "platform/EwfProbeCopy.h"

#include "platform/PartitionTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t Block = 64 * 1024;            // the unit copied, so no range is read twice
constexpr std::uint64_t EdgeBytes = 1024 * 1024;       // tables and a whole-media volume's start
constexpr std::uint64_t VolumeHeadBytes = 256 * 1024;  // boot sectors and exFAT's boot region
constexpr std::uint64_t SectorBytes = 512;             // libblkid's unit for an image file

using Sector = std::array<std::uint8_t, SectorBytes>;

std::uint64_t Le(const Sector& sector, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | sector[at + i];
    return value;
}

bool EndsInBootSignature(const Sector& sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

bool ExtendedType(std::uint8_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

class ProbeCopy {
public:
    ProbeCopy(const EwfImage& image, FileDescriptor file) : image_(image), file_(std::move(file)) {}

    // Copies the blocks that hold [offset, offset + length) of the media, cut at its end; a block
    // the image cannot give stays zero, as it reads for the scans. False when any block failed.
    bool Copy(std::uint64_t offset, std::uint64_t length)
    {
        const std::uint64_t size = image_.MediaSize();
        if (offset >= size || length == 0)
            return true;
        bool complete = true;
        const std::uint64_t last = (offset + std::min(length, size - offset) - 1) / Block;
        for (std::uint64_t block = offset / Block; block <= last; ++block) {
            if (!copied_.insert(block).second)
                continue;
            const std::uint64_t at = block * Block;
            const std::size_t wanted = static_cast<std::size_t>(std::min(Block, size - at));
            buffer_.resize(wanted);
            if (image_.ReadAt(at, buffer_.data(), wanted) != wanted || !WriteAll(at, wanted))
                complete = false;
        }
        return complete;
    }

    Sector Read(std::uint64_t offset)
    {
        Sector sector{};
        Copy(offset, SectorBytes);
        image_.ReadAt(offset, sector.data(), sector.size());
        return sector;
    }

    // The extended boot records an MBR links to, each copied: libblkid walks the same chain.
    void CopyExtendedChains()
    {
        const Sector mbr = Read(0);
        if (!EndsInBootSignature(mbr))
            return;
        for (std::size_t entry = 0; entry < 4; ++entry) {
            const std::size_t at = 446 + 16 * entry;
            if (!ExtendedType(mbr[at + 4]))
                continue;
            const std::uint64_t first = Le(mbr, at + 8, 4) * SectorBytes;
            std::set<std::uint64_t> seen;
            std::uint64_t record = first;
            // A chain that loops or runs on ends where libblkid's does, at MaxPartitions.
            while (seen.size() < MaxPartitions && seen.insert(record).second) {
                const Sector ebr = Read(record);
                if (!EndsInBootSignature(ebr))
                    break;
                std::uint64_t next = 0;
                for (std::size_t link = 0; link < 4 && next == 0; ++link)
                    if (ExtendedType(ebr[446 + 16 * link + 4]))
                        next = Le(ebr, 446 + 16 * link + 8, 4) * SectorBytes;
                if (next == 0)
                    break;
                record = first + next;
            }
        }
    }

    // What a probe of the volume from start reads: its first blocks, and for NTFS the master file
    // table's first records, where libblkid checks the $Volume record.
    void CopyVolumeHead(std::uint64_t start, std::uint64_t length)
    {
        Copy(start, std::min(length, VolumeHeadBytes));
        const Sector boot = Read(start);
        if (std::memcmp(boot.data() + 3, "NTFS    ", 8) != 0)
            return;
        // Offset 11: bytes per sector; 13: sectors per cluster (above 128, a power of two's
        // negative exponent); 48: the table's first cluster; 64: clusters per record, or below
        // zero the negative exponent of its size in bytes.
        const std::uint64_t sectorBytes = Le(boot, 11, 2);
        const std::uint64_t perCluster = boot[13] > 128 ? std::uint64_t{1} << std::min(256 - boot[13], 31) : boot[13];
        const std::uint64_t clusterBytes = sectorBytes * perCluster;
        const auto perRecord = static_cast<std::int8_t>(boot[64]);
        const std::uint64_t recordBytes = perRecord < 0 ? std::uint64_t{1} << std::min(-perRecord, 31)
                                                        : static_cast<std::uint64_t>(perRecord) * clusterBytes;
        const std::uint64_t mftCluster = Le(boot, 48, 8);
        if (clusterBytes == 0 || recordBytes == 0 || recordBytes > 64 * 1024 || mftCluster > length / clusterBytes)
            return;
        const std::uint64_t mft = mftCluster * clusterBytes;
        if (mft < length)
            Copy(start + mft, std::min(4 * recordBytes, length - mft));
    }

    FileDescriptor Take() { return std::move(file_); }
    int Descriptor() const { return file_.Get(); }

private:
    bool WriteAll(std::uint64_t at, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t put = ::pwrite(file_.Get(), buffer_.data() + done, count - done, static_cast<off_t>(at + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

    const EwfImage& image_;
    FileDescriptor file_;
    std::set<std::uint64_t> copied_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace

FileDescriptor MakeProbeCopy(const EwfImage& image)
{
    const std::uint64_t size = image.MediaSize();
    if (size == 0 || size > static_cast<std::uint64_t>(INT64_MAX))
        return FileDescriptor();
    // An in-memory file with holes: only the copied blocks take memory.
    FileDescriptor file(::memfd_create("quillory-e01-probe", MFD_CLOEXEC));
    if (!file.Valid() || ::ftruncate(file.Get(), static_cast<off_t>(size)) != 0)
        return FileDescriptor();
    ProbeCopy copy(image, std::move(file));
    // The media's start must be there to read: an image that fails there is not read at all.
    if (!copy.Copy(0, EdgeBytes))
        return FileDescriptor();
    copy.Copy(size > EdgeBytes ? size - EdgeBytes : 0, EdgeBytes);
    copy.CopyExtendedChains();
    copy.CopyVolumeHead(0, size);
    for (const Partition& partition : ListPartitions(copy.Descriptor()).Partitions)
        copy.CopyVolumeHead(partition.Start, partition.Size);
    return copy.Take();
}
