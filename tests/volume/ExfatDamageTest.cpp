// exFAT structures no real tool writes, built byte by byte: boot sectors out of range, a short
// allocation bitmap, damaged entry sets and broken or looping chains are refused or cut short,
// and nothing is read outside the bytes given.
#include "volume/ExfatChain.h"
#include "volume/ExfatDirectory.h"
#include "volume/ExfatLayout.h"

#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// ---- boot sector ----------------------------------------------------------------------------

struct ExfatBootFields {
    // The defaults describe a sound 64 MiB volume: 512-byte sectors, 4 KiB clusters, one FAT at
    // sector 2048 for 128 sectors, and a heap at sector 4096 holding exactly (131072 - 4096) / 8 =
    // 15872 clusters. Each case below pushes a single field just past its bound.
    std::uint64_t VolumeLength = 131072;
    std::uint32_t FatOffset = 2048;
    std::uint32_t FatLength = 128;
    std::uint32_t HeapOffset = 4096;
    std::uint32_t ClusterCount = 15872;
    std::uint32_t RootCluster = 5;
    std::uint16_t VolumeFlags = 0;
    std::uint8_t SectorShift = 9;
    std::uint8_t ClusterShift = 3;
    std::uint8_t Fats = 1;
};

// Writes each field at its boot-sector offset and leaves every byte from 11 up to the volume
// length at 72 zero, which the case setting byte 11 shows the parser requires. 0x9076EB stores the
// jump bytes EB 76 90, and 0xAA55 is the signature at 510.
Bytes MakeExfatBoot(const ExfatBootFields& f)
{
    Bytes boot(512, 0);
    PutLE(boot, 0, 0x9076EB, 3);
    PutText(boot, 3, "EXFAT   ");
    PutLE(boot, 72, f.VolumeLength, 8);
    PutLE(boot, 80, f.FatOffset, 4);
    PutLE(boot, 84, f.FatLength, 4);
    PutLE(boot, 88, f.HeapOffset, 4);
    PutLE(boot, 92, f.ClusterCount, 4);
    PutLE(boot, 96, f.RootCluster, 4);
    PutLE(boot, 106, f.VolumeFlags, 2);
    boot[108] = f.SectorShift;
    boot[109] = f.ClusterShift;
    boot[110] = f.Fats;
    PutLE(boot, 510, 0xAA55, 2);
    return boot;
}

// Falls back to a default layout when the parse fails, so a test keeps running after the reported
// fault instead of reading an empty optional.
ExfatLayout ExfatLayoutOf(const ExfatBootFields& fields)
{
    const ExfatBootParse parse = ParseExfatBootSector(MakeExfatBoot(fields));
    EXPECT_EQ(parse.Fault, ExfatBootFault::None);
    return parse.Layout.value_or(ExfatLayout{});
}

TEST(ExfatBootSector, RefusesEachFieldOutOfRange)
{
    using Fields = std::function<void(ExfatBootFields&)>;
    using Sector = std::function<void(Bytes&)>;
    struct Case {
        const char* What;
        Fields SpoilField;
        Sector SpoilByte;
        ExfatBootFault Fault;
    };
    // Worked bounds against the defaults: 2048 + 2100 = 4148 and 2048 + 2 * 1100 = 4248 both run
    // past the heap at 4096. 124 sectors give 63488 bytes, short of (15872 + 2) * 4 = 63496. 15873
    // clusters exceed the 15872 the heap holds, and the last cluster is 15873, so 15874 is out.
    // 2^60 sectors of 512 bytes overflow 64 bits. Offset 12 lies inside the boot region, while 24
    // is accepted below.
    const Case cases[] = {
        {"sound", nullptr, nullptr, ExfatBootFault::None},
        {"sectors of 256 bytes", [](ExfatBootFields& f) { f.SectorShift = 8; }, nullptr, ExfatBootFault::SectorShift},
        {"sectors of 8 KiB", [](ExfatBootFields& f) { f.SectorShift = 13; }, nullptr, ExfatBootFault::SectorShift},
        {"clusters of 64 MiB", [](ExfatBootFields& f) { f.ClusterShift = 17; }, nullptr, ExfatBootFault::ClusterShift},
        {"no FAT", [](ExfatBootFields& f) { f.Fats = 0; }, nullptr, ExfatBootFault::FatCount},
        {"three FATs", [](ExfatBootFields& f) { f.Fats = 3; }, nullptr, ExfatBootFault::FatCount},
        {"volume too long to count in bytes", [](ExfatBootFields& f) { f.VolumeLength = std::uint64_t{1} << 60; }, nullptr, ExfatBootFault::VolumeLength},
        {"FAT over the boot region", [](ExfatBootFields& f) { f.FatOffset = 12; }, nullptr, ExfatBootFault::FatOutside},
        {"FAT into the heap", [](ExfatBootFields& f) { f.FatLength = 2100; }, nullptr, ExfatBootFault::FatOutside},
        {"two FATs into the heap", [](ExfatBootFields& f) { f.Fats = 2; f.FatLength = 1100; }, nullptr, ExfatBootFault::FatOutside},
        {"FAT too small for the clusters", [](ExfatBootFields& f) { f.FatLength = 124; }, nullptr, ExfatBootFault::FatOutside},
        {"heap past the volume end", [](ExfatBootFields& f) { f.HeapOffset = 140000; }, nullptr, ExfatBootFault::HeapOutside},
        {"more clusters than the heap holds", [](ExfatBootFields& f) { f.ClusterCount = 15873; }, nullptr, ExfatBootFault::ClusterCount},
        {"no clusters", [](ExfatBootFields& f) { f.ClusterCount = 0; }, nullptr, ExfatBootFault::ClusterCount},
        {"root in cluster 1", [](ExfatBootFields& f) { f.RootCluster = 1; }, nullptr, ExfatBootFault::RootCluster},
        {"root past the last cluster", [](ExfatBootFields& f) { f.RootCluster = 15874; }, nullptr, ExfatBootFault::RootCluster},
        {"FAT32 name", nullptr, [](Bytes& b) { PutText(b, 3, "MSDOS5.0"); }, ExfatBootFault::NotExfat},
        {"BIOS block not zero", nullptr, [](Bytes& b) { b[11] = 2; }, ExfatBootFault::NotExfat},
        {"no boot signature", nullptr, [](Bytes& b) { b[510] = 0; }, ExfatBootFault::NotExfat},
        {"short read", nullptr, [](Bytes& b) { b.resize(511); }, ExfatBootFault::TooShort},
    };
    // Every case starts from the sound defaults, so the spoiled field or byte is the only thing
    // wrong. Field changes go in before the sector is built, byte changes after.
    for (const Case& c : cases) {
        ExfatBootFields fields;
        if (c.SpoilField)
            c.SpoilField(fields);
        Bytes boot = MakeExfatBoot(fields);
        if (c.SpoilByte)
            c.SpoilByte(boot);
        const ExfatBootParse parse = ParseExfatBootSector(boot);
        EXPECT_EQ(parse.Fault, c.Fault) << c.What;
        // A layout comes back exactly when there is no fault, never alongside one.
        EXPECT_EQ(parse.Layout.has_value(), c.Fault == ExfatBootFault::None) << c.What;
    }
}

TEST(ExfatBootSector, ClusterOffsetsOfAHugeVolumeNeedAllSixtyFourBits)
{
    // 4 KiB sectors, 32 MiB clusters and the most clusters exFAT allows: 128 PiB of heap.
    ExfatBootFields f;
    // Shift 12 gives 4096-byte sectors, and cluster shift 13 gives 8192 sectors, or 32 MiB, per
    // cluster. 0xFFFFFFF5 clusters run from 2 to 0xFFFFFFF6.
    f.SectorShift = 12;
    f.ClusterShift = 13;
    f.ClusterCount = 0xFFFFFFF5;
    f.FatOffset = 24;
    // (0xFFFFFFF5 + 2) * 4 bytes divided by 4096 is 0x3FFFFF with a remainder, so adding one gives
    // 0x400000 sectors, enough for every FAT entry; the heap starts right after.
    f.FatLength = static_cast<std::uint32_t>((std::uint64_t{f.ClusterCount} + 2) * 4 / 4096 + 1);
    f.HeapOffset = f.FatOffset + f.FatLength;
    // The shift is done in 64 bits, and the volume ends exactly at the last cluster, so the heap
    // holds ClusterCount clusters and no more.
    f.VolumeLength = f.HeapOffset + (std::uint64_t{f.ClusterCount} << 13);
    f.RootCluster = 0xFFFFFFF6;   // the last cluster
    const ExfatLayout layout = ExfatLayoutOf(f);
    EXPECT_EQ(layout.BytesPerCluster(), 32u << 20);
    // The offset is the heap start plus (cluster - 2) clusters. 0xFFFFFFF4 times 2^25 is close to
    // 2^57, far past 32 bits, so a narrower product would wrap.
    EXPECT_EQ(ExfatClusterOffset(layout, 0xFFFFFFF6), std::uint64_t{f.HeapOffset} * 4096 + std::uint64_t{0xFFFFFFF4} * (32u << 20));
    EXPECT_EQ(ExfatClusterOffset(layout, 2), std::uint64_t{f.HeapOffset} * 4096);
    // One past the last cluster and cluster 1 both have no offset.
    EXPECT_FALSE(ExfatClusterOffset(layout, 0xFFFFFFF7).has_value());
    EXPECT_FALSE(ExfatClusterOffset(layout, 1).has_value());
    // Two reserved 4-byte entries come before the entry of cluster 2.
    EXPECT_EQ(ExfatFatBytesNeeded(layout), (std::uint64_t{0xFFFFFFF5} + 2) * 4);
}

TEST(ExfatBootSector, TheSecondFatIsReadWhenItIsTheActiveOne)
{
    ExfatBootFields f;
    f.Fats = 2;
    f.FatLength = 1000;
    // With flag bit 0 clear, the first FAT is read at its own offset. With the bit set, the second
    // FAT is read at 2048 + 1000 = 3048 sectors.
    EXPECT_EQ(ExfatActiveFatOffset(ExfatLayoutOf(f)), 2048u * 512);
    f.VolumeFlags = 1;
    EXPECT_EQ(ExfatActiveFatOffset(ExfatLayoutOf(f)), 3048u * 512);
}

// ---- allocation bitmap ------------------------------------------------------------------------

ExfatLayout SmallLayout(std::uint32_t clusters)
{
    // A count below what the heap holds still parses, so this gives clusters 2 to 101, with the
    // root at the first of them.
    ExfatBootFields f;
    f.ClusterCount = clusters;
    f.RootCluster = 2;
    return ExfatLayoutOf(f);
}

TEST(ExfatBitmap, ClustersPastAShortBitmapOrOutsideTheHeapAreNeverFree)
{
    const ExfatLayout layout = SmallLayout(100);
    // Bit n stands for cluster n + 2, so 0x05 marks clusters 2 and 4, and two bytes reach only
    // cluster 17.
    const Bytes bitmap{0x05, 0x00};   // 16 of 100 clusters: 2 and 4 in use
    // Clusters 3, 5 and 17 are free bits inside the bitmap. Clusters 18 to 101 lie in the heap but
    // past the bitmap, and 0, 1, 102 and UINT64_MAX lie outside the heap, so none of those counts
    // as free.
    const std::pair<std::uint64_t, bool> cases[] = {
        {0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, true},
        {17, true}, {18, false}, {101, false}, {102, false}, {UINT64_MAX, false},
    };
    for (const auto& [cluster, free] : cases)
        EXPECT_EQ(ExfatClusterFree(bitmap, layout, cluster), free) << cluster;
    // With no bitmap bytes at all, nothing is free.
    EXPECT_FALSE(ExfatClusterFree({}, layout, 3));
}

// Lays out a 32-byte directory entry with the type at 0, flags at 1, first cluster at 20 and data
// length at 24, the places bitmap and stream entries share.
Bytes RawEntry(std::uint8_t type, std::uint8_t flags, std::uint32_t cluster, std::uint64_t length)
{
    Bytes entry(32, 0);
    entry[0] = type;
    entry[1] = flags;
    PutLE(entry, 20, cluster, 4);
    PutLE(entry, 24, length, 8);
    return entry;
}

Bytes JoinEntries(const std::vector<Bytes>& entries)
{
    Bytes bytes;
    for (const Bytes& entry : entries)
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    return bytes;
}

TEST(ExfatBitmap, FindsTheBitmapOfTheActiveFatBeforeTheEndOfTheDirectory)
{
    const ExfatLayout layout = SmallLayout(100);
    // 0x83 is a volume label and 0x81 an allocation bitmap; flag bit 0 tells which FAT a bitmap
    // entry belongs to.
    const Bytes label = RawEntry(0x83, 0, 0, 0);
    const Bytes first = RawEntry(0x81, 0, 2, 13);
    const Bytes second = RawEntry(0x81, 1, 3, 13);
    const Bytes outside = RawEntry(0x81, 0, 102, 13);
    const Bytes end(32, 0);

    const auto found = FindAllocationBitmap(JoinEntries({label, first, second}), layout);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->FirstCluster, 2u);
    EXPECT_EQ(found->DataLength, 13u);
    // 100 clusters need 13 bitmap bytes, as 100 / 8 = 12.5 rounds up.
    EXPECT_EQ(ExfatBitmapBytesToRead(layout, *found), 13u);
    // A length claimed by the entry is cut to what the cluster count needs.
    EXPECT_EQ(ExfatBitmapBytesToRead(layout, ExfatBitmapEntry{2, 1u << 30}), 13u);   // no more than 100 bits

    ExfatBootFields twoFats;
    twoFats.Fats = 2;
    twoFats.FatLength = 1000;
    twoFats.VolumeFlags = 1;
    // Volume flag 1 makes the second FAT active, so the entry with flag 1 and cluster 3 wins over
    // the one listed first.
    EXPECT_EQ(FindAllocationBitmap(JoinEntries({first, second}), ExfatLayoutOf(twoFats))->FirstCluster, 3u);

    // An all-zero entry ends the directory, so the bitmap after it is never reached.
    EXPECT_FALSE(FindAllocationBitmap(JoinEntries({label, end, first}), layout).has_value());
    // Cluster 102 lies past the last cluster, 101, so the entry is refused.
    EXPECT_FALSE(FindAllocationBitmap(JoinEntries({outside}), layout).has_value());
    // 31 bytes hold no whole entry.
    EXPECT_FALSE(FindAllocationBitmap(Bytes(first.begin(), first.begin() + 31), layout).has_value());
}

// ---- entry sets ---------------------------------------------------------------------------------

struct EntrySetFields {
    std::u16string Name;
    std::uint32_t Cluster = 40;
    std::uint64_t Length = 5000;
    bool Deleted = true;
    bool NoFatChain = true;
    std::uint16_t Attributes = 0x20;
};

// A File entry set as a driver writes it (checksum over the live types); deleting clears InUse in
// every entry and leaves the checksum.
std::vector<Bytes> MakeEntrySet(const EntrySetFields& fields)
{
    std::vector<Bytes> set;
    // Each name entry holds 15 UTF-16 units, so the count rounds up: the 57 units of the long name
    // below need 4 name entries and a secondary count of 5.
    const std::size_t names = (fields.Name.size() + 14) / 15;
    Bytes file(32, 0);
    file[0] = 0x85;
    file[1] = static_cast<std::uint8_t>(1 + names);
    PutLE(file, 4, fields.Attributes, 2);
    set.push_back(file);
    // Flags 0x03 add bit 1, which the parser reports as NoFatChain, to bit 0; 0x01 leaves the
    // chain in the FAT.
    Bytes stream = RawEntry(0xC0, fields.NoFatChain ? 0x03 : 0x01, fields.Cluster, fields.Length);
    stream[3] = static_cast<std::uint8_t>(fields.Name.size());
    // Offset 8 gets the same length as offset 24, so both length fields agree.
    PutLE(stream, 8, fields.Length, 8);
    set.push_back(stream);
    for (std::size_t n = 0; n < names; ++n) {
        Bytes name(32, 0);
        name[0] = 0xC1;
        for (std::size_t i = 0; i < 15 && n * 15 + i < fields.Name.size(); ++i)
            PutLE(name, 2 + 2 * i, fields.Name[n * 15 + i], 2);
        set.push_back(name);
    }
    // Clearing bit 7 afterwards turns the types 0x85, 0xC0 and 0xC1 into 0x05, 0x40 and 0x41.
    PutLE(set[0], 2, ExfatEntrySetChecksum(JoinEntries(set)), 2);
    if (fields.Deleted)
        for (Bytes& entry : set)
            entry[0] &= 0x7F;
    return set;
}

std::vector<std::string> SetNames(const std::vector<ExfatFileEntry>& entries)
{
    std::vector<std::string> names;
    for (const ExfatFileEntry& entry : entries)
        names.push_back(entry.Name);
    return names;
}

TEST(ExfatEntrySets, ListsDeletedAndLiveSetsWithTheirFields)
{
    const std::u16string longName = u"Sommerurlaub an der Nordsee – Tag 3 – Strand am Abend.jpg";
    // Fields in order: name, first cluster 77, a length past 32 bits, deleted, and chain kept in
    // the FAT.
    std::vector<Bytes> entries = MakeEntrySet({longName, 77, 123456789012, true, false});
    // Attributes 0x10 mark a directory, and Deleted false leaves this set live.
    for (const Bytes& entry : MakeEntrySet({u"DCIM", 9, 4096, false, true, 0x10}))
        entries.push_back(entry);
    for (const Bytes& entry : MakeEntrySet({u"Welle \U0001F30A.png", 12, 10}))
        entries.push_back(entry);
    // 0xD800 is a high surrogate with no low one after it.
    for (const Bytes& entry : MakeEntrySet({std::u16string(u"kaputt") + char16_t(0xD800) + u".gif", 13, 10}))
        entries.push_back(entry);

    const ExfatDirectoryListing listing = ParseExfatDirectory(JoinEntries(entries));
    ASSERT_EQ(listing.Deleted.size(), 3u);
    const ExfatFileEntry& first = listing.Deleted[0];
    EXPECT_EQ(first.Name, "Sommerurlaub an der Nordsee – Tag 3 – Strand am Abend.jpg");
    EXPECT_EQ(first.FirstCluster, 77u);
    EXPECT_EQ(first.DataLength, 123456789012u);
    EXPECT_FALSE(first.NoFatChain);
    EXPECT_FALSE(first.IsDirectory);
    // The first set starts at entry 0 of the parsed bytes.
    EXPECT_EQ(first.EntryIndex, 0u);
    // The surrogate pair is joined into one four-byte UTF-8 sequence.
    EXPECT_EQ(listing.Deleted[1].Name, "Welle \xF0\x9F\x8C\x8A.png");
    EXPECT_EQ(listing.Deleted[2].Name, "kaputt\xEF\xBF\xBD.gif");   // an unpaired surrogate as U+FFFD
    ASSERT_EQ(listing.Live.size(), 1u);
    EXPECT_EQ(listing.Live[0].Name, "DCIM");
    EXPECT_TRUE(listing.Live[0].IsDirectory);
    EXPECT_TRUE(listing.Live[0].NoFatChain);
}

TEST(ExfatEntrySets, SkipsADamagedSetAndKeepsTheSoundOneAfterIt)
{
    struct Case {
        const char* What;
        std::function<void(std::vector<Bytes>&)> Spoil;
    };
    // Entry 0 is the File entry, entry 1 the stream and entry 2 the only name entry, since
    // damaged.jpg has 11 units. Each case breaks one rule, and the sound set after it must still
    // be listed. That holds even when 18 claimed secondaries would cover it, so a refused set does
    // not make the parser skip the count it claimed. A name length of 40 exceeds the 15 units one
    // name entry holds.
    const Case cases[] = {
        {"checksum off by one", [](std::vector<Bytes>& s) { s[0][2] ^= 1; }},
        {"a name byte changed", [](std::vector<Bytes>& s) { s[2][5] ^= 0x20; }},
        {"no secondary for a name", [](std::vector<Bytes>& s) { s[0][1] = 1; }},
        {"secondaries over the sound set", [](std::vector<Bytes>& s) { s[0][1] = 18; }},
        {"name longer than its entries", [](std::vector<Bytes>& s) { s[1][3] = 40; }},
        {"empty name", [](std::vector<Bytes>& s) { s[1][3] = 0; }},
        {"stream entry still in use", [](std::vector<Bytes>& s) { s[1][0] |= 0x80; }},
        {"name entry where the stream belongs", [](std::vector<Bytes>& s) { std::swap(s[1], s[2]); }},
        {"label entry among the names", [](std::vector<Bytes>& s) { s[2][0] = 0x03; }},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> entries = MakeEntrySet({u"damaged.jpg"});
        c.Spoil(entries);
        for (const Bytes& entry : MakeEntrySet({u"sound.png"}))
            entries.push_back(entry);
        EXPECT_EQ(SetNames(ParseExfatDirectory(JoinEntries(entries)).Deleted), std::vector<std::string>{"sound.png"}) << c.What;
    }
}

TEST(ExfatEntrySets, NeverReadsPastTheBytesOrTheEndOfTheDirectory)
{
    const Bytes whole = JoinEntries(MakeEntrySet({u"a rather long picture name.jpg"}));
    // Tries every length from empty to one byte short, so cuts land both mid-entry and between
    // entries.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // The set cut short sits at the very end of its own allocation, so a read past it trips ASan.
        const Bytes shorter(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_TRUE(ParseExfatDirectory(shorter).Deleted.empty()) << cut;
    }
    // A leading all-zero entry marks the end of the directory, so the whole set after it is
    // ignored.
    std::vector<Bytes> entries{Bytes(32, 0)};
    for (const Bytes& entry : MakeEntrySet({u"after the end.jpg"}))
        entries.push_back(entry);
    EXPECT_TRUE(ParseExfatDirectory(JoinEntries(entries)).Deleted.empty());
}

TEST(ExfatEntrySets, TakesAChecksumRewrittenOnDeletion)
{
    std::vector<Bytes> entries = MakeEntrySet({u"recomputed.jpg"});
    // Recomputes the sum over the deleted type values, so the parser must accept that sum as well
    // as the one taken before deletion.
    PutLE(entries[0], 2, ExfatEntrySetChecksum(JoinEntries(entries)), 2);
    EXPECT_EQ(SetNames(ParseExfatDirectory(JoinEntries(entries)).Deleted), std::vector<std::string>{"recomputed.jpg"});
}

// ---- chains -------------------------------------------------------------------------------------

class ExfatChains : public testing::Test {
protected:
    // The default boot fields give 4 KiB clusters. fat_ has an entry for every cluster from 0 to
    // 101, all zero until Link writes one.
    ExfatLayout layout_ = SmallLayout(100);   // 4 KiB clusters, 2 to 101
    Bytes fat_ = Bytes((100 + 2) * 4, 0);
    std::vector<std::uint64_t> inUse_;

    // Entry n sits at byte 4 * n, little-endian.
    void Link(std::uint32_t from, std::uint32_t to) { PutLE(fat_, from * 4, to, 4); }

    ExfatClusters Follow(std::uint32_t first, std::uint64_t clusters, bool noFatChain)
    {
        // A cluster counts as free unless a test has put it in inUse_.
        const ExfatClusterTest free = [this](std::uint64_t c) { return std::find(inUse_.begin(), inUse_.end(), c) == inUse_.end(); };
        // The length is 100 bytes short of whole clusters, so the last cluster is partly used and
        // the count still rounds up: 3 clusters give 12188 bytes, which need 3.
        return ExfatFileClusters(layout_, fat_, first, clusters * 4096 - 100, noFatChain, free);
    }

    static std::vector<std::pair<std::uint64_t, std::uint64_t>> Runs(const ExfatClusters& clusters)
    {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
        for (const FileExtent& extent : clusters.Extents)
            runs.emplace_back(extent.FirstCluster, extent.Clusters);
        return runs;
    }
    using RunList = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
};

TEST_F(ExfatChains, FollowsAChainOnlyWhileItIsSoundAndFree)
{
    Link(5, 6);
    Link(6, 9);
    Link(9, 0xFFFFFFFF);
    ExfatClusters whole = Follow(5, 3, false);
    EXPECT_TRUE(whole.Complete);
    // Clusters 5 and 6 are adjacent and merge into one run; 9 starts a second.
    EXPECT_EQ(Runs(whole), (RunList{{5, 2}, {9, 1}}));

    EXPECT_FALSE(Follow(5, 4, false).Complete);   // the end mark comes one cluster early
    EXPECT_EQ(Runs(Follow(5, 4, false)), (RunList{{5, 2}, {9, 1}}));

    inUse_ = {6};                                 // taken by another file since
    // Cluster 6 being in use cuts the chain right after 5.
    EXPECT_EQ(Runs(Follow(5, 3, false)), (RunList{{5, 1}}));
    EXPECT_FALSE(Follow(5, 3, false).Complete);
}

TEST_F(ExfatChains, StopsAtBrokenLinksAndLoops)
{
    struct Case {
        const char* What;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Links;
        RunList Runs;
    };
    // The case "loop back into the middle" visits 5, 6, 7 and 20, then stops when 20 leads back to
    // 6, giving runs {5,3} and {20,1}. 0xFFFFFFF7 is the bad-cluster mark, and 102 lies past the
    // last cluster, 101.
    const Case cases[] = {
        {"cleared link", {{5, 0}}, {{5, 1}}},
        {"link to cluster 1", {{5, 1}}, {{5, 1}}},
        {"bad-cluster mark", {{5, 6}, {6, 0xFFFFFFF7}}, {{5, 2}}},
        {"link past the heap", {{5, 102}}, {{5, 1}}},
        {"loop of two", {{5, 6}, {6, 5}}, {{5, 2}}},
        {"loop onto itself", {{5, 5}}, {{5, 1}}},
        {"loop back into the middle", {{5, 6}, {6, 7}, {7, 20}, {20, 6}}, {{5, 3}, {20, 1}}},
    };
    for (const Case& c : cases) {
        // Clears the FAT so that links from an earlier case do not leak in.
        std::fill(fat_.begin(), fat_.end(), 0);
        for (const auto& [from, to] : c.Links)
            Link(from, to);
        const ExfatClusters clusters = Follow(5, 50, false);
        EXPECT_FALSE(clusters.Complete) << c.What;
        EXPECT_EQ(Runs(clusters), c.Runs) << c.What;
        // Treats every cluster as free and allows 100 clusters, so only the broken link or the
        // loop can stop it short.
        const ExfatClusters toEnd = ExfatChainToEnd(layout_, fat_, 5, 100, [](std::uint64_t) { return true; });
        EXPECT_FALSE(toEnd.Complete) << c.What;
    }
}

TEST_F(ExfatChains, AChainInAShortFatEndsWhereTheFatDoes)
{
    Link(5, 6);
    Link(6, 7);
    // 28 bytes hold entries 0 to 6. Cluster 7 is still reached through the link of 6 and counted,
    // but its own successor cannot be read.
    fat_.resize(7 * 4);   // the entry of cluster 7 is missing
    const ExfatClusters clusters = Follow(5, 5, false);
    EXPECT_FALSE(clusters.Complete);
    EXPECT_EQ(Runs(clusters), (RunList{{5, 3}}));
}

TEST_F(ExfatChains, ARunWithoutChainEndsAtTheFirstClusterInUseOrPastTheHeap)
{
    // Without a chain, the clusters simply follow the first one in order.
    EXPECT_EQ(Runs(Follow(10, 3, true)), (RunList{{10, 3}}));
    EXPECT_TRUE(Follow(10, 3, true).Complete);
    inUse_ = {11};
    EXPECT_EQ(Runs(Follow(10, 3, true)), (RunList{{10, 1}}));
    EXPECT_FALSE(Follow(10, 3, true).Complete);
    // Starting at 100, only clusters 100 and 101 lie in the heap.
    EXPECT_EQ(Runs(Follow(100, 3, true)), (RunList{{100, 2}}));
    // Cluster 0 is not a heap cluster, so nothing is returned.
    EXPECT_TRUE(Runs(Follow(0, 3, true)).empty());
}

TEST_F(ExfatChains, LengthsOfNothingAndOfMoreThanTheVolume)
{
    const ExfatClusterTest any = [](std::uint64_t) { return true; };
    // A zero length needs no clusters and counts as complete.
    EXPECT_TRUE(ExfatFileClusters(layout_, fat_, 5, 0, false, any).Complete);
    EXPECT_TRUE(ExfatFileClusters(layout_, fat_, 5, 0, false, any).Extents.empty());
    // A length of UINT64_MAX needs more clusters than the volume has, so nothing is returned and
    // the result is incomplete.
    const ExfatClusters huge = ExfatFileClusters(layout_, fat_, 5, UINT64_MAX, true, any);
    EXPECT_FALSE(huge.Complete);
    EXPECT_TRUE(huge.Extents.empty());

    Link(2, 3);
    Link(3, 0xFFFFFFFF);
    EXPECT_TRUE(ExfatChainToEnd(layout_, fat_, 2, 100, any).Complete);
    // The chain 2, 3 takes two clusters, one more than the limit of 1.
    EXPECT_FALSE(ExfatChainToEnd(layout_, fat_, 2, 1, any).Complete);   // longer than allowed
}

} // namespace
