#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/Jobs.h"
#include "cli/PartitionChoice.h"
#include "cli/RestoreFinds.h"
#include "cli/SourceCheck.h"
#include "cli/ThoroughCli.h"
#include "cli/UsageError.h"
#include "platform/ControlCharacters.h"
#include "platform/SameVolume.h"
#include "recovery/RestoreTally.h"
#include "settings/LanguageFiles.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

constexpr const char* Usage = "usage: quillory-cli restore SOURCE --to DIR [--partition N] [--kind jpg|gif|png] [--thorough] [--jobs N]\n";

struct RestoreOptions {
    std::string Source;
    std::string Folder;
    std::optional<ImageKind> Kind;
    std::optional<int> Partition;
    int Jobs = DefaultJobs();
    bool Thorough = false;
};

// The options, or nullopt with what is wrong with them in problem.
std::optional<RestoreOptions> ParseOptions(std::span<const std::string_view> args, std::string& problem)
{
    RestoreOptions options;
    bool haveSource = false;
    bool haveFolder = false;
    bool haveJobs = false;
    for (std::size_t i = 0; i < args.size() && problem.empty(); ++i) {
        const std::string_view arg = args[i];
        const bool repeated = (arg == "--thorough" && options.Thorough) || (arg == "--jobs" && haveJobs)
            || (arg == "--to" && haveFolder) || (arg == "--kind" && options.Kind)
            || (arg == "--partition" && options.Partition);
        if (repeated) {
            problem = RepeatedOption(arg);
        } else if (arg == "--thorough") {
            options.Thorough = true;
        } else if (arg == "--jobs") {
            const auto jobs = i + 1 < args.size() ? ParseJobs(args[++i]) : std::nullopt;
            if (!jobs)
                problem = BadJobs();
            options.Jobs = jobs.value_or(options.Jobs);
            haveJobs = true;
        } else if (arg == "--partition") {
            problem = TakeNumberOption(args, i, options.Partition, ParsePartitionNumber, BadPartitionNumber);
        } else if (arg == "--to") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                problem = "--to needs a folder";
            else
                options.Folder = args[++i];
            haveFolder = true;
        } else if (arg == "--kind") {
            const std::string_view value = i + 1 < args.size() ? args[++i] : std::string_view();
            for (ImageKind kind : AllImageKinds)
                if (value == KeySuffix(kind).substr(1))
                    options.Kind = kind;
            if (!options.Kind)
                problem = "unknown kind '" + VisibleText(value) + "' (use jpg, gif or png)";
        } else if (arg.empty()) {
            problem = SourceKindMessage(SourceKind::Empty);
        } else if (arg.starts_with("-")) {
            problem = UnknownOption(arg);
        } else if (haveSource) {
            problem = UnexpectedArgument(arg);
        } else {
            options.Source = arg;
            haveSource = true;
        }
    }
    if (problem.empty() && !haveSource)
        problem = MissingSource();
    if (problem.empty() && !haveFolder)
        problem = "--to DIR missing";
    if (!problem.empty())
        return std::nullopt;
    return options;
}

// The folder itself when it exists, else the folder that would hold it once created.
std::string ExistingPlace(const std::string& folder)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0)
        return folder;
    std::string parent = folder;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const auto slash = parent.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : parent.substr(0, slash);
}

int FindsToRestore(const FoundImages& finds, std::optional<ImageKind> kind)
{
    int count = 0;
    for (ImageKind each : AllImageKinds)
        if (!kind || *kind == each)
            count += finds.Count(each);
    return count;
}

// The closing line, then on stderr every way a find did not become a file; 1 unless every find
// set out to be written was.
int ReportRestore(const RestoreTally& tally, int setOut)
{
    std::printf("%d %s\n", tally.Restored, ReadLanguageText("File", "Message9", "file(s) restored!").c_str());
    const int leftOut = setOut - tally.Restored - tally.NotWritten - tally.Skipped;
    const struct {
        int Count;
        std::string Text;
    } shortfalls[] = {
        {tally.NotWritten, ReadLanguageText("File", "Message10", "file(s) could not be written!")},
        {tally.Skipped, ReadLanguageText("File", "Message15", "file(s) no longer decode from the volume and were not written!")},
        {leftOut, ReadLanguageText("File", "Message16", "file(s) not written: the restore was stopped!")},
    };
    bool complete = true;
    for (const auto& shortfall : shortfalls) {
        if (shortfall.Count <= 0)
            continue;
        std::fprintf(stderr, "%d %s\n", shortfall.Count, shortfall.Text.c_str());
        complete = false;
    }
    return complete ? 0 : 1;
}

} // namespace

int RunRestoreCommand(std::span<const std::string_view> args)
{
    std::string problem;
    const auto options = ParseOptions(args, problem);
    if (!options)
        return RefuseUsage(problem, Usage);
    if (!SourceIsUsable(options->Source))
        return 1;

    // Writing to the scanned volume could overwrite the very clusters being recovered.
    if (FolderIsOnVolume(ExistingPlace(options->Folder), options->Source)) {
        std::fprintf(stderr, "%s\n", ReadLanguageText("File", "Message11", "The folder for restored files lies on the volume being scanned!").c_str());
        return 1;
    }

    // One descriptor serves the preparation, the scan and every restore read.
    const std::optional<OpenVolume> volume = PrepareSource(options->Source, options->Partition);
    if (!volume)
        return 1;
    // Created before the scan, so that a long scan is not spent for a folder that cannot be had.
    if (!CreateRestoreFolder(options->Folder)) {
        const int error = errno;
        std::fprintf(stderr, "%s\n", RestoreFolderMessage(options->Folder, error).c_str());
        return 1;
    }

    FoundImages finds{std::string()};
    TerminalScanHost host(finds, false);
    if (options->Thorough)
        ScanThoroughly(*volume, host, finds, options->Jobs);
    else
        ScanPreparedVolume(*volume, host, finds, options->Jobs);
    // Ctrl-C during the scan ends the scan only; the finds made so far are still restored, and a
    // second Ctrl-C stops the writing.
    ClearStopRequest();

    // Thorough or not, each find is written as its entry says: exactly its bytes when it carries a
    // thorough record, through its picture class otherwise.
    const RestoreTally tally = RestoreFinds(*volume, finds, options->Kind, options->Folder, options->Jobs);
    return ReportRestore(tally, FindsToRestore(finds, options->Kind));
}
