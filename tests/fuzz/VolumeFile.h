// A fuzz input written to a file of its own, which a volume source opens as the Find command
// opens a disk-image file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A volume file of its own for each input, removed after it, so that no exit path (libFuzzer's
// fork mode ends its jobs without running atexit) leaves files behind. Memory-backed when
// possible.
class VolumeFile {
public:
    VolumeFile(const std::uint8_t* data, std::size_t size)
    {
        Path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        Path += "/quillory-fuzz-volume-XXXXXX";
        const int fd = ::mkstemp(Path.data());
        if (fd < 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written = ::write(fd, data + done, size - done);
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        Written = ::close(fd) == 0 && done == size;
    }
    ~VolumeFile() { ::unlink(Path.c_str()); }
    VolumeFile(const VolumeFile&) = delete;
    VolumeFile& operator=(const VolumeFile&) = delete;

    std::string Path;
    bool Written = false;
};
