// Where Preview writes the picture it hands to the viewer: one file per kind, "preview" and the
// kind's ending, in the temporary folder, or in a private folder of the user's own inside it when
// other users can write the temporary folder too (a sticky /tmp), so nobody can plant a link there.
#pragma once

#include "discovery/ImageKind.h"

#include <string>

// The folder preview files go into, ending with "/": tempFolder itself, or its subfolder
// "quillory-UID/" made with mode 0700 when tempFolder is writable by others. "" when that private
// folder cannot be made or is not a real folder of this user's alone.
std::string PreviewFolder(const std::string& tempFolder);

// PreviewFolder + "preview" + the kind's ending; "" when there is no preview folder.
std::string PreviewFilePath(const std::string& tempFolder, ImageKind kind);
