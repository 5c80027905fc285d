// A file without a name that holds what the window would rather not keep in memory; it vanishes
// with its descriptor, also when the program ends without closing it.
#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <sys/types.h>

class ScratchFile {
public:
    // In the user's cache folder (XDG_CACHE_HOME/quillory), else the temporary folder; none when
    // neither takes one, or when the folder lies on the file system of the device avoid names (the
    // volume being scanned, which is never written).
    static std::optional<ScratchFile> Create(const std::string& avoid);

    // Writes bytes after what is there; the offset they start at, or none when they could not all
    // be written.
    std::optional<off_t> Append(const QByteArray& bytes);
    // The length bytes at offset; empty when they cannot be read.
    QByteArray Read(off_t offset, qsizetype length) const;

private:
    explicit ScratchFile(FileDescriptor file) : file_(std::move(file)) {}

    FileDescriptor file_;
    off_t end_ = 0;
};
