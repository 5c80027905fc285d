// The record of the finds of the last scan: an in-memory store in the form of an ini file, with
// named sections ("Jpg", "Gif", "Png"), each an ordered list of "Image N.ext" keys valued with the
// find's first cluster. It may start from a FindList.txt left beside the program; it never writes.
#pragma once

#include "settings/LanguageFiles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FoundList {
public:
    // FindList.txt has the language files' ini form, so it shares their parser and its types.
    using Entry = LanguageEntry;
    using Section = LanguageSection;

    FoundList() = default;

    // Starts from the contents of the ini file at path when one exists. A missing, unreadable or
    // damaged file never fails: whatever lines make sense are kept, the rest is ignored.
    explicit FoundList(const std::string& path);

    // Reads ini text into the store, after what is already there, by the language files' rules
    // (ParseLanguageText): of two sections or keys of one name, ignoring case, the first counts,
    // so a section already in the store is skipped whole.
    void LoadText(std::string_view text);

    // Appends key=value to section, creating the section at the end when it is new. The caller
    // knows the key is new (finds are numbered densely), so no earlier key is looked for.
    void Append(std::string_view section, std::string_view key, std::string_view value);

    // Removes every section.
    void Clear() { sections_.clear(); }

    // The value of key in section as a signed 32-bit decimal number; 0 when either is absent or
    // the value is not such a number. Section and key names match ignoring ASCII case; of two
    // equal keys the first counts.
    std::int32_t ReadInteger(std::string_view section, std::string_view key) const;

    // The section, or null when it does not exist.
    const Section* Find(std::string_view section) const;

    const std::vector<Section>& Sections() const { return sections_; }

private:
    Section* FindMutable(std::string_view section);

    std::vector<Section> sections_;
};
