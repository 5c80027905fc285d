#include "platform/DriveInfo.h"
#include "platform/VolumeSource.h"
#include "support/Commands.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = ScratchPath(name);
    WriteFileText(path, bytes);
    return path;
}

std::string ReadAt(const VolumeSource& source, std::uint64_t offset)
{
    std::array<char, 4> bytes{};
    if (!source.Read(offset, bytes.data(), bytes.size()))
        return "failed";
    return std::string(bytes.data(), bytes.size());
}

} // namespace

// A source reads through its own descriptor: a volume that can no longer be opened by name (a
// renamed image, a device node the user may not open) is still read, a descriptor handed in
// from elsewhere is the one read, and two volumes open at once never read each other.
TEST(VolumeSource, ReadsThroughItsOwnDescriptor)
{
    const std::string path = WriteFile("volume.img", "AAAABBBB");
    const std::string other = WriteFile("other.img", "CCCCDDDD");
    const VolumeSource source = VolumeSource::Open(path);
    ASSERT_TRUE(source.Holds());
    EXPECT_EQ(source.Path(), path);
    std::filesystem::rename(path, path + ".moved");
    EXPECT_EQ(ReadAt(source, 4), "BBBB");
    EXPECT_EQ(ReadAt(VolumeSource::Open(path), 0), "failed");   // by name it is gone

    const VolumeSource second = VolumeSource::Open(other);
    EXPECT_EQ(ReadAt(second, 0), "CCCC");
    EXPECT_EQ(ReadAt(source, 0), "AAAA");
    EXPECT_EQ(ReadAt(second, 4), "DDDD");

    // Handed in under another name: the descriptor decides what is read.
    const VolumeSource adopted(path, FileDescriptor(::open(other.c_str(), O_RDONLY | O_CLOEXEC)));
    EXPECT_EQ(adopted.Path(), path);
    EXPECT_EQ(ReadAt(adopted, 4), "DDDD");

    // Moved, the descriptor goes with it.
    VolumeSource moved = VolumeSource::Open(other);
    VolumeSource taken = std::move(moved);
    EXPECT_FALSE(moved.Holds());
    EXPECT_EQ(ReadAt(taken, 0), "CCCC");
}

TEST(VolumeSource, UnopenableVolumeHoldsNothing)
{
    const VolumeSource sources[] = {VolumeSource::Open(ScratchPath("no-such.img")), VolumeSource()};
    for (const VolumeSource& source : sources) {
        EXPECT_FALSE(source.Holds());
        EXPECT_EQ(ReadAt(source, 0), "failed");
        char byte = 'x';
        EXPECT_FALSE(source.Read(0, &byte, 0)) << "not even zero bytes";
    }
}

// The volume may begin inside its device: reads count from its first byte.
TEST(VolumeSource, ReadsFromWhereTheVolumeBegins)
{
    const std::string path = WriteFile("device.img", "headAAAABB");
    const VolumeSource volume(path, FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), 4);
    EXPECT_EQ(volume.Offset(), 4u);
    EXPECT_EQ(ReadAt(volume, 0), "AAAA");
    // A short read: what is there, the rest zero.
    std::array<char, 4> bytes{'x', 'x', 'x', 'x'};
    ASSERT_TRUE(volume.Read(4, bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(bytes.data(), 4), std::string("BB\0\0", 4));
    EXPECT_EQ(ReadAt(volume, 6), "failed");
}

// A partition: reads start at its offset and never reach past its length, whatever the device
// holds after it; a partition of a partition stays inside both.
TEST(VolumeSource, ReadsNothingPastItsLength)
{
    const std::string path = WriteFile("disk.img", "headAAAABBBBtail");
    VolumeSource whole(path, FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
    EXPECT_FALSE(whole.Bounded());
    const VolumeSource partition = std::move(whole).Inside(4, 6);
    EXPECT_EQ(partition.Offset(), 4u);
    EXPECT_EQ(partition.Length(), 6u);
    EXPECT_EQ(ReadAt(partition, 0), "AAAA");
    std::array<char, 4> bytes{'x', 'x', 'x', 'x'};
    ASSERT_TRUE(partition.Read(4, bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(bytes.data(), 4), std::string("BB\0\0", 4));
    for (const std::uint64_t past : {std::uint64_t{6}, std::uint64_t{8}, ~std::uint64_t{0}})
        EXPECT_EQ(ReadAt(partition, past), "failed") << past;

    VolumeSource outer(path, FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), 4, 8);
    const VolumeSource inner = std::move(outer).Inside(6, 100);
    EXPECT_EQ(inner.Offset(), 10u);
    EXPECT_EQ(inner.Length(), 2u);
    ASSERT_TRUE(inner.Read(0, bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(bytes.data(), 4), std::string("BB\0\0", 4));
}

// Reads have no position: worker threads may share one source.
TEST(VolumeSource, ThreadsReadOneSourceAtOnce)
{
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    const VolumeSource source = VolumeSource::Open(WriteFile("shared.img", bytes));
    ASSERT_TRUE(source.Holds());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<char> buffer(4096);
            for (int round = 0; round < 200; ++round) {
                const std::uint64_t offset = static_cast<std::uint64_t>((round * 37 + t * 101) % 255) * 4096;
                if (!source.Read(offset, buffer.data(), buffer.size())
                    || std::string(buffer.data(), buffer.size()) != bytes.substr(offset, buffer.size()))
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// An E01 image reads as the raw bytes it was made from, in the same bounds, from several threads
// at once, across its chunks and segment files.
TEST(VolumeSource, AnE01ImageReadsAsItsMedia)
{
    if (!Shell("command -v ewfacquire"))
        GTEST_SKIP() << "ewfacquire (Debian's ewf-tools) is not installed: no E01 image can be made";
    // Bytes that never repeat a run of 64, so that a damaged one is found in the segment files.
    std::mt19937 random(20);
    std::string bytes(3 << 20, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    const std::string rawPath = WriteFile("media.raw", bytes);
    const std::string target = ScratchPath("media");
    ASSERT_TRUE(Shell("ewfacquire -u -q -c none -S 1MiB -t " + ShellQuoted(target) + " " + ShellQuoted(rawPath)));
    const VolumeSource raw = VolumeSource::Open(rawPath);
    const VolumeSource e01 = VolumeSource::Open(target + ".E01");
    ASSERT_NE(e01.Image(), nullptr) << e01.ImageProblem();
    EXPECT_GE(e01.Image()->Segments(), 3);
    EXPECT_EQ(DriveTotalSize(e01), static_cast<std::int64_t>(bytes.size()));

    const auto same = [](const VolumeSource& a, const VolumeSource& b, std::uint64_t offset, std::size_t count) {
        std::vector<char> x(count, 'x'), y(count, 'y');
        const std::size_t got = a.ReadCounted(offset, x.data(), count);
        return got == b.ReadCounted(offset, y.data(), count) && x == y;
    };
    const std::uint64_t size = bytes.size();
    for (const auto& [offset, count] : std::vector<std::pair<std::uint64_t, std::size_t>>{
             {0, 4096}, {(1 << 20) - 3, 70000}, {size - 100, 4096}, {size, 16}, {size + 5, 16}, {12345, 0}})
        EXPECT_TRUE(same(raw, e01, offset, count)) << offset << "+" << count;

    const VolumeSource rawPart = VolumeSource::Open(rawPath).Inside(1000, 5000);
    const VolumeSource e01Part = VolumeSource::Open(target + ".E01").Inside(1000, 5000);
    for (const std::uint64_t offset : {0u, 4990u, 5000u})
        EXPECT_TRUE(same(rawPart, e01Part, offset, 100)) << offset;

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; ++round)
                if (!same(raw, e01, static_cast<std::uint64_t>((round * 7919 + t * 104729) % 3000) * 1049, 9000))
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);

    // One byte of a stored chunk changed: a read over that chunk fails, as over a bad sector,
    // instead of handing out the damaged bytes; the chunks beside it still read.
    const std::uint64_t damaged = (2 << 20) + 100;
    const std::string needle = bytes.substr(damaged, 64);
    const std::string copy = ScratchPath("damaged");
    fs::create_directory(copy);
    bool flipped = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(target).parent_path())) {
        if (entry.path().stem() != "media" || entry.path().extension() == ".raw")
            continue;
        std::string segment = ReadFileText(entry.path());
        if (const std::size_t at = segment.find(needle); at != std::string::npos && !flipped) {
            segment[at] = static_cast<char>(~segment[at]);
            flipped = true;
        }
        WriteFileText(copy + "/" + entry.path().filename().string(), segment);
    }
    ASSERT_TRUE(flipped);
    const VolumeSource broken = VolumeSource::Open(copy + "/media.E01");
    ASSERT_NE(broken.Image(), nullptr) << broken.ImageProblem();
    std::vector<char> buffer(512, 'x');
    EXPECT_EQ(broken.ReadCounted(damaged, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(buffer, std::vector<char>(512, '\0'));
    EXPECT_EQ(broken.ReadCounted(damaged, buffer.data(), buffer.size()), 0u) << "read again, from libewf's cache";
    EXPECT_TRUE(same(raw, broken, 0, 4096));
    EXPECT_TRUE(same(raw, broken, damaged + (1 << 20), 4096));
}
