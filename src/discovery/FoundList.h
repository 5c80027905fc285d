// The record of the finds of the last scan: an in-memory store in the form of an ini file, with
// named sections ("Jpg", "Gif", "Png"), each an ordered list of "Image N.ext" keys valued with the
// find's first cluster. An entry of a thorough scan carries its thorough record beside. It may
// start from a FindList.txt left beside the program; it never writes.
#pragma once

#include "discovery/ThoroughRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One find: its key and value as the ini form has them, and what a thorough scan knew of it.
struct FoundEntry {
    std::string Key;
    std::string Value;
    // Set by a thorough scan; null for a default find and for an entry of FindList.txt.
    std::shared_ptr<const ThoroughRecord> Thorough;
};

struct FoundSection {
    std::string Name;
    std::vector<FoundEntry> Entries;
};

// The value of an entry as a cluster number: decimal, a "+" before it allowed; 0 when it is no
// such number. Earlier versions kept the value in signed 32 bits, so a negative value of 32 bits
// stands for its low 32 bits as an unsigned number (-1 is cluster 4294967295); a value below that
// range is no number. The result is never negative.
std::int64_t FoundValueNumber(std::string_view value);

class FoundList {
public:
    using Entry = FoundEntry;
    using Section = FoundSection;

    FoundList() = default;

    // Starts from the contents of the ini file at path when one exists. A missing, unreadable or
    // damaged file never fails: whatever lines make sense are kept, the rest is ignored.
    explicit FoundList(const std::string& path);

    // Reads ini text into the store, after what is already there, by the language files' rules
    // (ParseLanguageText): of two sections or keys of one name, ignoring case, the first counts,
    // so a section already in the store is skipped whole. Its entries carry no thorough record.
    void LoadText(std::string_view text);

    // Appends key=value to section, creating the section at the end when it is new, and returns
    // the entry. The caller knows the key is new (finds are numbered densely), so no earlier key
    // is looked for.
    const Entry& Append(std::string_view section, std::string_view key, std::string_view value,
                        std::shared_ptr<const ThoroughRecord> thorough = nullptr);

    // Removes every section.
    void Clear() { sections_.clear(); }

    // The entry of key in section; null when either is absent. Section and key names match
    // ignoring ASCII case; of two equal keys the first counts.
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

    // FoundValueNumber of FindEntry's value; 0 when there is no such entry.
    std::int64_t ReadInteger(std::string_view section, std::string_view key) const;

    // The section, or null when it does not exist.
    const Section* Find(std::string_view section) const;

    const std::vector<Section>& Sections() const { return sections_; }

private:
    Section* FindMutable(std::string_view section);

    std::vector<Section> sections_;
};
