// Deleted files whose directory entry (FAT, exFAT) or file record (NTFS) survives: their original names,
// recorded sizes and where their data lay. Pure parsers for one directory and one MFT record, and
// walkers that run them over a whole open volume. Nothing here ever writes to the volume.
#pragma once

#include "volume/FatDirectory.h"
#include "volume/MftRecord.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One stretch of a file's data on its volume, in clusters (FAT: cluster numbers as the
// FAT counts them, first data cluster 2; NTFS: logical cluster numbers).
struct FileExtent {
    std::uint64_t FirstCluster = 0;
    std::uint64_t Clusters = 0;
};

// A deleted file whose entry or record survives.
struct DeletedFile {
    std::string Name;                        // UTF-8: the long / Win32 name; never empty
    std::uint64_t Size = 0;                  // bytes, as recorded
    std::vector<FileExtent> Extents;         // in file order; empty when the data is resident
    std::vector<std::uint8_t> ResidentData;  // NTFS resident $DATA (Size bytes), else empty
    // NTFS: the latest $STANDARD_INFORMATION / $FILE_NAME time and the record's sequence
    // number, which tell the newer of two records; 0 on FAT.
    std::uint64_t LatestTime = 0;
    std::uint16_t Sequence = 0;
};

// The most extents a listed file has: a record whose run list cuts its data into more pieces is
// taken for damaged and skipped.
inline constexpr std::size_t MaxFileExtents = 1024;

// Called with each deleted file in turn; false ends the walk.
using DeletedFileVisit = std::function<bool(DeletedFile&&)>;

// Deleted files of the directories reachable from the root of a FAT16/FAT32 volume whose layout
// LoadFatLayout loaded. One extent each: ceil(Size / cluster bytes) clusters from the
// start cluster (a deleted file's FAT chain is gone). Entries with start cluster < 2, past the
// volume, size 0, or damaged are skipped. Never throws.
std::vector<DeletedFile> ListDeletedFatFiles(const OpenVolume& volume);

// The same files, handed to visit one at a time as the directories are read, so that no more than
// one file's extents are held at once. Never throws (an exception of visit ends the walk).
void ForEachDeletedFatFile(const OpenVolume& volume, const DeletedFileVisit& visit);

// Files of MFT records not in use (in-use flag clear, fix-ups valid) of an NTFS volume whose
// layout LoadClusterBitmap loaded: the Win32 (or Win32&DOS, else POSIX) $FILE_NAME and the
// unnamed $DATA: non-resident run list (sparse runs make the file skipped) with its real size, or
// resident. Directories are skipped, and so is a record whose data lies in more than
// MaxFileExtents runs (damaged). Never throws.
std::vector<DeletedFile> ListDeletedNtfsFiles(const OpenVolume& volume);

// The same files, handed to visit one at a time as the MFT is read. A record whose data lies in
// more than MaxFileExtents runs is skipped as damaged. Never throws (an exception of visit ends
// the walk).
void ForEachDeletedNtfsFile(const OpenVolume& volume, const DeletedFileVisit& visit);

// Files of the exFAT File entry sets whose InUse bit is clear and whose set checksum holds, in the
// directories reachable from the root (deleted directories too, as far as their clusters are still
// free), of a volume whose layout LoadExfatLayout loaded: the full name, DataLength, and the run
// from the first cluster (NoFatChain) or the chain through the FAT in use. Listed only when every
// cluster the length needs is free in the allocation bitmap. Never throws.
std::vector<DeletedFile> ListDeletedExfatFiles(const OpenVolume& volume);

// The deleted files of the volume by its kind, handed to visit one at a time as
// ForEachDeletedFatFile, ListDeletedExfatFiles or ForEachDeletedNtfsFile give them; none for any
// other kind. Never throws (an exception of visit ends the walk).
void ForEachDeletedFile(const OpenVolume& volume, const DeletedFileVisit& visit);
