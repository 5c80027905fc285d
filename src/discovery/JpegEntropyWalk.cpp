#include "discovery/JpegEntropyWalk.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int Marker = 0xFF;
constexpr std::uint8_t Eoi = 0xD9;
constexpr std::uint8_t Sos = 0xDA;
constexpr std::uint8_t Dht = 0xC4;
constexpr std::uint8_t Dri = 0xDD;
constexpr std::uint8_t Dqt = 0xDB;
constexpr std::uint8_t Rst0 = 0xD0;

JpegWalkResult Result(JpegWalkEnd end, std::uint64_t position)
{
    return {end, position};
}

// A big-endian 16-bit field, or -1 past the bytes.
int Word(SplicedBytes& bytes, std::uint64_t at)
{
    const int high = bytes.At(at);
    const int low = bytes.At(at + 1);
    return high < 0 || low < 0 ? -1 : (high << 8) | low;
}

// The bits of the entropy-coded data, by libjpeg's reading rules: 0xFF 0x00 is a data byte
// 0xFF; 0xFF followed by anything else is a marker, which ends the data. The data bytes after
// the one in use are loaded ahead into a word, as far as the bytes at hand go (never past a
// marker, and never reading anything in), so that a code is decoded from a table of its first
// bits; where they do not reach, bits are read one at a time, exactly as without the word. The
// state it commits is the one reading bit by bit leaves, so a walk can be taken up again from it
// over other bytes.
class BitReader {
public:
    BitReader(SplicedBytes& bytes, JpegWalkState& state)
        : bytes_(bytes), state_(state), word_(state.Bits), count_(state.BitCount), end_(state.Position)
    {
    }

    // Puts where the reader stands into the state: the byte in use, its bits not yet used, and
    // the position after it.
    void Commit()
    {
        const int untouched = count_ / 8;
        state_.BitCount = count_ % 8;
        state_.Bits = static_cast<std::uint32_t>(word_ >> (8 * untouched)) & 0xFFu;
        const std::uint64_t steps = stuffed_ & ((std::uint64_t{1} << untouched) - 1u);
        state_.Position = end_ - static_cast<std::uint64_t>(untouched) - static_cast<std::uint64_t>(std::popcount(steps));
    }

    // The next bit, or -1 at a marker or past the bytes (outOfBytes then says which).
    int Bit()
    {
        if (count_ == 0) {
            const Load loaded = LoadByte(true);
            if (loaded != Load::Byte) {
                outOfBytes_ = loaded == Load::OutOfBytes;
                return -1;
            }
        }
        --count_;
        return static_cast<int>((word_ >> count_) & 1u);
    }

    // The next count (1..16) bits when they are at hand, not yet used.
    bool Peek(int count, std::uint32_t& value)
    {
        if (count_ < count)
            LoadAhead();
        if (count_ < count)
            return false;
        value = static_cast<std::uint32_t>(word_ >> (count_ - count)) & ((1u << count) - 1u);
        return true;
    }

    // Uses count bits that Peek gave.
    void Skip(int count) { count_ -= count; }

    // count raw bits as a number; false at a marker or past the bytes.
    bool Read(int count, std::int32_t& value)
    {
        std::uint32_t bits = 0;
        if (count == 0 || Peek(count, bits)) {
            Skip(count);
            value = static_cast<std::int32_t>(bits);
            return true;
        }
        value = 0;
        for (int i = 0; i < count; ++i) {
            const int bit = Bit();
            if (bit < 0)
                return false;
            value = value << 1 | bit;
        }
        return true;
    }

    bool OutOfBytes() const { return outOfBytes_; }

private:
    enum class Load { Byte, Marker, OutOfBytes, NotAtHand };

    // Loads the data byte at end_. Only a byte the walk needs now may be read in; one loaded
    // ahead must be at hand, so that looking ahead reads nothing the walk would not.
    Load LoadByte(bool needed)
    {
        const int byte = needed ? bytes_.At(end_) : bytes_.AtHand(end_);
        if (byte == SplicedBytes::NotAtHand)
            return Load::NotAtHand;
        if (byte < 0)
            return Load::OutOfBytes;
        std::uint64_t stuffed = 0;
        if (byte == Marker) {
            const int next = needed ? bytes_.At(end_ + 1) : bytes_.AtHand(end_ + 1);
            if (next == SplicedBytes::NotAtHand)
                return Load::NotAtHand;
            if (next < 0)
                return Load::OutOfBytes;
            if (next != 0)
                return Load::Marker;
            stuffed = 1;
        }
        word_ = word_ << 8 | static_cast<std::uint64_t>(byte);
        count_ += 8;
        stuffed_ = stuffed_ << 1 | stuffed;
        end_ += 1 + stuffed;
        return Load::Byte;
    }

    // Up to 56 bits: with at most 7 bits of the byte in use, the word holds that whole byte.
    void LoadAhead()
    {
        while (count_ <= 48 && LoadByte(false) == Load::Byte) {
        }
    }

    SplicedBytes& bytes_;
    JpegWalkState& state_;
    std::uint64_t word_;     // the byte in use and the bytes loaded after it, in its low bits
    int count_;              // bits of the word not yet used
    std::uint64_t stuffed_ = 0;   // per byte loaded, latest in bit 0: 1 when it took two bytes
    std::uint64_t end_;      // the position after the last byte loaded
    bool outOfBytes_ = false;
};

} // namespace

std::optional<JpegEntropyWalk> JpegEntropyWalk::Begin(SplicedBytes& bytes, JpegWalkState& state)
{
    if (bytes.At(0) != Marker || bytes.At(1) != 0xD8)
        return std::nullopt;
    JpegEntropyWalk walk;
    state = JpegWalkState{};
    state.Position = 2;
    bool scan = false;
    walk.ToNextScan(bytes, state, scan);
    if (!scan)
        return std::nullopt;
    return walk;
}

bool JpegEntropyWalk::ReadTables(SplicedBytes& bytes, std::uint64_t at, std::uint64_t length)
{
    const std::uint64_t end = at + length;
    while (at < end) {
        const int classAndId = bytes.At(at);
        if (classAndId < 0 || (classAndId >> 4) > 1 || (classAndId & 15) > 3)
            return false;
        Table& table = tables_[static_cast<std::size_t>((classAndId >> 4) * 4 + (classAndId & 15))];
        table = Table{};
        std::array<int, 17> counts{};
        int total = 0;
        for (int length = 1; length <= 16; ++length) {
            counts[static_cast<std::size_t>(length)] = bytes.At(at + static_cast<std::uint64_t>(length));
            if (counts[static_cast<std::size_t>(length)] < 0)
                return false;
            total += counts[static_cast<std::size_t>(length)];
        }
        if (total > 256 || at + 17 + static_cast<std::uint64_t>(total) > end)
            return false;
        for (int i = 0; i < total; ++i) {
            const int value = bytes.At(at + 17 + static_cast<std::uint64_t>(i));
            if (value < 0)
                return false;
            table.Values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        }
        // Canonical codes, as the standard assigns them.
        std::int32_t code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            const int count = counts[static_cast<std::size_t>(length)];
            table.ValueOffset[static_cast<std::size_t>(length)] = index - code;
            code += count;
            index += count;
            table.MaxCode[static_cast<std::size_t>(length)] = count > 0 ? code - 1 : -1;
            if (code > (1 << length))
                return false;   // more codes than the length can hold
            code <<= 1;
        }
        // The code at the start of each FastBits bits, found as reading them one at a time does.
        for (std::uint32_t bits = 0; bits < table.Fast.size(); ++bits) {
            for (int length = 1; length <= FastBits; ++length) {
                const std::int32_t prefix = static_cast<std::int32_t>(bits >> (FastBits - length));
                if (prefix <= table.MaxCode[static_cast<std::size_t>(length)]) {
                    const int value = table.ValueOffset[static_cast<std::size_t>(length)] + prefix;
                    if (value >= 0 && value <= 255)
                        table.Fast[bits] = static_cast<std::uint16_t>(length << 8 | table.Values[static_cast<std::size_t>(value)]);
                    break;
                }
            }
        }
        table.Defined = true;
        at += 17 + static_cast<std::uint64_t>(total);
    }
    return true;
}

bool JpegEntropyWalk::ReadQuantizers(SplicedBytes& bytes, std::uint64_t at, std::uint64_t length)
{
    const std::uint64_t end = at + length;
    while (at < end) {
        const int precisionAndId = bytes.At(at);
        if (precisionAndId < 0 || (precisionAndId >> 4) > 1 || (precisionAndId & 15) > 3)
            return false;
        const bool wide = (precisionAndId >> 4) == 1;
        const std::uint64_t size = 1 + (wide ? 128 : 64);
        if (at + size > end)
            return false;
        const int dc = wide ? Word(bytes, at + 1) : bytes.At(at + 1);
        if (dc < 0)
            return false;
        dcQuantizers_[static_cast<std::size_t>(precisionAndId & 15)] = static_cast<std::uint16_t>(dc);
        at += size;
    }
    return true;
}

bool JpegEntropyWalk::ReadScanHeader(SplicedBytes& bytes, std::uint64_t at, std::uint64_t length,
                                     JpegWalkState& state) const
{
    const int count = bytes.At(at);
    if (count < 1 || count > componentCount_ || length != 4 + 2 * static_cast<std::uint64_t>(count))
        return false;
    state.Components = count;
    state.BlocksPerMcu = 0;
    std::uint64_t blocks = 0;
    for (int i = 0; i < count; ++i) {
        const int id = bytes.At(at + 1 + 2 * static_cast<std::uint64_t>(i));
        const int selectors = bytes.At(at + 2 + 2 * static_cast<std::uint64_t>(i));
        if (id < 0 || selectors < 0 || (selectors >> 4) > 3 || (selectors & 15) > 3)
            return false;
        int found = -1;
        for (int c = 0; c < componentCount_; ++c)
            if (components_[static_cast<std::size_t>(c)].Id == id)
                found = c;
        if (found < 0)
            return false;
        const Component& component = components_[static_cast<std::size_t>(found)];
        const int dc = selectors >> 4;
        const int ac = selectors & 15;
        if (!tables_[static_cast<std::size_t>(dc)].Defined || !tables_[static_cast<std::size_t>(4 + ac)].Defined)
            return false;
        // One component alone is walked block by block; several in units of their sampling.
        const int unitBlocks = count == 1 ? 1 : component.H * component.V;
        if (state.BlocksPerMcu + unitBlocks > static_cast<int>(state.BlockTables.size()))
            return false;
        for (int b = 0; b < unitBlocks; ++b) {
            state.BlockComponents[static_cast<std::size_t>(state.BlocksPerMcu)] = static_cast<std::uint8_t>(i);
            state.BlockTables[static_cast<std::size_t>(state.BlocksPerMcu++)] = static_cast<std::uint8_t>(dc << 4 | ac);
        }
        state.DcScale[static_cast<std::size_t>(i)] = dcQuantizers_[static_cast<std::size_t>(component.Quant)];
        if (count == 1) {
            const std::uint64_t w = (std::uint64_t{width_} * static_cast<unsigned>(component.H) + static_cast<unsigned>(maxH_) - 1) / static_cast<unsigned>(maxH_);
            const std::uint64_t h = (std::uint64_t{height_} * static_cast<unsigned>(component.V) + static_cast<unsigned>(maxV_) - 1) / static_cast<unsigned>(maxV_);
            blocks = ((w + 7) / 8) * ((h + 7) / 8);
            state.McusPerRow = static_cast<std::uint32_t>((w + 7) / 8);
        }
    }
    if (count > 1) {
        const std::uint64_t unitWidth = 8 * static_cast<std::uint64_t>(maxH_);
        const std::uint64_t unitHeight = 8 * static_cast<std::uint64_t>(maxV_);
        blocks = ((width_ + unitWidth - 1) / unitWidth) * ((height_ + unitHeight - 1) / unitHeight);
        state.McusPerRow = static_cast<std::uint32_t>((width_ + unitWidth - 1) / unitWidth);
    }
    // Baseline sequential only: the whole spectrum, no successive approximation.
    const int spectralStart = bytes.At(at + 1 + 2 * static_cast<std::uint64_t>(count));
    const int spectralEnd = bytes.At(at + 2 + 2 * static_cast<std::uint64_t>(count));
    if (spectralStart != 0 || spectralEnd != 63 || blocks == 0)
        return false;
    state.McuCount = blocks;
    state.Mcu = 0;
    ++state.Scan;
    state.Dc = {};
    state.NextRestart = 0;
    state.RestartInterval = restartInterval_;
    state.Bits = 0;
    state.BitCount = 0;
    return true;
}

JpegWalkResult JpegEntropyWalk::ToNextScan(SplicedBytes& bytes, JpegWalkState& state, bool& scan)
{
    scan = false;
    for (int markers = 0; markers < 65536; ++markers) {
        std::uint64_t at = state.Position;
        if (bytes.At(at) < 0)
            return Result(JpegWalkEnd::OutOfBytes, at);
        if (bytes.At(at) != Marker)
            return Result(JpegWalkEnd::Damage, at);   // bytes before a marker: libjpeg warns
        int code = Marker;
        while (code == Marker) {
            code = bytes.At(++at);
            if (code < 0)
                return Result(JpegWalkEnd::OutOfBytes, at);
        }
        ++at;   // past the code
        if (code == Eoi) {
            if (componentCount_ == 0)
                return Result(JpegWalkEnd::Damage, at);
            state.Position = at;
            return Result(JpegWalkEnd::Image, at);
        }
        if (code == 0 || (code >= Rst0 && code <= Rst0 + 7) || code == 0x01 || code == 0xD8)
            return Result(JpegWalkEnd::Damage, at);
        const int length = Word(bytes, at);
        if (length < 0)
            return Result(JpegWalkEnd::OutOfBytes, at);
        if (length < 2)
            return Result(JpegWalkEnd::Damage, at);
        const std::uint64_t body = at + 2;
        const std::uint64_t bodyLength = static_cast<std::uint64_t>(length) - 2;
        if (bytes.At(body + bodyLength - (bodyLength > 0 ? 1 : 0)) < 0)
            return Result(JpegWalkEnd::OutOfBytes, at);
        bool sound = true;
        if (code == 0xC0 || code == 0xC1) {
            if (componentCount_ != 0 || bytes.At(body) != 8) {
                sound = false;
            } else {
                height_ = static_cast<std::uint32_t>(Word(bytes, body + 1));
                width_ = static_cast<std::uint32_t>(Word(bytes, body + 3));
                const int count = bytes.At(body + 5);
                sound = count >= 1 && count <= 4 && bodyLength == 6 + 3 * static_cast<std::uint64_t>(count) && width_ > 0 &&
                        height_ > 0;
                for (int i = 0; sound && i < count; ++i) {
                    Component& component = components_[static_cast<std::size_t>(i)];
                    component.Id = static_cast<std::uint8_t>(bytes.At(body + 6 + 3 * static_cast<std::uint64_t>(i)));
                    const int sampling = bytes.At(body + 7 + 3 * static_cast<std::uint64_t>(i));
                    component.H = sampling >> 4;
                    component.V = sampling & 15;
                    component.Quant = bytes.At(body + 8 + 3 * static_cast<std::uint64_t>(i));
                    sound = component.H >= 1 && component.H <= 4 && component.V >= 1 && component.V <= 4 &&
                            component.Quant >= 0 && component.Quant <= 3;
                    maxH_ = std::max(maxH_, component.H);
                    maxV_ = std::max(maxV_, component.V);
                }
                componentCount_ = sound ? count : 0;
            }
        } else if (code >= 0xC2 && code <= 0xCF && code != Dht && code != 0xC8 && code != 0xCC) {
            sound = false;   // progressive, lossless, arithmetic: not followed
        } else if (code == Dht) {
            sound = ReadTables(bytes, body, bodyLength);
        } else if (code == Dqt) {
            sound = ReadQuantizers(bytes, body, bodyLength);
        } else if (code == Dri) {
            sound = bodyLength == 2;
            restartInterval_ = static_cast<std::uint32_t>(Word(bytes, body));
        } else if (code == Sos) {
            if (componentCount_ == 0 || !ReadScanHeader(bytes, body, bodyLength, state))
                return Result(JpegWalkEnd::Damage, at);
            state.Position = body + bodyLength;
            scan = true;
            return Result(JpegWalkEnd::Stopped, state.Position);
        }
        if (!sound)
            return Result(JpegWalkEnd::Damage, at);
        state.Position = body + bodyLength;
    }
    return Result(JpegWalkEnd::Damage, state.Position);
}

JpegWalkResult JpegEntropyWalk::Run(SplicedBytes& bytes, JpegWalkState& state, std::optional<std::uint64_t> stopAt,
                                    const std::function<bool(const JpegWalkState&)>& atMcu) const
{
    JpegEntropyWalk walk = *this;
    for (;;) {
        while (state.Mcu < state.McuCount) {
            if (stopAt && state.Position >= *stopAt)
                return Result(JpegWalkEnd::Stopped, state.Position);
            if (atMcu && !atMcu(state))
                return Result(JpegWalkEnd::Damage, state.Position);
            BitReader reader(bytes, state);
            const auto fail = [&](JpegWalkEnd end) {
                reader.Commit();
                return Result(end, state.Position);
            };
            for (int block = 0; block < state.BlocksPerMcu; ++block) {
                const std::uint8_t tables = state.BlockTables[static_cast<std::size_t>(block)];
                for (int k = 0; k < 64;) {
                    const Table& table = walk.tables_[static_cast<std::size_t>(k == 0 ? tables >> 4 : 4 + (tables & 15))];
                    // One Huffman code: most from the table of first bits, the rest bit by bit.
                    int symbol = 0;
                    std::uint32_t first = 0;
                    if (reader.Peek(FastBits, first) && table.Fast[first] != 0) {
                        reader.Skip(table.Fast[first] >> 8);
                        symbol = table.Fast[first] & 0xFF;
                    } else {
                        std::int32_t code = 0;
                        int length = 0;
                        for (;;) {
                            const int bit = reader.Bit();
                            if (bit < 0)
                                return fail(reader.OutOfBytes() ? JpegWalkEnd::OutOfBytes : JpegWalkEnd::Damage);
                            code = code << 1 | bit;
                            ++length;
                            if (code <= table.MaxCode[static_cast<std::size_t>(length)])
                                break;
                            if (length == 16)
                                return fail(JpegWalkEnd::Damage);
                        }
                        const int index = table.ValueOffset[static_cast<std::size_t>(length)] + code;
                        if (index < 0 || index > 255)
                            return fail(JpegWalkEnd::Damage);
                        symbol = table.Values[static_cast<std::size_t>(index)];
                    }
                    int size = 0;
                    const bool dc = k == 0;
                    if (dc) {
                        size = symbol;
                        if (size > 11)
                            return fail(JpegWalkEnd::Damage);
                        ++k;
                    } else {
                        const int run = symbol >> 4;
                        size = symbol & 15;
                        if (size == 0 && run != 15) {
                            k = 64;   // end of block
                        } else {
                            k += run + (size == 0 ? 1 : 0);
                            if (k > 64 || (size > 0 && k > 63) || size > 10)
                                return fail(JpegWalkEnd::Damage);
                            if (size > 0)
                                ++k;
                        }
                    }
                    std::int32_t value = 0;
                    if (!reader.Read(size, value))
                        return fail(reader.OutOfBytes() ? JpegWalkEnd::OutOfBytes : JpegWalkEnd::Damage);
                    if (dc && size > 0) {
                        // The difference from the last DC of the component, sign-extended.
                        if (value < (1 << (size - 1)))
                            value -= (1 << size) - 1;
                        // Bounded: a hostile scan of many blocks must not overflow it.
                        std::int32_t& last = state.Dc[state.BlockComponents[static_cast<std::size_t>(block)]];
                        last = std::clamp(last + value, -(1 << 16), 1 << 16);
                    }
                }
            }
            reader.Commit();
            ++state.Mcu;
            if (state.Mcu < state.McuCount && state.RestartInterval != 0 && state.Mcu % state.RestartInterval == 0) {
                // Restart: the bits left are padding; the marker must be the one due.
                state.BitCount = 0;
                std::uint64_t at = state.Position;
                if (bytes.At(at) < 0)
                    return Result(JpegWalkEnd::OutOfBytes, at);
                if (bytes.At(at) != Marker)
                    return Result(JpegWalkEnd::Damage, at);
                int code = Marker;
                while (code == Marker) {
                    code = bytes.At(++at);
                    if (code < 0)
                        return Result(JpegWalkEnd::OutOfBytes, at);
                }
                if (code != static_cast<int>(Rst0 + state.NextRestart))
                    return Result(JpegWalkEnd::Damage, at);
                state.Position = at + 1;
                state.NextRestart = (state.NextRestart + 1) % 8;
                state.Dc = {};
            }
        }
        // The scan's data ends at a byte boundary; a marker must follow at once.
        state.BitCount = 0;
        bool scan = false;
        const JpegWalkResult next = walk.ToNextScan(bytes, state, scan);
        if (!scan)
            return next;
    }
}
