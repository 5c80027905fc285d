// Damaged directories and file records, built byte by byte: the parsers skip what is damaged and
// keep what is sound, and the walkers stop at loops and at clusters outside the volume.
#include "volume/DeletedFiles.h"

#include "VolumeTestSupport.h"
#include "support/SyntheticNtfs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// ---- FAT directories ------------------------------------------------------------------------

using Entry = std::array<std::uint8_t, 32>;

// Each step rotates the 8-bit sum right by one bit, ((sum & 1) << 7) plus (sum >> 1), then adds
// the next byte of the 11-byte short name. Long-name pieces carry this value so the parser can tie
// them to their short entry.
std::uint8_t Checksum(const std::string& name11)
{
    std::uint8_t sum = 0;
    for (const char c : name11)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
    return sum;
}

// The name fills bytes 0 to 10 and the attribute sits at 11. The start cluster is split, with its
// high word at 0x14 and its low word at 0x1A; for example 0x40010 gives 0x04 at 0x14 and 0x10 at
// 0x1A. A deleted entry loses its first letter to 0xE5, which is why expected names begin with
// "_".
Entry ShortEntry(const std::string& name11, std::uint8_t attributes, std::uint32_t start, std::uint32_t size, bool deleted)
{
    Entry entry{};
    std::copy(name11.begin(), name11.end(), entry.begin());
    if (deleted)
        entry[0] = 0xE5;
    entry[11] = attributes;
    entry[0x14] = static_cast<std::uint8_t>(start >> 16);
    entry[0x15] = static_cast<std::uint8_t>(start >> 24);
    entry[0x1A] = static_cast<std::uint8_t>(start);
    entry[0x1B] = static_cast<std::uint8_t>(start >> 8);
    for (int i = 0; i < 4; ++i)
        entry[0x1C + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return entry;
}

// The long-name pieces of name (ASCII here), last piece first as they lie on disk. order 0 marks
// them deleted (0xE5); otherwise their numbers are written.
std::vector<Entry> LongEntries(const std::u16string& name, std::uint8_t checksum, bool deleted)
{
    // The name is followed by a 0 unit and padded with 0xFFFF to a multiple of 13. "kurz.jpg"
    // gives 8 + 1 units plus 4 padding units, so one piece; the 32-unit Ferien name gives 33 units
    // padded to 39, so three pieces.
    std::vector<std::uint16_t> units(name.begin(), name.end());
    units.push_back(0);
    while (units.size() % 13 != 0)
        units.push_back(0xFFFF);
    // Where the 13 two-byte units lie in a long entry: five from byte 1, six from byte 14, two
    // from byte 28. This leaves 11 for the 0x0F attribute and 13 for the checksum.
    static constexpr std::array<std::size_t, 13> offsets{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const std::size_t pieces = units.size() / 13;
    std::vector<Entry> entries;
    // Counts piece down from pieces-1 to 0, so the last piece comes first. For three pieces the
    // order bytes read 0x43, 0x02, 0x01, with 0x40 marking the last.
    for (std::size_t piece = pieces; piece-- > 0;) {
        Entry entry{};
        entry[0] = deleted ? 0xE5 : static_cast<std::uint8_t>((piece + 1) | (piece + 1 == pieces ? 0x40 : 0));
        entry[11] = 0x0F;
        entry[13] = checksum;
        for (std::size_t i = 0; i < 13; ++i) {
            entry[offsets[i]] = static_cast<std::uint8_t>(units[piece * 13 + i]);
            entry[offsets[i] + 1] = static_cast<std::uint8_t>(units[piece * 13 + i] >> 8);
        }
        entries.push_back(entry);
    }
    return entries;
}

Bytes Join(const std::vector<Entry>& entries)
{
    Bytes bytes;
    for (const Entry& entry : entries)
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    return bytes;
}

// The long-name pieces, then the deleted short entry with attribute 0x20. The pieces are deleted
// too unless deletedPieces is false.
std::vector<Entry> Named(const std::u16string& longName, const std::string& name11, std::uint32_t start,
                         std::uint32_t size, bool deletedPieces = true)
{
    std::vector<Entry> entries = LongEntries(longName, Checksum(name11), deletedPieces);
    entries.push_back(ShortEntry(name11, 0x20, start, size, true));
    return entries;
}

TEST(DirectoryEntries, LongNamesCountOnlyWhenTheyBelongToTheirShortEntry)
{
    const std::u16string longName = u"Ferien am Meer \u2013 Strand 2019.jpg";
    const std::string shortName = "FERIEN~1JPG";
    struct Case {
        const char* What;
        std::vector<Entry> Entries;
        std::string Name;
    };
    // Swapping the order bytes of the first two numbered pieces turns 0x43, 0x02 into 0x02, 0x43,
    // so the chain no longer runs last piece first.
    std::vector<Entry> brokenOrder = Named(longName, shortName, 7, 100, false);
    std::swap(brokenOrder[0][0], brokenOrder[1][0]);
    // The pieces carry the checksum of STRAND~1JPG, while the short entry that follows is
    // FERIEN~1JPG.
    std::vector<Entry> otherChecksum = LongEntries(longName, Checksum("STRAND~1JPG"), true);
    otherChecksum.push_back(ShortEntry(shortName, 0x20, 7, 100, true));
    std::vector<Entry> wrongPadding = Named(u"kurz.jpg", "KURZ    JPG", 7, 100);
    wrongPadding[0][30] = 0x41;   // a unit after the end that is not 0xFFFF
    // Where a long name is refused, the expected name is the short one: "_" for the lost first
    // letter, spaces trimmed, and a dot before the extension. In the "checksum fits, first letter
    // does not" case the checksum matches and the long name is still expected to be refused.
    const std::vector<Case> cases = {
        {"deleted pieces", Named(longName, shortName, 7, 100), "Ferien am Meer \xE2\x80\x93 Strand 2019.jpg"},
        {"numbered pieces", Named(longName, shortName, 7, 100, false), "Ferien am Meer \xE2\x80\x93 Strand 2019.jpg"},
        {"code-page first letter", Named(u"\u00DCberraschung.png", "\x9A" "BERRA~1PNG", 7, 100), "\xC3\x9C" "berraschung.png"},
        {"no long name", {ShortEntry("PLAIN   BIN", 0x20, 7, 100, true)}, "_LAIN.BIN"},
        {"checksum of another short name", otherChecksum, "_ERIEN~1.JPG"},
        {"checksum fits, first letter does not", Named(u"Xylophon.jpg", "FERIEN~1JPG", 7, 100), "_ERIEN~1.JPG"},
        {"pieces out of order", brokenOrder, "_ERIEN~1.JPG"},
        {"padding after the end", wrongPadding, "_URZ.JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // true asks for FAT32 parsing, where the high word of the start cluster counts.
        const DirectoryListing listing = ParseDirectoryEntries(Join(c.Entries), true);
        ASSERT_EQ(listing.Deleted.size(), 1u);
        EXPECT_EQ(listing.Deleted[0].Name, c.Name);
        EXPECT_EQ(listing.Deleted[0].StartCluster, 7u);
        EXPECT_EQ(listing.Deleted[0].Size, 100u);
    }
}

TEST(DirectoryEntries, StartClusterHighWordOnlyOnFat32AndNothingAfterTheEnd)
{
    // "." and ".." are not listed, and the deleted volume label (0x08) is not counted as a file.
    // The empty entry ends the listing, so LATER is never seen; that leaves OLDDIR and PHOTO as
    // the two deleted entries.
    std::vector<Entry> entries = {
        ShortEntry(".          ", 0x10, 0x30005, 0, false),
        ShortEntry("..         ", 0x10, 0, 0, false),
        ShortEntry("SUB        ", 0x10, 0x20009, 0, false),
        ShortEntry("LABEL      ", 0x08, 0, 0, true),
        ShortEntry("OLDDIR     ", 0x10, 0x1000B, 0, true),
        ShortEntry("PHOTO   JPG", 0x20, 0x40010, 5000, true),
        Entry{},   // never used: what follows is not looked at
        ShortEntry("LATER   JPG", 0x20, 12, 5000, true),
    };
    const DirectoryListing fat32 = ParseDirectoryEntries(Join(entries), true);
    // SUB's start 0x20009 keeps its high word 2 here. On FAT16 only the low word 9 remains, and
    // PHOTO's 0x40010 drops to 0x10.
    EXPECT_EQ(fat32.Subdirectories, std::vector<std::uint32_t>{0x20009});
    ASSERT_EQ(fat32.Deleted.size(), 2u);
    EXPECT_TRUE(fat32.Deleted[0].IsDirectory);
    EXPECT_EQ(fat32.Deleted[0].StartCluster, 0x1000Bu);
    EXPECT_EQ(fat32.Deleted[1].Name, "_HOTO.JPG");
    EXPECT_EQ(fat32.Deleted[1].StartCluster, 0x40010u);

    const DirectoryListing fat16 = ParseDirectoryEntries(Join(entries), false);
    EXPECT_EQ(fat16.Subdirectories, std::vector<std::uint32_t>{9});
    ASSERT_EQ(fat16.Deleted.size(), 2u);
    EXPECT_EQ(fat16.Deleted[1].StartCluster, 0x10u);
    // A run of entries opening with "." passes the check; the same entries with SUB before "." do
    // not.
    EXPECT_TRUE(LooksLikeDirectoryStart(Join(entries)));
    EXPECT_FALSE(LooksLikeDirectoryStart(Join({entries[2], entries[0]})));
}

// A FAT16 volume of 512-byte clusters: boot sector, one FAT sector, one root sector, clusters
// 2 to 62 from sector 3.
class SmallFat16 : public testing::Test {
protected:
    // 64 sectors of 512 bytes.
    Bytes image = Bytes(64 * 512, 0);

    void SetUp() override
    {
        // 512 bytes per sector, 1 sector per cluster, 1 reserved, 1 FAT, 16 root entries and 1 FAT
        // sector. That puts the FAT at sector 1 and the one-sector root at sector 2; data starts
        // at sector 3, so 61 clusters numbered 2 to 62.
        const Bytes boot = MakeFatBoot({512, 1, 1, 1, 16, 1, 0, "FAT16   "});
        std::copy(boot.begin(), boot.end(), image.begin());
        PutLE(image, 0x13, 64, 2);                              // total sectors
        PutLE(image, 510, 0xAA55, 2);
        // FAT entries 0 and 1 hold the reserved values, not clusters.
        SetFat(0, 0xFFF8);
        SetFat(1, 0xFFFF);
    }
    // The FAT starts at byte 512, two bytes per cluster.
    void SetFat(std::uint32_t cluster, std::uint16_t value) { PutLE(image, 512 + 2 * cluster, value, 2); }
    void PutEntries(std::size_t sector, const std::vector<Entry>& entries)
    {
        const Bytes bytes = Join(entries);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(sector * 512));
    }
    static std::size_t ClusterSector(std::uint32_t cluster) { return 3 + cluster - 2; }

    std::vector<DeletedFile> List()
    {
        TestVolume volume = UseVolume(WriteImage("small_fat16.img", image));
        EXPECT_EQ(volume.Kind(), 16);
        EXPECT_TRUE(volume.LoadFat());
        return ListDeletedFatFiles(volume.Open());
    }
};

TEST_F(SmallFat16, LoopsAndClustersOutsideTheVolumeAreSkipped)
{
    // The root is sector 2. Of the deleted root files only GOOD is expected back. FAR starts past
    // cluster 62, LONG needs clusters 60 to 64, LOW starts at cluster 1, EMPTY has size 0, and
    // KEEP is live.
    PutEntries(2, {
        ShortEntry("KEEP    BIN", 0x20, 2, 100, false),
        ShortEntry("FAR     BIN", 0x20, 500, 100, true),         // start past the volume
        ShortEntry("LONG    BIN", 0x20, 60, 5 * 512, true),      // runs off the end
        ShortEntry("LOW     BIN", 0x20, 1, 100, true),           // below the data region
        ShortEntry("EMPTY   BIN", 0x20, 8, 0, true),             // nothing recorded
        ShortEntry("GOOD    BIN", 0x20, 5, 600, true),
        ShortEntry("LOOP       ", 0x10, 3, 0, false),
    });
    // KEEP's chain ends at its first cluster.
    SetFat(2, 0xFFFF);
    // LOOP's chain runs 3 -> 4 -> 3; it also names itself as a subdirectory.
    SetFat(3, 4);
    SetFat(4, 3);
    std::vector<Entry> loop = {
        ShortEntry(".          ", 0x10, 3, 0, false),
        ShortEntry("..         ", 0x10, 0, 0, false),
        ShortEntry("SELF       ", 0x10, 3, 0, false),
        ShortEntry("IN      JPG", 0x20, 20, 10, true),
        ShortEntry("GONE       ", 0x10, 30, 0, true),            // a deleted folder, but its cluster is no folder
        ShortEntry("X          ", 0x10, 40, 0, false),            // a live folder whose cluster is no folder
    };
    // 16 entries of 32 bytes fill the 512-byte cluster, so no empty entry ends the listing before
    // cluster 4 is read.
    while (loop.size() < 16)
        loop.push_back(ShortEntry("PAD     BIN", 0x20, 0, 0, true));   // fills the cluster: the next one is read
    PutEntries(ClusterSector(3), loop);
    PutEntries(ClusterSector(4), {ShortEntry("LOOP2   JPG", 0x20, 21, 10, true)});

    std::vector<std::string> names;
    for (const DeletedFile& file : List())
        names.push_back(file.Name);
    std::sort(names.begin(), names.end());
    // IN and LOOP2 are found inside LOOP despite its 3 -> 4 -> 3 chain and its SELF entry. GONE's
    // and X's clusters, which hold only zero bytes, yield nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"_N.JPG", "_OOD.BIN", "_OOP2.JPG"}));
}

// ---- NTFS file records ----------------------------------------------------------------------

Bytes FileNameAttribute(const std::u16string& name, std::uint8_t nameSpace)
{
    // The value holds 0x42 fixed bytes plus the UTF-16 name, after a 0x18-byte resident header,
    // and the whole is rounded up to 8. For "Straße.jpg": 0x42 + 20 = 86 bytes, 0x18 + 86 = 110,
    // rounded to 112.
    const std::size_t valueBytes = 0x42 + 2 * name.size();
    Bytes attribute((0x18 + valueBytes + 7) / 8 * 8, 0);
    PutLE(attribute, 0, 0x30, 4);
    PutLE(attribute, 4, attribute.size(), 4);
    PutLE(attribute, 0x10, valueBytes, 4);
    PutLE(attribute, 0x14, 0x18, 2);
    PutLE(attribute, 0x18 + 0x40, name.size(), 1);
    PutLE(attribute, 0x18 + 0x41, nameSpace, 1);
    for (std::size_t i = 0; i < name.size(); ++i)
        PutLE(attribute, 0x18 + 0x42 + 2 * i, name[i], 2);
    return attribute;
}

Bytes NonResidentData(const Bytes& runList, std::uint64_t clusters, std::uint64_t size)
{
    Bytes attribute = DataAttribute(runList);
    // In the non-resident header: last VCN at 0x18, allocated bytes at 0x28 (counted here for
    // 4096-byte clusters), then real and initialized size at 0x30 and 0x38.
    PutLE(attribute, 0x18, clusters - 1, 8);   // last VCN
    PutLE(attribute, 0x28, clusters * 4096, 8);
    PutLE(attribute, 0x30, size, 8);
    PutLE(attribute, 0x38, size, 8);
    return attribute;
}

// A 1024-byte record, not in use, with its update sequence applied as a disk holds it.
Bytes MakeRecord(const std::vector<Bytes>& attributes, std::uint16_t flags = 0)
{
    // The update sequence sits at 0x30 with 3 entries (the check value plus one per 512-byte
    // block), and the first attribute at 0x38. flags 0 leaves the record not in use.
    Bytes record(1024, 0);
    PutText(record, 0, "FILE");
    PutLE(record, 4, 0x30, 2);
    PutLE(record, 6, 3, 2);
    PutLE(record, 0x14, 0x38, 2);
    PutLE(record, 0x16, flags, 2);
    std::size_t at = 0x38;
    for (const Bytes& attribute : attributes) {
        std::copy(attribute.begin(), attribute.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
        at += attribute.size();
    }
    // 0xFFFFFFFF marks the end of the attributes; the used size counts it and 4 more bytes.
    PutLE(record, at, 0xFFFFFFFF, 4);
    PutLE(record, 0x18, at + 8, 4);
    PutLE(record, 0x1C, 1024, 4);
    const std::uint16_t usn = 0x0007;
    PutLE(record, 0x30, usn, 2);
    // The last two bytes of each block move into the update sequence array and the check value
    // takes their place. For block 1, bytes 510 and 511 go to 0x32 and 0x33; a reader must find
    // 0x0007 there and put the bytes back.
    for (std::size_t block = 1; block <= 2; ++block) {
        record[0x30 + 2 * block] = record[512 * block - 2];
        record[0x30 + 2 * block + 1] = record[512 * block - 1];
        PutLE(record, 512 * block - 2, usn, 2);
    }
    return record;
}

TEST(MftRecords, DamagedRecordsAreSkippedAndSoundOnesRead)
{
    const Bytes name = FileNameAttribute(u"Stra\u00DFe.jpg", 1);
    const Bytes dosName = FileNameAttribute(u"STRASS~1.JPG", 2);
    // Two runs of 3 and 2 clusters, 5 in all as NonResidentData is told. The second run's offset
    // is relative to the first, so 100 then -50 gives cluster 50.
    Bytes runs = MakeRun(3, 1, 100, 2);
    const Bytes second = MakeRun(2, 1, -50, 1);
    runs.insert(runs.end(), second.begin(), second.end());
    const Bytes data = NonResidentData(runs, 5, 5 * 4096 - 10);

    // The DOS name comes first, yet the Win32 name is the one expected, given as UTF-8 (ß is C3
    // 9F).
    const auto sound = ParseMftRecord(MakeRecord({dosName, name, data}));
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->InUse);
    EXPECT_EQ(sound->Name, "Stra\xC3\x9F" "e.jpg");
    ASSERT_TRUE(sound->HasData);
    EXPECT_EQ(sound->Size, 5u * 4096 - 10);
    ASSERT_EQ(sound->Runs.size(), 2u);
    EXPECT_EQ(sound->Runs[1].FirstCluster, 50u);

    Bytes torn = MakeRecord({name, data});
    // Bytes 1022 and 1023 hold the check value; flipping a bit makes the second block read as
    // torn.
    torn[1022] ^= 1;                                               // the second block's check value
    Bytes zeroLength = MakeRecord({name, data});
    // The data attribute starts right after the name attribute, and its length field is 4 bytes
    // in.
    PutLE(zeroLength, 0x38 + name.size() + 4, 0, 4);
    Bytes pastRecord = MakeRecord({name, data});
    PutLE(pastRecord, 0x38 + name.size() + 4, 0x10000, 4);
    Bytes valuePast = MakeRecord({name, data});
    // The value offset of 0x3F0 points past the 112-byte $FILE_NAME attribute. Its length still
    // leads to the data, so the name is lost and the data kept.
    PutLE(valuePast, 0x38 + 0x14, 0x3F0, 2);                        // $FILE_NAME's value offset
    Bytes firstPast = MakeRecord({name, data});
    // The first attribute at 0x400 starts at the very end of the 1024-byte record.
    PutLE(firstPast, 0x14, 0x400, 2);
    // Header 0x22 wants two length bytes and two offset bytes, but only one byte follows.
    Bytes runsOff = MakeRecord({name, NonResidentData(Bytes{0x22, 3}, 5, 100)});   // a run cut short
    // Header 0x01 has no offset bytes, so its 2 clusters form a hole; 0x11 then adds 3 clusters at
    // 9, giving 5 clusters in all.
    Bytes sparse = MakeRecord({name, NonResidentData(Bytes{0x01, 2, 0x11, 3, 9}, 5, 100)});
    // No end marker: attributes fill the record to its end.
    Bytes endless = MakeRecord({name, data});
    PutLE(endless, 0x18, 1024, 4);
    for (std::size_t at = 0x38 + name.size() + data.size(); at + 0x18 <= 1024 - 8; at += 0x18) {
        PutLE(endless, at, 0x40, 4);
        PutLE(endless, at + 4, 0x18, 4);
    }
    // The filler headers can land on bytes 510 and 1022; writing the check value there again keeps
    // the record from reading as torn.
    PutLE(endless, 510, 0x0007, 2);
    PutLE(endless, 1022, 0x0007, 2);

    EXPECT_FALSE(ParseMftRecord(torn)) << "torn record";
    EXPECT_FALSE(ParseMftRecord(firstPast)) << "first attribute past the record";
    const Bytes whole = MakeRecord({name, data});
    // The first 1000 bytes of a 1024-byte record.
    EXPECT_FALSE(ParseMftRecord(std::span(whole).first(1000))) << "cut record";
    struct Case {
        const char* What;
        Bytes Record;
        bool Named;
        bool HasData;
    };
    for (const Case& c : std::vector<Case>{
             {"attribute length 0", zeroLength, true, false},
             {"attribute past the record", pastRecord, true, false},
             {"value offset past its attribute", valuePast, false, true},
             {"run list off its attribute", runsOff, true, false},
             {"no end marker", endless, true, true},
         }) {
        SCOPED_TRACE(c.What);
        const auto parsed = ParseMftRecord(c.Record);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(!parsed->Name.empty(), c.Named);
        EXPECT_EQ(parsed->HasData, c.HasData);
    }
    const auto withHole = ParseMftRecord(sparse);
    ASSERT_TRUE(withHole && withHole->HasData);
    EXPECT_TRUE(withHole->Sparse);
    EXPECT_EQ(withHole->Clusters, 5u);
}

TEST(MappingPairs, DamagedListsAreRefused)
{
    // The second argument caps a run's length, as the case with a 101-cluster run shows. Each
    // header byte gives the width of the length in its low nibble and the width of the offset in
    // its high nibble.
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x11, 5}, 100)) << "cut short";
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x11, 5, 10}, 100)) << "no end mark";
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x10, 10, 0}, 100)) << "no length";
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x11, 0, 10, 0}, 100)) << "length 0";
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x19, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 100)) << "offset of 9 bytes";
    // 0xF0 is -16 as a signed offset, which would start before cluster 0.
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x11, 5, 0xF0, 0}, 100)) << "below cluster 0";
    EXPECT_FALSE(DecodeMappingPairs(Bytes{0x11, 101, 10, 0}, 100)) << "longer than allowed";
    // Each run moves by the largest positive 64-bit offset, so the second start overflows.
    Bytes huge = MakeRun(1, 1, std::int64_t{0x7FFFFFFFFFFFFFFF}, 8);
    const Bytes again = MakeRun(1, 1, std::int64_t{0x7FFFFFFFFFFFFFFF}, 8);
    huge.insert(huge.end(), again.begin(), again.end());
    huge.push_back(0);
    EXPECT_FALSE(DecodeMappingPairs(huge, 100)) << "cluster overflow";
}

} // namespace
