// Helpers of the volume tests alone: opening a file as a volume, and reading the reports of
// fsck.fat and the ntfs tools the layouts are compared with.
#pragma once

#include "support/Commands.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// "name: value" lines of a tool's report, as name -> value.
inline std::map<std::string, std::string> ToolFields(const std::string& report, char separator = ':')
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos)
            end = report.size();
        const std::string line = report.substr(start, end - start);
        const std::size_t mark = line.find(separator);
        if (mark != std::string::npos) {
            std::size_t first = line.find_first_not_of(" \t");
            std::size_t valueStart = line.find_first_not_of(" \t", mark + 1);
            fields.emplace(line.substr(first, mark - first), valueStart == std::string::npos ? "" : line.substr(valueStart));
        }
        start = end + 1;
    }
    return fields;
}

// The number a kind stands for (0, 16, 32, 64), for tables written with the numbers.
inline int KindNumber(FileSystemKind kind)
{
    return static_cast<int>(kind);
}

// A volume under test: its source and the layout the steps under test fill in.
struct TestVolume {
    VolumeSource Source;
    VolumeLayout Layout;

    int Kind() const { return KindNumber(Layout.FileSystemKind); }
    bool LoadFat() { return LoadFatLayout(Source, Layout); }
    bool LoadBitmap() { return LoadClusterBitmap(Source, Layout); }
    // Source and layout as the open volume the readers of a prepared volume take.
    OpenVolume Open() { return OpenVolume(std::move(Source), std::make_shared<const VolumeLayout>(std::move(Layout))); }
};

// Opens path and classifies it into a fresh layout, as the Find command does before it loads one.
inline TestVolume UseVolume(const std::string& path)
{
    TestVolume volume{VolumeSource::Open(path), {}};
    volume.Layout.FileSystemKind = DetectFileSystem(volume.Source, volume.Layout);
    return volume;
}
