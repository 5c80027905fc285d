#include "imaging/FileOutput.h"

#include <cstdio>
#include <memory>

namespace {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    written = std::fflush(file.get()) == 0 && written;
    // fclose reports the last write error (a full disk), so it is part of success.
    written = std::fclose(file.release()) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}
