#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/Jobs.h"
#include "cli/RestoreFinds.h"
#include "cli/SourceCheck.h"
#include "cli/ThoroughCli.h"
#include "platform/SameVolume.h"
#include "recovery/RestoreTally.h"
#include "settings/LanguageFiles.h"

#include <cstdio>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

constexpr const char* Usage = "usage: quillory-cli restore SOURCE --to DIR [--kind jpg|gif|png] [--thorough] [--jobs N]\n";

struct RestoreOptions {
    std::string Source;
    std::string Folder;
    std::optional<ImageKind> Kind;
    int Jobs = DefaultJobs();
    bool Thorough = false;
};

std::optional<RestoreOptions> ParseOptions(std::span<const std::string_view> args)
{
    RestoreOptions options;
    bool haveSource = false;
    bool haveFolder = false;
    bool haveJobs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--thorough") {
            if (options.Thorough)
                return std::nullopt;
            options.Thorough = true;
        } else if (arg == "--jobs") {
            if (haveJobs || i + 1 >= args.size())
                return std::nullopt;
            const auto jobs = ParseJobs(args[++i]);
            if (!jobs)
                return std::nullopt;
            options.Jobs = *jobs;
            haveJobs = true;
        } else if (arg == "--to" || arg == "--kind") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return std::nullopt;
            const std::string_view value = args[++i];
            if (arg == "--to") {
                if (haveFolder)
                    return std::nullopt;
                options.Folder = value;
                haveFolder = true;
            } else {
                if (options.Kind)
                    return std::nullopt;
                if (value == "jpg")
                    options.Kind = ImageKind::Jpg;
                else if (value == "gif")
                    options.Kind = ImageKind::Gif;
                else if (value == "png")
                    options.Kind = ImageKind::Png;
                else
                    return std::nullopt;
            }
        } else if (arg.starts_with("-") || arg.empty() || haveSource) {
            return std::nullopt;
        } else {
            options.Source = arg;
            haveSource = true;
        }
    }
    if (!haveSource || !haveFolder)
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
    const auto options = ParseOptions(args);
    if (!options) {
        ExplainEmptySource(args);
        std::fputs(Usage, stderr);
        return 2;
    }
    if (!SourceIsUsable(options->Source))
        return 1;

    // Writing to the scanned volume could overwrite the very clusters being recovered.
    if (FolderIsOnVolume(ExistingPlace(options->Folder), options->Source)) {
        std::fprintf(stderr, "%s\n", ReadLanguageText("File", "Message11", "The folder for restored files lies on the volume being scanned!").c_str());
        return 1;
    }

    // One descriptor serves the preparation, the scan and every restore read.
    const std::optional<OpenVolume> volume = PrepareSource(options->Source);
    if (!volume)
        return 1;
    // Created before the scan, so that a long scan is not spent for a folder that cannot be had.
    if (!CreateRestoreFolder(options->Folder)) {
        std::fprintf(stderr, "%s\n", RestoreFolderMessage(options->Folder).c_str());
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
