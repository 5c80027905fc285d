// quillory-cli find SOURCE [--partition N] [--thorough] [--jobs N]: one stdout line per find, in
// the order found.
#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/Jobs.h"
#include "cli/PartitionChoice.h"
#include "cli/SourceCheck.h"
#include "cli/ThoroughCli.h"
#include "cli/UsageError.h"

#include <cstdio>
#include <optional>
#include <string>

int RunFindCommand(std::span<const std::string_view> args)
{
    std::string source;
    std::optional<int> jobs;
    std::optional<int> partition;
    bool thorough = false;
    std::string problem;
    // The loop stops at the first problem, so only that one is reported.
    for (std::size_t i = 0; i < args.size() && problem.empty(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--thorough") {
            // A second --thorough is refused rather than ignored.
            if (thorough)
                problem = RepeatedOption(arg);
            thorough = true;
        } else if (arg == "--jobs") {
            // --jobs and --partition share TakeNumberOption, each with its own parser and its own
            // refusal text.
            problem = TakeNumberOption(args, i, jobs, ParseJobs, BadJobs);
        } else if (arg == "--partition") {
            problem = TakeNumberOption(args, i, partition, ParsePartitionNumber, BadPartitionNumber);
        } else if (arg.empty()) {
            // An empty argument is reported as an empty source before the option and source checks
            // below.
            problem = SourceKindMessage(SourceKind::Empty);
        } else if (arg.starts_with("-")) {
            problem = UnknownOption(arg);
        } else if (!source.empty()) {
            // Only one source is taken; any later plain word is a usage error.
            problem = UnexpectedArgument(arg);
        } else {
            source = arg;
        }
    }
    // A missing source is reported only when no other problem came first.
    if (problem.empty() && source.empty())
        problem = MissingSource();
    if (!problem.empty())
        return RefuseUsage(problem, "usage: quillory-cli find SOURCE [--partition N] [--thorough] [--jobs N]\n");
    // A bad source returns 1, not 2: the usage was right but the command failed.
    if (!SourceIsUsable(source))
        return 1;
    // The thorough scan takes over entirely, with the same jobs default and partition.
    if (thorough)
        return RunThoroughFindCommand(source, jobs.value_or(DefaultJobs()), partition);
    FoundImages finds{std::string()};
    TerminalScanHost host(finds, true);
    const std::optional<OpenVolume> volume = PrepareSource(source, partition);
    if (!volume)
        return 1;
    ScanPreparedVolume(*volume, host, finds, jobs.value_or(DefaultJobs()));
    return 0;
}
