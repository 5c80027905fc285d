// When an operation asks udisks2 for its volume, and what a volume it holds through a descriptor
// from elsewhere looks like to the Find preparation when the user may not open it by name.
#include "discovery/FindPreparation.h"
#include "platform/DriveInfo.h"
#include "platform/VolumeAccess.h"
#include "platform/VolumeSource.h"
#include "support/VolumeImages.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(VolumeAccess, OnlyAMissingPermissionAsksUdisks)
{
    const std::pair<int, bool> cases[] = {
        {EACCES, true}, {EPERM, true},
        {0, false}, {ENOENT, false}, {ENXIO, false}, {ENOMEDIUM, false}, {EIO, false},
        {EBUSY, false}, {EROFS, false}, {ENODEV, false},
    };
    for (const auto& [error, ask] : cases)
        EXPECT_EQ(ShouldAskUdisks(error), ask) << error;
}

// As a user who may not open the volumes by name (nobody when the test runs as root; the owner
// of a file of mode 0 otherwise): the direct open fails with a permission error, and a volume
// whose descriptor was handed in is prepared like any other, not called unreadable.
TEST(VolumeAccess, HandedInDescriptorServesAUserWhoMayNotOpen)
{
    char pattern[] = "/tmp/quillory-access-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string fat = (dir / "fat16.img").string();
    std::filesystem::copy_file(RealVolumes() / "fat16_s4.img", fat);
    const std::string noise = (dir / "noise.img").string();
    std::ofstream(noise, std::ios::binary) << std::string(64 * 1024, 'q');
    for (const std::string& path : {fat, noise})
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    // Opened before the user changes, as udisks2 opens them on the user's behalf.
    FileDescriptor fatHandedIn(::open(fat.c_str(), O_RDONLY | O_CLOEXEC));
    FileDescriptor noiseHandedIn(::open(noise.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fatHandedIn.Valid() && noiseHandedIn.Valid());

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::string seen;
        const DirectOpen direct = OpenVolumeDirectly(fat);
        seen += "direct:" + std::to_string(direct.Descriptor.Valid()) + (direct.Error == EACCES ? " EACCES" : " other");
        seen += " ask:" + std::to_string(ShouldAskUdisks(direct.Error));
        seen += " denied:" + std::to_string(DriveAccessDenied(fat));
        seen += " alone:" + std::to_string(static_cast<int>(PrepareFind(VolumeSource::Open(fat)).Result));
        {
            const PreparedFind prepared = PrepareFind(VolumeSource(fat, std::move(fatHandedIn)));
            seen += " fat:" + std::to_string(static_cast<int>(prepared.Result));
            seen += " sectors:" + std::to_string(prepared.Volume ? prepared.Volume->Layout().TotalSectors : 0);
        }
        seen += " noise:" + std::to_string(static_cast<int>(PrepareFind(VolumeSource(noise, std::move(noiseHandedIn))).Result));
        seen += " after:" + std::to_string(static_cast<int>(PrepareFind(VolumeSource::Open(fat)).Result));
        (void)!::write(report[1], seen.data(), seen.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string seen;
    char chunk[256];
    for (ssize_t got; (got = ::read(report[0], chunk, sizeof chunk)) > 0;)
        seen.append(chunk, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto sectors = std::filesystem::file_size(fat) / 512;
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto kind = [](FindPreparation result) { return std::to_string(static_cast<int>(result)); };
    EXPECT_EQ(seen, "direct:0 EACCES ask:1 denied:1 alone:" + kind(FindPreparation::DriveUnreadable)
                        + " fat:" + kind(FindPreparation::Ready) + " sectors:" + std::to_string(sectors)
                        + " noise:" + kind(FindPreparation::UnsupportedFileSystem)
                        + " after:" + kind(FindPreparation::DriveUnreadable));
}
