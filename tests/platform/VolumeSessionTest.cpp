#include "platform/VolumeSession.h"
#include "support/Files.h"
#include "support/Scratch.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include <fcntl.h>

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = ScratchPath(name);
    WriteFileText(path, bytes);
    return path;
}

std::string ReadAt(const std::string& path, std::uint32_t sector)
{
    std::array<char, 4> bytes{};
    if (!ReadSectorsOf(path, sector, 4, bytes.data(), bytes.size()))
        return "failed";
    return std::string(bytes.data(), bytes.size());
}

} // namespace

// The operation's descriptor serves every read of its volume, so a volume that can no longer be
// opened by name (a renamed image, a device node the user may not open) is still read, and a
// descriptor handed in from elsewhere is the one read.
TEST(VolumeSession, ReadsGoThroughTheOperationsDescriptor)
{
    const std::string path = WriteFile("volume.img", "AAAABBBB");
    const std::string other = WriteFile("other.img", "CCCCDDDD");
    {
        const VolumeSession session(path);
        ASSERT_TRUE(session.Holds());
        std::filesystem::rename(path, path + ".moved");
        EXPECT_EQ(ReadAt(path, 1), "BBBB");
        EXPECT_EQ(ReadAt(other, 0), "CCCC");   // another volume still opens by name
    }
    EXPECT_EQ(ReadAt(path, 1), "failed");      // closed with the session

    {
        const VolumeSession adopted(path, FileDescriptor(::open(other.c_str(), O_RDONLY | O_CLOEXEC)));
        EXPECT_EQ(ReadAt(path, 0), "CCCC");
        {
            const VolumeSession inner(other);
            EXPECT_EQ(ReadAt(path, 1), "DDDD");   // the outer session still answers for its path
        }
        EXPECT_EQ(ReadAt(path, 1), "DDDD");
    }
    EXPECT_EQ(ReadAt(path, 0), "failed");
}

TEST(VolumeSession, UnopenableVolumeHoldsNothing)
{
    const std::string missing = ScratchPath("no-such.img");
    const VolumeSession session(missing);
    EXPECT_FALSE(session.Holds());
    EXPECT_EQ(ReadAt(missing, 0), "failed");
}
