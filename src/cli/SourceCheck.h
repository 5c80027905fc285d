// What quillory-cli says about a SOURCE or a --to folder it cannot use: what the path is and why
// that will not do, the same in every command.
#pragma once

#include "platform/VolumeSource.h"

#include <string>
#include <string_view>

enum class SourceKind {
    Usable,            // missing (the Find command's own check), a block device or a regular file
    Empty,
    EmptyFile,         // a regular file of no bytes: no volume at all
    Folder,
    Pipe,
    CharacterDevice,
    OtherSpecial,      // a socket
};

// What source names, following links (/dev/disk/by-id/... are links to devices).
SourceKind ExamineSource(const std::string& source);

// The message for a SOURCE of that kind; empty for Usable.
std::string SourceKindMessage(SourceKind kind);

// True when source may be opened as a volume; else its message on stderr. Comes before anything
// opens source: opening a FIFO waits for a writer, and opening some character devices (a tape, a
// serial line) does something.
bool SourceIsUsable(const std::string& source);

// True when source was taken for an E01 image whose segment set could not be opened; the message
// on stderr then says so, with libewf's reason.
bool ReportImageProblem(const VolumeSource& source);

// The message for an image file (not a device) this user may not read: no access hint, since
// neither root nor a device group is the fix.
std::string UnreadableImageFileMessage();

// Why folder cannot take restored files, for a folder that could not be had: a file (or other
// non-folder) holds the name, or the folder is missing and cannot be made, followed by the folder
// and the system's reason (error, the errno of the attempt).
std::string RestoreFolderMessage(const std::string& folder, int error);
