// The volume of one window operation (Find, Restore, Preview): one read-only descriptor held for
// the operation's length, opened here when this user may, through udisks2 when the user may not.
#pragma once

#include "platform/VolumeSource.h"

#include <optional>
#include <string>

// The source of path for one operation. A volume that cannot be opened for another reason than
// permission gets a source that holds nothing, so that the operation reports it as it would.
// Nothing when udisks2 was asked and gave nothing: the Information dialog has then told the user
// what to do, and the operation does nothing more.
std::optional<VolumeSource> OpenOperationSource(const std::string& path);
