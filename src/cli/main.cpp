// quillory-cli: the command-line companion. It scans block devices or disk-image files with the
// same core as the desktop program and never writes to the volume it reads.
#include "cli/Commands.h"
#include "cli/RunOutcome.h"
#include "cli/UsageError.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include <malloc.h>

namespace {

constexpr const char* Usage =
    "usage: quillory-cli drives\n"
    "       quillory-cli probe SOURCE [--partition N]\n"
    "       quillory-cli find SOURCE [--partition N] [--thorough] [--jobs N]\n"
    "       quillory-cli restore SOURCE --to DIR [--partition N] [--kind jpg|gif|png] [--thorough] [--jobs N]\n";

constexpr const char* Help =
    "Finds deleted JPEG, GIF and PNG pictures in the free space of a FAT16, FAT32 or NTFS\n"
    "volume and restores them. SOURCE is a block device such as /dev/sdb1 or a disk-image file\n"
    "of one volume or of a whole disk, raw or E01 (name its first segment, NAME.E01); it is only\n"
    "ever read.\n"
    "\n"
    "  drives            the drives the desktop program would list\n"
    "  probe SOURCE      file system and layout of SOURCE\n"
    "  find SOURCE       scan SOURCE, one line per find\n"
    "  restore SOURCE    scan SOURCE and write the finds into --to DIR, of one --kind only if given\n"
    "  --thorough        with find and restore: also camera (Exif) photos, every free cluster\n"
    "                    tried, each picture followed to its own end and restored as exactly its\n"
    "                    bytes, under its original name where the file system kept it; find\n"
    "                    adds length, grade (complete/damaged) and name columns. Files found\n"
    "                    by name are decoded on --jobs threads, the rest on one\n"
    "  --partition N     the partition of a disk or disk image to read (probe lists them);\n"
    "                    not needed when only one holds FAT, NTFS or exFAT\n"
    "  --jobs N          with find and restore: decode and write on N threads (default: one per\n"
    "                    core; 1: a single thread); the finds are the same\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 done; 1 the command failed, a restore left finds unwritten, or standard\n"
    "output could not be written; 2 bad usage; 130 stopped by Ctrl-C (143 by SIGTERM); 141 the\n"
    "reader of standard output went away. See quillory-cli(1).\n";

} // namespace

int main(int argc, char** argv)
{
    // The decoders allocate and free buffers of several MiB for candidate after candidate (the
    // coefficients of a progressive JPEG above all). Kept in the heap they would be reused, but
    // every thread's heap would hold its largest for good; mapped afresh from 4 MiB on, they
    // cost their page faults and are given back at once, so the memory stays near what the
    // pictures in hand need. Both limits are set: either one alone stops glibc from raising
    // them by itself.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);

    IgnoreClosedPipe();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    if (args.front() == "--help" || args.front() == "-h") {
        std::fputs(Usage, stdout);
        std::fputs("\n", stdout);
        std::fputs(Help, stdout);
        return FinishRun(0);
    }
    if (args.front() == "--version") {
        std::puts("quillory-cli " QUILLORY_VERSION);
        return FinishRun(0);
    }

    // Messages come from the same language file and setting as the desktop program's. The store
    // is only read: under sudo with the user's HOME a store made here would belong to root.
    InitProgramFolders();
    LoadSettings(SettingsWrites::Never);
    LoadLanguageFile();

    const std::string_view command = args.front();
    const std::span<const std::string_view> rest(args.data() + 1, args.size() - 1);
    if (command == "drives")
        return FinishRun(RunDrivesCommand(rest));
    if (command == "probe")
        return FinishRun(RunProbeCommand(rest));
    if (command == "find")
        return FinishRun(RunFindCommand(rest));
    if (command == "restore")
        return FinishRun(RunRestoreCommand(rest));
    return RefuseUsage(command.starts_with("-") ? UnknownOption(command) : UnknownCommand(command), Usage);
}
