// A small NTFS-shaped image built byte by byte: a boot sector, record 6 of the MFT with any
// attributes a test wants, and bitmap clusters whose bytes say which cluster they came from.
// It shows faults no real mkntfs volume has: damaged records, hostile run lists.
#pragma once

#include "support/VolumeImages.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct NtfsImagePlan {
    std::uint16_t BytesPerSector = 512;
    std::uint8_t SectorsPerCluster = 1;
    std::uint64_t MftCluster = 16;
    std::size_t ImageBytes = 512 * 1024;
    std::vector<Bytes> Attributes;     // in record order; the end marker follows them
    std::size_t FirstAttribute = 0x38;
    std::uint16_t FixupOffset = 0x30;
    std::uint16_t FixupCount = 3;
    std::string Signature = "FILE";
    std::vector<std::pair<std::size_t, Bytes>> Patches;   // raw bytes put into the record last
};

// An attribute of the given type with the run list at 0x40.
inline Bytes DataAttribute(const Bytes& runList, std::uint8_t type = 0x80)
{
    // The run list, its end byte, and padding to a multiple of 8.
    Bytes attribute((0x40 + runList.size() + 1 + 7) / 8 * 8, 0);
    for (std::size_t i = 0; i < runList.size(); ++i)
        attribute[0x40 + i] = runList[i];
    PutLE(attribute, 0, type, 4);
    PutLE(attribute, 4, attribute.size(), 4);
    PutLE(attribute, 8, 1, 1);                               // non-resident
    PutLE(attribute, 0x20, 0x40, 2);
    return attribute;
}

inline Bytes OtherAttribute(std::uint32_t type)
{
    Bytes attribute(0x18, 0);
    PutLE(attribute, 0, type, 4);
    PutLE(attribute, 4, attribute.size(), 4);
    return attribute;
}

// One run: header, L bytes of length, O bytes of signed offset.
inline Bytes MakeRun(std::uint64_t length, std::size_t lengthWidth, std::int64_t offset, std::size_t offsetWidth)
{
    Bytes run{static_cast<std::uint8_t>(lengthWidth | (offsetWidth << 4))};
    for (std::size_t i = 0; i < lengthWidth; ++i)
        run.push_back(i < 8 ? static_cast<std::uint8_t>(length >> (8 * i)) : 0);
    for (std::size_t i = 0; i < offsetWidth; ++i)
        run.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(offset) >> (8 * std::min<std::size_t>(i, 7))));
    return run;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The 1024-byte record as it lies on disk: update sequence applied in reverse.
inline Bytes MakeRecord(const NtfsImagePlan& plan)
{
    Bytes record(1024, 0);
    PutText(record, 0, plan.Signature);
    PutLE(record, 4, plan.FixupOffset, 2);
    PutLE(record, 6, plan.FixupCount, 2);
    PutLE(record, 0x14, plan.FirstAttribute, 2);
    std::size_t position = plan.FirstAttribute;
    for (const Bytes& attribute : plan.Attributes) {
        for (std::size_t i = 0; i < attribute.size() && position + i < record.size(); ++i)
            record[position + i] = attribute[i];
        position += attribute.size();
    }
    if (position + 4 <= record.size())
        PutLE(record, position, 0xFFFFFFFF, 4);
    for (const auto& [offset, bytes] : plan.Patches) {
        for (std::size_t i = 0; i < bytes.size() && offset + i < record.size(); ++i)
            record[offset + i] = bytes[i];
    }
    if (plan.FixupOffset == 0x30 && plan.FixupCount == 3) {
        PutLE(record, 0x30, 0x0A0B, 2);
        for (std::size_t block = 1; block <= 2; ++block) {
            record[0x30 + 2 * block] = record[512 * block - 2];
            record[0x30 + 2 * block + 1] = record[512 * block - 1];
            PutLE(record, 512 * block - 2, 0x0A0B, 2);
        }
    }
    return record;
}

inline std::size_t ClusterBytes(const NtfsImagePlan& plan)
{
    return std::size_t{plan.BytesPerSector} * plan.SectorsPerCluster;
}

// Every byte of a data cluster holds its cluster number (low 8 bits), so the bitmap read back
// shows which clusters went where.
inline Bytes MakeNtfsImage(const NtfsImagePlan& plan)
{
    Bytes image(plan.ImageBytes, 0);
    const std::size_t clusterBytes = ClusterBytes(plan);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i / clusterBytes);
    std::fill(image.begin(), image.begin() + 512, 0);
    PutText(image, 3, "NTFS    ");
    PutLE(image, 11, plan.BytesPerSector, 2);
    PutLE(image, 13, plan.SectorsPerCluster, 1);
    PutLE(image, 0x28, image.size() / plan.BytesPerSector - 1, 8);
    PutLE(image, 0x30, plan.MftCluster, 8);
    const std::uint64_t recordOffset = (plan.MftCluster * plan.SectorsPerCluster + 12) * plan.BytesPerSector;
    if (recordOffset + 1024 <= image.size()) {
        const Bytes record = MakeRecord(plan);
        std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(recordOffset));
    }
    return image;
}

// What ClusterBitmap must hold after reading runs of the image made by MakeNtfsImage.
inline Bytes ExpectedBitmap(const NtfsImagePlan& plan, const std::vector<DataRun>& runs)
{
    Bytes bitmap;
    const std::size_t clusterBytes = ClusterBytes(plan);
    for (const DataRun& run : runs) {
        for (std::uint64_t cluster = run.StartCluster; cluster < std::uint64_t{run.StartCluster} + run.Length; ++cluster) {
            const bool inside = (cluster + 1) * clusterBytes <= plan.ImageBytes;
            bitmap.insert(bitmap.end(), clusterBytes, inside ? static_cast<std::uint8_t>(cluster) : 0);
        }
    }
    return bitmap;
}
