// Fuzzes the two parsers of text the user can edit: the settings store and the language files.
// Beyond not crashing, a store must reach a fixed point after one rewrite: what the program
// writes it must read back whole and unchanged.
#include "platform/RegistryText.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool SameValue(const RegValue& a, const RegValue& b)
{
    return a.Name == b.Name && a.Type == b.Type && a.Text == b.Text && a.Number == b.Number && a.HexType == b.HexType &&
           a.Bytes == b.Bytes;
}

bool SameDocument(const RegDocument& a, const RegDocument& b)
{
    if (a.Keys.size() != b.Keys.size())
        return false;
    for (std::size_t k = 0; k < a.Keys.size(); ++k) {
        if (a.Keys[k].Path != b.Keys[k].Path || a.Keys[k].Values.size() != b.Keys[k].Values.size())
            return false;
        for (std::size_t v = 0; v < a.Keys[k].Values.size(); ++v)
            if (!SameValue(a.Keys[k].Values[v], b.Keys[k].Values[v]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const RegDocument first = ParseRegText(input);
    const RegDocument written = ParseRegText(FormatRegText(first));
    const RegDocument rewritten = ParseRegText(FormatRegText(written));
    if (written.Damaged || rewritten.Damaged || !SameDocument(written, rewritten))
        std::abort();

    const LanguageTable table = ParseLanguageText(input);
    if (!table.empty() && !table.front().Entries.empty()) {
        const LanguageEntry& entry = table.front().Entries.front();
        if (LookUpLanguageText(table, table.front().Name, entry.Key, "\x01") != entry.Value)
            std::abort();
    }

    CleanPathText(input);
    return 0;
}
