// Where Preview writes the picture it hands to the viewer: one file per kind, "preview" and the
// kind's ending, in the temporary folder, or in a private folder of the user's own inside it when
// other users can write the temporary folder too (a sticky /tmp), so nobody can plant a link there.
#pragma once

#include "discovery/ImageKind.h"

#include <string>

// The private folder's path in tempFolder, "quillory-" and this user's number, without a final "/".
std::string PrivatePreviewFolder(const std::string& tempFolder);

// The folder preview files go into, ending with "/": tempFolder itself, or its private folder made
// with mode 0700 when tempFolder is writable by others. "" when that private folder cannot be made
// or is not a real folder of this user's alone, and when tempFolder is writable by others without
// the sticky bit (anyone could then swap the private folder for a link at any moment).
std::string PreviewFolder(const std::string& tempFolder);

// PreviewFolder + "preview" + the kind's ending; "" when there is no preview folder.
std::string PreviewFilePath(const std::string& tempFolder, ImageKind kind);
