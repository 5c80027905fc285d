/*
 * Builds volumes for the tests. It writes byte images into the scratch folder, fills a 512-byte
 * FAT boot sector from a FatBoot, and opens an image the way Find prepares it. It also runs the
 * fixture script that makes the shared real volumes.
 */
#include "support/VolumeImages.h"

#include "support/Commands.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>


std::string WriteImage(const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path path = ScratchDir() / name;
    WriteFileBytes(path, bytes);
    return path.string();
}

Bytes MakeFatBoot(const FatBoot& boot)
{
    Bytes sector(512, 0);
    PutText(sector, 3, "QUILLORY");
    PutLE(sector, 11, boot.BytesPerSector, 2);
    PutLE(sector, 13, boot.SectorsPerCluster, 1);
    PutLE(sector, 14, boot.Reserved, 2);
    PutLE(sector, 16, boot.Fats, 1);
    PutLE(sector, 17, boot.RootEntries, 2);
    PutLE(sector, 22, boot.FatSectors16, 2);
    PutLE(sector, 36, boot.FatSectors32, 4);
    // With a FAT16 sector count the type text goes to offset 54; with none it goes to 82, where
    // FAT32 keeps it, so the defaults put "FAT16   " at 82.
    PutText(sector, boot.FatSectors16 != 0 ? 54 : 82, boot.TypeText);
    return sector;
}

std::optional<OpenVolume> PrepareImage(const std::string& path)
{
    return std::move(PrepareFind(VolumeSource::Open(path)).Volume);
}

std::filesystem::path RealVolumes()
{
    // The script locks its folder: the first process builds, the others wait and reuse.
    const std::filesystem::path dir = SharedWorkDir() / "volumes";
    const std::string script = std::string(QUILLORY_FIXTURE_DIR) + "/make_volumes.sh";
    // The 2>&1 folds the script's errors into Output, so a failed build shows them in the failure
    // message.
    const CommandResult made = RunCommand("bash '" + script + "' '" + dir.string() + "' 2>&1");
    EXPECT_EQ(made.ExitCode, 0) << made.Output;
    return dir;
}
