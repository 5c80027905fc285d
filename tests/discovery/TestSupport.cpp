/*
 * Implements the scan tests' helpers: building the photo volumes through a fixture script and
 * reading their tab-separated manifests, flattening a FoundList into lines, a ScanHost that counts
 * pumps and gauge steps and can stop the operation at a chosen pump, byte reads and writes of
 * files, a digest of a sparse image, a pixel comparison through a Python script, and running
 * quillory-cli with its output captured. VolumeImage and ReadManifest both go through
 * PhotoVolumeFolder, so whichever runs first builds the volumes.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the CLI inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

const std::string& PhotoVolumeFolder()
{
    // The lambda runs once, on the first call, so the script builds the volumes at most once per
    // process; a failed build is reported, but the path is still returned, so later reads simply
    // find no files.
    static const std::string folder = [] {
        const std::string out = std::string(QUILLORY_TEST_WORK_DIR) + "/photo_volumes";
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_photo_volume.sh '" + out + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build the photo volumes: " << command;
        return out;
    }();
    return folder;
}

std::string VolumeImage(const std::string& volume)
{
    return PhotoVolumeFolder() + "/" + volume + ".img";
}

std::vector<VolumeFile> ReadManifest(const std::string& volume)
{
    std::vector<VolumeFile> files;
    // A missing manifest leaves the stream failed, so the loop never runs and the list is empty.
    std::ifstream in(PhotoVolumeFolder() + "/" + volume + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        VolumeFile file;
        std::string name, kind;
        int deleted = 0;
        // Name and Kind are read up to a tab each; the four numbers after them are read by >>,
        // which skips tabs. For "a.jpg\tjpg\t1\t5\t10240\t3000" this gives Deleted true,
        // FirstCluster 5, Offset 10240, Size 3000.
        std::getline(fields, file.Name, '\t');
        std::getline(fields, file.Kind, '\t');
        fields >> deleted >> file.FirstCluster >> file.Offset >> file.Size;
        file.Deleted = deleted != 0;
        files.push_back(file);
    }
    return files;
}

std::vector<std::string> ListedFinds(const FoundList& list)
{
    std::vector<std::string> lines;
    for (const auto& section : list.Sections())
        for (const auto& entry : section.Entries)
            lines.push_back(section.Name + "\t" + entry.Key + "\t" + entry.Value);
    return lines;
}

void RecordingHost::PumpMessages() noexcept
{
    ++Pumps;
    // A zero stopAtPump_ never stops the operation. The counts at the stop are saved, so a test
    // can compare them with the totals to see whether work went on after the stop.
    if (running_ && stopAtPump_ != 0 && Pumps == stopAtPump_) {
        running_ = false;
        PumpsAtStop = Pumps;
        GaugeAdvancesAtStop = GaugeAdvances;
    }
}

void RecordingHost::AdvanceGauge() noexcept
{
    ++GaugeAdvances;
    // Every call is counted, but the percentage stops at 100.
    if (gauge_ < 100)
        ++gauge_;
}

void RecordingHost::AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept
{
    // Only the stream's size and at most its first 16 remaining bytes are kept; they are copied
    // before the stream goes on to finds_.
    const auto bytes = stream.Remaining();
    Offers.push_back(Offer{kinds, cluster, stream.Size(),
                           std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 16))});
    if (finds_)
        finds_->AddFoundImage(kinds, stream, cluster);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadImageBytes(const std::string& image, std::uint64_t offset, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // Shrinks to what was actually read, so an offset near or past the end yields fewer or no
    // bytes rather than trailing zeros.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint64_t ImageFingerprint(const std::string& path)
{
    // Each byte is folded in by xor and then a multiply, so the digest depends on the order of the
    // bytes as well as on their values.
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    // A file that cannot be opened has the digest 0.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info {};
    fstat(fd, &info);
    // Size and modification time go in first, so touching the file changes the digest even when
    // its contents stay the same.
    mix(&info.st_size, sizeof info.st_size);
    mix(&info.st_mtim, sizeof info.st_mtim);
    // Only the data extents: a write into a hole shows up as a new extent.
    std::vector<std::uint8_t> buffer(1 << 20);
    // SEEK_DATA and SEEK_HOLE step from one data extent to the next; each extent's bounds and
    // bytes are mixed in and holes are skipped, so a large sparse image is read only where it
    // holds data. The loop ends when no data follows or the next extent starts at the size.
    off_t data = lseek(fd, 0, SEEK_DATA);
    while (data >= 0 && data < info.st_size) {
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        mix(&data, sizeof data);
        mix(&hole, sizeof hole);
        for (off_t at = data; at < hole;) {
            // Reads at most the 1 MiB buffer at a time; a failed or empty read ends this extent
            // early.
            const ssize_t got = pread(fd, buffer.data(), std::min<off_t>(hole - at, static_cast<off_t>(buffer.size())), at);
            if (got <= 0)
                break;
            mix(buffer.data(), static_cast<std::size_t>(got));
            at += got;
        }
        data = lseek(fd, hole, SEEK_DATA);
    }
    close(fd);
    return hash;
}

bool SamePixels(const std::string& a, const std::string& b)
{
    // Only the script's exit status is used: zero means the same pixels.
    const std::string command = "/usr/bin/python3 '" + std::string(QUILLORY_FIXTURE_DIR) + "/same_pixels.py' '" + a + "' '" + b + "'";
    return std::system(command.c_str()) == 0;
}

std::string FreshFolder(const std::string& name)
{
    // ctest runs the tests of this executable side by side: each test gets folders of its own.
    std::string test = "no_test";
    // Outside a running test the folders go under "no_test".
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    // A parameterised test's name holds '/', which would add a folder level, so it becomes '_'.
    for (char& c : test)
        if (c == '/')
            c = '_';
    const fs::path folder = fs::path(QUILLORY_TEST_WORK_DIR) / test / name;
    // Whatever an earlier run left here is removed, so the folder starts empty.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

CliResult RunCli(const std::vector<std::string>& args)
{
    const std::string scratch = FreshFolder("cli_output");
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    std::vector<std::string> all{std::string(QUILLORY_BIN_DIR) + "/quillory-cli"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to files in a fresh scratch folder, which are read back
    // once it has exited.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliResult result;
    // When the spawn fails, ExitCode stays -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reports -1 as well.
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
    result.Out.assign(out.begin(), out.end());
    result.Err.assign(err.begin(), err.end());
    return result;
}
