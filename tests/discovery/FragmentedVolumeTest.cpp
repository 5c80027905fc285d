// Thorough mode on FAT32 volumes whose deleted photos lie in fragments, laid out as two programs
// writing at once or a card filled around other files leave them (make_fragmented_volumes.py):
// they come back whole under their names; a photo whose second half is gone is never complete.
#include "discovery/FindGrade.h"
#include "discovery/ThoroughFinds.h"
#include "recovery/ThoroughRestore.h"
#include "support/Files.h"
#include "support/RecordingHost.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string& FragmentedVolumeFolder()
{
    // Built once per process through a static local, so both parameters share one script run; a
    // failing script is reported and the folder path is returned anyway.
    static const std::string folder = [] {
        const std::string out = (SharedWorkDir() / "fragmented_volumes").string();
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_fragmented_volumes.sh '" + out + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build the fragmented volumes: " << command;
        return out;
    }();
    return folder;
}

class FragmentedVolumes : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(FragmentedVolumes, FragmentedPhotosComeBackWholeUnderTheirNames)
{
    const std::string volume = GetParam();
    const std::string folder = FragmentedVolumeFolder();
    const std::optional<OpenVolume> open = PrepareImage(folder + "/" + volume + ".img");
    ASSERT_TRUE(open.has_value());
    // The walk that grades each picture itself on one volume, the grading threads on the other.
    const int jobs = volume == "fat32_c4k_frag" ? 1 : 2;
    {
        // finds lives for the whole block because byName holds raw pointers to its
        // ThoroughRecords.
        FoundImages finds("");
        RecordingHost host;
        RunThoroughFind(*open, host, finds, jobs);
        // Only thorough entries that carry an original name are indexed; a later entry with the
        // same name replaces the earlier one.
        std::map<std::string, const ThoroughRecord*> byName;
        for (ImageKind kind : AllImageKinds)
            if (const FoundList::Section* section = finds.List().Find(SectionName(kind)))
                for (const FoundEntry& entry : section->Entries)
                    if (entry.Thorough && !entry.Thorough->OriginalName.empty())
                        byName[entry.Thorough->OriginalName] = entry.Thorough.get();

        std::ifstream manifest(folder + "/" + volume + ".tsv");
        std::string line;
        int checked = 0;
        // Each manifest line is name, kind and state separated by tabs; kind is read but not
        // checked.
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            std::string name, kind, state;
            std::getline(fields, name, '\t');
            std::getline(fields, kind, '\t');
            std::getline(fields, state, '\t');
            SCOPED_TRACE(name + " (" + state + ")");
            const auto found = byName.find(name);
            // A live file must not be found at all, and an overwritten one, if found, must not be
            // Complete.
            if (state == "live") {
                EXPECT_EQ(found, byName.end());
                continue;
            }
            if (state == "overwritten") {
                EXPECT_TRUE(found == byName.end() || found->second->Grade != FindGrade::Complete);
                continue;
            }
            // Any other state must come back Complete, in more than one extent, with bytes equal
            // to the original file.
            ASSERT_NE(found, byName.end()) << "not found under its name";
            const ThoroughRecord& record = *found->second;
            EXPECT_EQ(record.Grade, FindGrade::Complete);
            EXPECT_GT(record.Extents.size(), 1u);
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(ReadThoroughFindBytes(*open, record, bytes));
            EXPECT_EQ(bytes, ReadFileBytes(folder + "/files/" + name));
            ++checked;
        }
        // Exactly four files per volume must pass the full check, so a manifest listing more or
        // fewer intact deleted photos fails.
        EXPECT_EQ(checked, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Fat32, FragmentedVolumes, testing::Values("fat32_c4k_frag", "fat32_c32k_frag"));
