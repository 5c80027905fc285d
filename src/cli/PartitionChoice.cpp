/*
 * Decides which part of a source the scan reads, and writes the partition listing shown when it
 * cannot decide. ChoosePartition reads the source whole when it has no table, or when no partition
 * is usable and none was asked for; otherwise it takes the numbered partition or the only one with
 * a FAT, FAT32, NTFS or exFAT file system, and limits the volume to that partition's start and
 * size. Each refusal comes back as a Problem text, and PartitionLines lists usable and refused
 * entries together by number. ParsePartitionNumber and BadPartitionNumber serve the --partition
 * option.
 */
#include "cli/PartitionChoice.h"

#include "platform/ControlCharacters.h"

#include <algorithm>
#include <charconv>

namespace {

bool Scannable(const Partition& partition)
{
    const std::string& name = partition.FileSystem;
    // Names are matched exactly, so any other spelling counts as not scannable.
    return name == "FAT" || name == "FAT32" || name == "NTFS" || name == "exFAT";
}

std::string Line(const Partition& partition)
{
    return "Partition=" + std::to_string(partition.Number) + " Start=" + std::to_string(partition.Start)
        + " Size=" + std::to_string(partition.Size) + " Type=" + VisibleText(partition.Type)
        + " FileSystem=" + VisibleText(partition.FileSystem);
}

std::string FaultText(PartitionFault fault)
{
    // Every fault other than Overlaps gets the outside text.
    return fault == PartitionFault::Overlaps ? "overlaps another partition" : "lies outside the source";
}

std::string SourceName(const VolumeSource& source)
{
    return VisibleText(source.Path());
}

} // namespace

std::string PartitionLines(const PartitionTable& table)
{
    std::vector<std::pair<int, std::string>> lines;
    for (const Partition& partition : table.Partitions)
        lines.emplace_back(partition.Number, Line(partition));
    for (const RefusedPartition& refused : table.Refused)
        lines.emplace_back(refused.Entry.Number, Line(refused.Entry) + " Refused=" + FaultText(refused.Fault));
    // Usable entries were added before refused ones, and the stable sort keeps that order when
    // numbers tie; refused 1 and usable 2 print as 1, then 2.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [number, line] : lines)
        text += line + "\n";
    return text;
}

PartitionChoice ChoosePartition(VolumeSource whole, std::optional<int> number)
{
    PartitionChoice choice;
    choice.Table = ListPartitions(whole.Descriptor());
    const PartitionTable& table = choice.Table;
    const std::string name = SourceName(whole);
    // Boot code of a damaged volume can look like a table whose every entry is refused: without a
    // usable partition the source is read whole, as it always was, unless one was asked for.
    if (table.Scheme.empty() || (table.Partitions.empty() && !number)) {
        if (number)
            choice.Problem = name + " holds no partition table, so it has no partition " + std::to_string(*number) + "\n";
        else
            choice.Volume = std::move(whole);
        return choice;
    }

    const Partition* chosen = nullptr;
    if (number) {
        // When several entries share the number, the last one wins.
        for (const Partition& partition : table.Partitions)
            if (partition.Number == *number)
                chosen = &partition;
        if (!chosen) {
            const auto refused = std::find_if(table.Refused.begin(), table.Refused.end(),
                                              [&](const RefusedPartition& r) { return r.Entry.Number == *number; });
            // A refused number is explained by its fault instead of by the full listing.
            if (refused != table.Refused.end())
                choice.Problem = "partition " + std::to_string(*number) + " of " + name + " " + FaultText(refused->Fault)
                    + " and is not read\n";
            else
                choice.Problem = name + " has no partition " + std::to_string(*number) + "; its partitions:\n" + PartitionLines(table);
            return choice;
        }
    } else {
        const auto count = std::count_if(table.Partitions.begin(), table.Partitions.end(), Scannable);
        if (count == 1) {
            // With count at 1 the search always finds an entry, so the dereference has something
            // to point at.
            chosen = &*std::find_if(table.Partitions.begin(), table.Partitions.end(), Scannable);
        } else {
            // Zero scannable partitions leave SeveralScannable false and give the listing of all
            // partitions instead.
            choice.SeveralScannable = count > 1;
            choice.Problem = name
                + (count > 1 ? " holds several partitions; choose one with --partition N:\n"
                             : " holds no partition with a FAT, NTFS or exFAT file system; its partitions:\n")
                + PartitionLines(table);
            return choice;
        }
    }
    choice.Volume = std::move(whole).Inside(chosen->Start, chosen->Size);
    return choice;
}

std::optional<int> ParsePartitionNumber(std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number: "3a" fails the end check, and values outside 1 to
    // MaxPartitions are refused.
    if (error != std::errc{} || end != text.data() + text.size() || number < 1 || number > MaxPartitions)
        return std::nullopt;
    return number;
}

std::string BadPartitionNumber()
{
    return "--partition needs a whole number from 1 to " + std::to_string(MaxPartitions);
}
