/*
 * Classifies a SOURCE path by stat and maps each refused kind to a message read through
 * ReadLanguageText, which carries an English fallback. SourceIsUsable joins the two and prints the
 * message. ReportImageProblem and RestoreFolderMessage build their messages from a VolumeSource's
 * image problem and from a folder's stat and errno. Paths and reasons pass through VisibleText
 * before printing.
 */
#include "cli/SourceCheck.h"

#include "platform/ControlCharacters.h"
#include "settings/LanguageFiles.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

SourceKind ExamineSource(const std::string& source)
{
    if (source.empty())
        return SourceKind::Empty;
    struct stat info {};
    // A path stat cannot examine is passed as Usable, leaving the later open to say why it is
    // missing or unreadable.
    if (::stat(source.c_str(), &info) != 0)
        return SourceKind::Usable;
    if (S_ISDIR(info.st_mode))
        return SourceKind::Folder;
    if (S_ISFIFO(info.st_mode))
        return SourceKind::Pipe;
    if (S_ISCHR(info.st_mode))
        return SourceKind::CharacterDevice;
    // Tested before the usable case, so a zero-length image is refused while a non-empty regular
    // file passes.
    if (S_ISREG(info.st_mode) && info.st_size == 0)
        return SourceKind::EmptyFile;
    // Anything neither a block device nor a regular file, such as a socket, falls through to
    // OtherSpecial.
    if (S_ISBLK(info.st_mode) || S_ISREG(info.st_mode))
        return SourceKind::Usable;
    return SourceKind::OtherSpecial;
}

std::string SourceKindMessage(SourceKind kind)
{
    switch (kind) {
    case SourceKind::Usable:
        return {};
    case SourceKind::Empty:
        return ReadLanguageText("Drive", "Message20", "No source given: SOURCE is empty! Name a block device such as /dev/sdb1 or a disk-image file.");
    case SourceKind::EmptyFile:
        return ReadLanguageText("Drive", "Message21",
                                "The disk-image file is empty: it holds no volume! Name a block device such as /dev/sdb1 or a disk-image file.");
    case SourceKind::Folder:
        return ReadLanguageText("Drive", "Message15", "The source is a folder, not a volume! Name a block device such as /dev/sdb1 or a disk-image file.");
    case SourceKind::Pipe:
        return ReadLanguageText("Drive", "Message16",
                                "The source is a pipe (FIFO): a volume is read at any place, which a pipe cannot do! Name a block device or a disk-image file.");
    case SourceKind::CharacterDevice:
        return ReadLanguageText("Drive", "Message17",
                                "The source is a character device, not a block device holding a volume! Name a block device such as /dev/sdb1 or a disk-image file.");
    case SourceKind::OtherSpecial:
        return ReadLanguageText("Drive", "Message18", "The source is neither a block device nor a disk-image file!");
    }
    // Reached only for a value outside the listed enumerators; it yields no message.
    return {};
}

bool SourceIsUsable(const std::string& source)
{
    const SourceKind kind = ExamineSource(source);
    if (kind == SourceKind::Usable)
        return true;
    // Each refused kind prints exactly one line on stderr; the caller gets only false.
    std::fprintf(stderr, "%s\n", SourceKindMessage(kind).c_str());
    return false;
}

bool ReportImageProblem(const VolumeSource& source)
{
    // No problem text means there is nothing to report, and the caller goes on.
    if (source.ImageProblem().empty())
        return false;
    std::fprintf(stderr, "%s is an E01 image that cannot be read: %s\n",
                 VisibleText(source.Path()).c_str(), VisibleText(source.ImageProblem()).c_str());
    return true;
}

std::string UnreadableImageFileMessage()
{
    return ReadLanguageText("Drive", "Message19", "The disk-image file cannot be read: you have no permission to read it!");
}

std::string RestoreFolderMessage(const std::string& folder, int error)
{
    struct stat info {};
    // An existing non-folder gets its own message, without errno. Otherwise the folder and
    // strerror(error) are appended, e.g. "Folder to save restored files does not exist! (out:
    // Permission denied)".
    if (::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return ReadLanguageText("File", "Message14", "The path for restored files names a file, not a folder!");
    return ReadLanguageText("File", "Message8", "Folder to save restored files does not exist!") + " ("
        + VisibleText(folder) + ": " + std::strerror(error) + ")";
}
