// quillory-cli find SOURCE [--thorough] [--jobs N]: one stdout line per find, in the order found.
#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/Jobs.h"
#include "cli/SourceCheck.h"
#include "cli/ThoroughCli.h"

#include <cstdio>
#include <optional>
#include <string>

int RunFindCommand(std::span<const std::string_view> args)
{
    std::string source;
    std::optional<int> jobs;
    bool usage = false;
    bool thorough = false;
    for (std::size_t i = 0; i < args.size() && !usage; ++i) {
        if (args[i] == "--thorough" && !thorough) {
            thorough = true;
        } else if (args[i] == "--jobs" && i + 1 < args.size() && !jobs) {
            jobs = ParseJobs(args[++i]);
            usage = !jobs;
        } else if (args[i].empty() || args[i].starts_with("-") || !source.empty()) {
            usage = true;
        } else {
            source = args[i];
        }
    }
    if (usage || source.empty()) {
        ExplainEmptySource(args);
        std::fputs("usage: quillory-cli find SOURCE [--thorough] [--jobs N]\n", stderr);
        return 2;
    }
    if (!SourceIsUsable(source))
        return 1;
    if (thorough)
        return RunThoroughFindCommand(source, jobs.value_or(DefaultJobs()));
    FoundImages finds{std::string()};
    TerminalScanHost host(finds, true);
    const std::optional<OpenVolume> volume = PrepareSource(source);
    if (!volume)
        return 1;
    ScanPreparedVolume(*volume, host, finds, jobs.value_or(DefaultJobs()));
    return 0;
}
