// The Huffman-coded data of a sequential JPEG walked block by block without computing a pixel,
// so that the place where a picture's data stops making sense is found, and a walk can be taken
// up again from a block boundary over other bytes. Used to tell where a fragmented photo breaks
// and which clusters carry it on.
#pragma once

#include "discovery/SplicedBytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Where a walk stands at the start of a minimum coded unit: all it needs to go on from there.
// The DC values decoded on the way give a coarse picture (one value per block) that tells
// whether the data still shows the same scene: the codes alone often go on without a fault over
// another photo's data.
struct JpegWalkState {
    std::uint64_t Position = 0;     // next byte to read
    std::uint32_t Bits = 0;         // bits read ahead of Position, not yet used
    int BitCount = 0;
    std::uint64_t Mcu = 0;          // units done in this scan
    std::uint32_t NextRestart = 0;  // 0..7
    // The scan being walked.
    int Components = 0;
    std::array<std::uint8_t, 10> BlockTables{};   // per block of a unit: DC table << 4 | AC table
    int BlocksPerMcu = 0;
    std::uint64_t McuCount = 0;
    std::uint32_t RestartInterval = 0;
    std::uint32_t Scan = 0;                       // counts the scans walked, from 1
    std::uint32_t McusPerRow = 0;
    std::array<std::uint8_t, 10> BlockComponents{};   // per block of a unit: the scan component
    std::array<std::int32_t, 4> Dc{};             // per scan component: the last block's DC value
    std::array<std::uint16_t, 4> DcScale{};       // per scan component: its DC quantizer, 0 when unknown
};

enum class JpegWalkEnd {
    Image,       // EOI after the last scan: the picture's end
    Damage,      // a code, marker or count the data cannot hold
    OutOfBytes,  // the bytes ran out first
    Stopped,     // the position asked for was reached
};

struct JpegWalkResult {
    JpegWalkEnd End = JpegWalkEnd::Damage;
    std::uint64_t Position = 0;   // Image: just past EOI; else where the walk stood
};

class JpegEntropyWalk {
public:
    // Reads the markers from SOI to the first scan of bytes. nullopt for a picture this walk does
    // not follow (progressive, lossless, arithmetic-coded, more than 4 components, 12-bit) or
    // whose header is damaged.
    static std::optional<JpegEntropyWalk> Begin(SplicedBytes& bytes, JpegWalkState& state);

    // Walks on from state until the picture ends, its data breaks, the bytes run out, or (when
    // stopAt is given) the first unit starting at or past stopAt. atMcu sees the state at each
    // unit's start; when it returns false the walk ends there as at damage. Tables defined
    // between scans count for this walk only. Never reads outside what bytes holds.
    JpegWalkResult Run(SplicedBytes& bytes, JpegWalkState& state, std::optional<std::uint64_t> stopAt,
                       const std::function<bool(const JpegWalkState&)>& atMcu) const;

private:
    static constexpr int FastBits = 8;
    struct Table {
        std::array<std::int32_t, 17> MaxCode{};   // per length; -1: no code of that length
        std::array<std::int32_t, 17> ValueOffset{};
        std::array<std::uint8_t, 256> Values{};
        // Per first FastBits bits: the code's length << 8 | its value; 0 when the code is longer
        // or has no value.
        std::array<std::uint16_t, 1u << FastBits> Fast{};
        bool Defined = false;
    };
    struct Component {
        std::uint8_t Id = 0;
        int H = 1;
        int V = 1;
        int Quant = 0;
    };

    bool ReadTables(SplicedBytes& bytes, std::uint64_t at, std::uint64_t length);
    bool ReadScanHeader(SplicedBytes& bytes, std::uint64_t at, std::uint64_t length, JpegWalkState& state) const;
    // Reads markers from state.Position to the next scan (true) or EOI.
    JpegWalkResult ToNextScan(SplicedBytes& bytes, JpegWalkState& state, bool& scan);

    bool ReadQuantizers(SplicedBytes& bytes, std::uint64_t at, std::uint64_t length);

    std::array<Table, 8> tables_{};   // DC 0..3, AC 4..7
    std::array<std::uint16_t, 4> dcQuantizers_{};   // per table, 0 when not defined
    std::array<Component, 4> components_{};
    int componentCount_ = 0;
    int maxH_ = 1;
    int maxV_ = 1;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t restartInterval_ = 0;
};
