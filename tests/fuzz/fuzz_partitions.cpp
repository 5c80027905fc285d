// Fuzzes the partition listing: the input is the start of a disk image, in memory and padded with
// zeros to 4 MiB so that tables can point both inside the source and past its end.
#include "platform/FileDescriptor.h"
#include "platform/PartitionTable.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FileDescriptor source(::memfd_create("quillory-fuzz-partitions", MFD_CLOEXEC));
    if (!source.Valid())
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(source.Get(), data + done, size - done);
        if (written <= 0)
            std::abort();
        done += static_cast<std::size_t>(written);
    }
    constexpr std::uint64_t least = 4u << 20;
    const std::uint64_t sourceSize = size < least ? least : size;
    if (::ftruncate(source.Get(), static_cast<off_t>(sourceSize)) != 0)
        std::abort();

    const PartitionTable table = ListPartitions(source.Get());
    if (table.Partitions.size() + table.Refused.size() > static_cast<std::size_t>(MaxPartitions))
        std::abort();
    for (std::size_t a = 0; a < table.Partitions.size(); ++a) {
        const Partition& p = table.Partitions[a];
        if (p.Size == 0 || p.Start >= sourceSize || p.Size > sourceSize - p.Start)
            std::abort();   // a listed partition lies inside the source
        for (std::size_t b = a + 1; b < table.Partitions.size(); ++b) {
            const Partition& q = table.Partitions[b];
            if (p.Start < q.Start + q.Size && q.Start < p.Start + p.Size)
                std::abort();   // and apart from every other
        }
    }
    return 0;
}
