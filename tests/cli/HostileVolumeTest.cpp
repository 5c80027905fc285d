// quillory-cli find and restore on copies of the photo volumes damaged where a hostile or unlucky
// volume can lie: layout fields, the NTFS bitmap's run list, and length fields of deleted
// pictures. Each run must take no more than twice the processor time of the undamaged volume
// (at least 2 s are allowed), stay small, and leave the volume's bytes as they were.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

constexpr long MaxPeakKiB = 64 * 1024;
constexpr double FloorSeconds = 2.0;
constexpr auto GiveUpAfter = std::chrono::seconds(60);

struct Patch {
    std::uint64_t Offset;
    Bytes Data;
};

struct Measured {
    int ExitCode = -1;    // -1: killed or did not exit
    double Seconds = 0;   // processor time, user and system: a loaded machine does not inflate it
    long PeakKiB = 0;
};

double SecondsOf(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs quillory-cli with its output thrown away; its own peak memory comes from wait4. A run that
// does not end is killed after GiveUpAfter, so a regression fails the test instead of hanging it.
Measured RunMeasured(const std::vector<std::string>& args)
{
    std::vector<std::string> all{CliPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Measured result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return result;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() - start > GiveUpAfter) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.Seconds = SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime);
    result.PeakKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}

std::uint32_t Le(const Bytes& bytes, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint32_t{bytes.at(offset + i)} << (8 * i);
    return value;
}

Bytes LeBytes(std::uint64_t value, std::size_t width)
{
    Bytes bytes;
    for (std::size_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

Bytes BeBytes(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A damaged copy of one photo volume and the runs made on it.
class DamagedVolume {
public:
    DamagedVolume(const std::string& volume, const std::string& row)
        : volume_(volume), folder_(FreshFolder("hostile_" + volume + "_" + row)), image_(folder_ + "/volume.img")
    {
        const CommandResult copied = RunCommand("cp --sparse=always '" + VolumeImage(volume) + "' '" + image_ + "'");
        EXPECT_EQ(copied.ExitCode, 0) << copied.Output;
    }

    const std::string& Image() const { return image_; }
    const std::string& Folder() const { return folder_; }

    // The byte offset of a file of the volume, from its manifest.
    std::uint64_t FileOffset(const std::string& name) const
    {
        for (const VolumeFile& file : ReadManifest(volume_))
            if (file.Name == name)
                return file.Offset;
        ADD_FAILURE() << name << " is not on " << volume_;
        return 0;
    }

    Bytes Read(std::uint64_t offset, std::size_t count) const { return ReadFileRange(image_, offset, count); }

    void Apply(const std::vector<Patch>& patches) const
    {
        const int fd = open(image_.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (const Patch& patch : patches)
            ASSERT_EQ(pwrite(fd, patch.Data.data(), patch.Data.size(), static_cast<off_t>(patch.Offset)),
                      static_cast<ssize_t>(patch.Data.size()));
        close(fd);
    }

private:
    std::string volume_;
    std::string folder_;
    std::string image_;
};

using Damage = std::function<std::vector<Patch>(const DamagedVolume&)>;

struct Row {
    const char* What;
    Damage Damaged;
    bool Restore = false;
};

// The picture as the fixture wrote it, to find its chunks and markers.
Bytes Picture(const std::string& name)
{
    return ReadFileBytes(PhotoVolumeFolder() + "/pictures/" + name);
}

// Overwrites the header of the PNG's IDAT chunk: a chunk of type `type` claiming 2^31 - 1 bytes.
Patch HugePngChunk(const DamagedVolume& volume, const std::string& name, const char* type)
{
    const Bytes png = Picture(name);
    std::size_t position = 8;
    while (position + 8 <= png.size() && std::string(png.begin() + static_cast<long>(position) + 4, png.begin() + static_cast<long>(position) + 8) != "IDAT")
        position += 12 + (std::uint32_t{png[position]} << 24 | std::uint32_t{png[position + 1]} << 16 | std::uint32_t{png[position + 2]} << 8 | png[position + 3]);
    EXPECT_LT(position + 8, png.size()) << name;
    Bytes header = BeBytes(0x7FFFFFFF);
    header.insert(header.end(), type, type + 4);
    return {volume.FileOffset(name) + position, header};
}

// After the GIF's screen and colour table: a comment extension whose sub-blocks never end, up to
// the end of the file's clusters.
Patch EndlessGifChain(const DamagedVolume& volume, const std::string& name, std::size_t slot)
{
    const Bytes gif = Picture(name);
    const std::size_t start = 13 + ((gif[10] & 0x80) ? (std::size_t{3} << ((gif[10] & 7) + 1)) : 0);
    Bytes chain{0x21, 0xFE};
    chain.resize(slot - start, 0xFF);
    return {volume.FileOffset(name) + start, chain};
}

// APP0 and the first quantisation table of the JPEG claim 65535 bytes.
std::vector<Patch> LongJpegMarkers(const DamagedVolume& volume, const std::string& name)
{
    const Bytes jpeg = Picture(name);
    std::vector<Patch> patches;
    std::size_t position = 2;
    while (position + 4 <= jpeg.size() && jpeg[position] == 0xFF && jpeg[position + 1] != 0xDA) {
        const std::uint8_t marker = jpeg[position + 1];
        if (marker == 0xE0 || (marker == 0xDB && patches.size() < 2))
            patches.push_back({volume.FileOffset(name) + position + 2, {0xFF, 0xFF}});
        position += 2 + (std::size_t{jpeg[position + 2]} << 8 | jpeg[position + 3]);
    }
    EXPECT_EQ(patches.size(), 2u) << name;
    return patches;
}

// The run list of $Bitmap (record 6) rewritten with its first run as long as an eighth of the
// volume's bytes in clusters: the most the layout once allowed.
std::vector<Patch> LongBitmapRun(const DamagedVolume& volume)
{
    const Bytes boot = volume.Read(0, 512);
    const std::uint64_t clusterBytes = Le(boot, 11, 2) * std::uint64_t{boot[13]};
    const std::uint64_t record = Le(boot, 0x30, 4) * clusterBytes + 6 * 1024;
    const Bytes bytes = volume.Read(record, 1024);
    std::size_t position = Le(bytes, 0x14, 2);
    while (position + 8 < 510 && bytes[position] != 0x80)
        position += Le(bytes, position + 4, 2);
    EXPECT_EQ(bytes.at(position), 0x80);
    const std::size_t attributeEnd = position + Le(bytes, position + 4, 2);
    const std::size_t runs = position + Le(bytes, position + 0x20, 2);
    const std::size_t lengthWidth = bytes[runs] & 0x0F;
    const std::size_t offsetWidth = bytes[runs] >> 4;
    const std::uint64_t volumeBytes = std::filesystem::file_size(volume.Image());
    Bytes list{static_cast<std::uint8_t>(0x04 | (offsetWidth << 4))};
    const Bytes length = LeBytes(volumeBytes / 8 / clusterBytes, 4);
    list.insert(list.end(), length.begin(), length.end());
    list.insert(list.end(), bytes.begin() + static_cast<long>(runs + 1 + lengthWidth),
                bytes.begin() + static_cast<long>(runs + 1 + lengthWidth + offsetWidth));
    list.push_back(0);
    EXPECT_LE(runs + list.size(), std::min<std::size_t>(attributeEnd, 510)) << "no room for a wider length";
    return {{record + runs, list}};
}

// Runs find (and restore) on the undamaged volume and on each damaged copy.
void CheckRows(const std::string& volume, const std::vector<Row>& rows)
{
    if (ReadManifest(volume).empty())
        GTEST_SKIP() << volume << " was not built (no FUSE for NTFS)";

    const DamagedVolume undamaged(volume, "undamaged");
    const Measured base = RunMeasured({"find", undamaged.Image()});
    ASSERT_EQ(base.ExitCode, 0);
    const Measured baseRestore = RunMeasured({"restore", undamaged.Image(), "--to", FreshFolder("hostile_" + volume + "_to")});
    ASSERT_EQ(baseRestore.ExitCode, 0);

    for (const Row& row : rows) {
        SCOPED_TRACE(volume + ": " + row.What);
        const DamagedVolume damaged(volume, std::to_string(&row - rows.data()));
        damaged.Apply(row.Damaged(damaged));
        const std::uint64_t before = ImageFingerprint(damaged.Image());

        std::vector<std::pair<const char*, Measured>> runs{{"find", RunMeasured({"find", damaged.Image()})}};
        if (row.Restore)
            runs.emplace_back("restore", RunMeasured({"restore", damaged.Image(), "--to", FreshFolder("hostile_" + volume + "_restored_" + std::to_string(&row - rows.data()))}));
        for (const auto& [command, run] : runs) {
            const Measured& reference = std::string(command) == "find" ? base : baseRestore;
            EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << command << " exited " << run.ExitCode;
            EXPECT_LE(run.Seconds, std::max(2 * reference.Seconds, FloorSeconds))
                << command << " took " << run.Seconds << " s, undamaged " << reference.Seconds << " s";
            // The sanitizer's shadow memory and quarantine inflate every figure: there only the
            // growth over the undamaged run is bounded.
            const long bound = Sanitized ? reference.PeakKiB + MaxPeakKiB : MaxPeakKiB;
            EXPECT_LE(run.PeakKiB, bound) << command << " peaked at " << run.PeakKiB << " KiB, undamaged " << reference.PeakKiB;
        }
        EXPECT_EQ(ImageFingerprint(damaged.Image()), before) << "the volume was written";
    }
}

TEST(HostileVolumes, Ntfs)
{
    const std::uint64_t slot = 65536;   // each deleted picture fills 16 clusters of 4 KiB
    CheckRows("ntfs_c4k", {
        {"a $Bitmap run as long as an eighth of the volume", [](const DamagedVolume& v) { return LongBitmapRun(v); }, true},
        {"tEXt and zTXt claiming 2 GiB", [](const DamagedVolume& v) {
             return std::vector<Patch>{HugePngChunk(v, "PIC1.PNG", "tEXt"), HugePngChunk(v, "PIC2.PNG", "zTXt")};
         }},
        {"iCCP and IDAT claiming 2 GiB", [](const DamagedVolume& v) {
             return std::vector<Patch>{HugePngChunk(v, "PIC1.PNG", "iCCP"), HugePngChunk(v, "PIC2.PNG", "IDAT")};
         }},
        {"GIFs whose sub-blocks never end", [slot](const DamagedVolume& v) {
             return std::vector<Patch>{EndlessGifChain(v, "ANIM.GIF", slot), EndlessGifChain(v, "STILL.GIF", slot)};
         }},
        {"JPEG markers longer than the run", [](const DamagedVolume& v) {
             auto patches = LongJpegMarkers(v, "JFIF1.JPG");
             auto more = LongJpegMarkers(v, "JFIF3.JPG");
             patches.insert(patches.end(), more.begin(), more.end());
             return patches;
         }},
        {"128 sectors per cluster", [](const DamagedVolume&) { return std::vector<Patch>{{13, {128}}}; }},
        {"an MFT record of 127 clusters", [](const DamagedVolume&) { return std::vector<Patch>{{0x40, {0x7F}}}; }},
    });
}

TEST(HostileVolumes, Fat16)
{
    const std::uint64_t slot = 2 * 2048;   // the GIFs take two clusters of 2 KiB
    CheckRows("fat16_c2k", {
        {"a FAT as large as the volume", [](const DamagedVolume&) { return std::vector<Patch>{{22, LeBytes(0xFFFF, 2)}}; }},
        {"128 sectors per cluster", [](const DamagedVolume&) { return std::vector<Patch>{{13, {128}}}; }},
        {"65535 root directory entries", [](const DamagedVolume&) { return std::vector<Patch>{{17, LeBytes(0xFFFF, 2)}}; }},
        {"PNG chunks claiming 2 GiB", [](const DamagedVolume& v) {
             return std::vector<Patch>{HugePngChunk(v, "PIC1.PNG", "tEXt"), HugePngChunk(v, "PIC2.PNG", "IDAT")};
         }, true},
        {"GIFs whose sub-blocks never end", [slot](const DamagedVolume& v) {
             return std::vector<Patch>{EndlessGifChain(v, "ANIM.GIF", slot), EndlessGifChain(v, "STILL.GIF", slot)};
         }},
        {"JPEG markers longer than the run", [](const DamagedVolume& v) { return LongJpegMarkers(v, "JFIF1.JPG"); }},
    });
}

TEST(HostileVolumes, Fat32)
{
    CheckRows("fat32_c4k", {
        {"a FAT claiming the whole volume", [](const DamagedVolume& v) {
             const Bytes boot = v.Read(0, 512);
             const std::uint64_t sectors = std::filesystem::file_size(v.Image()) / 512;
             return std::vector<Patch>{{36, LeBytes(sectors - Le(boot, 14, 2), 4)}};
         }, true},
        {"a FAT of 2^31 - 1 sectors", [](const DamagedVolume&) { return std::vector<Patch>{{36, LeBytes(0x7FFFFFFF, 4)}}; }},
        {"255 sectors per cluster", [](const DamagedVolume&) { return std::vector<Patch>{{13, {255}}}; }},
        {"sectors of 32 KiB, 128 per cluster", [](const DamagedVolume&) {
             return std::vector<Patch>{{11, LeBytes(0x8000, 2)}, {13, {128}}};
         }},
        {"iCCP and zTXt claiming 2 GiB", [](const DamagedVolume& v) {
             return std::vector<Patch>{HugePngChunk(v, "PIC1.PNG", "iCCP"), HugePngChunk(v, "PIC2.PNG", "zTXt")};
         }},
    });
}

}  // namespace
