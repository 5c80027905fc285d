// The volume of one window operation (Find, Restore, Preview): one read-only descriptor held for
// the operation's length, opened here when this user may, through udisks2 when the user may not.
#pragma once

#include "platform/VolumeSession.h"

#include <memory>
#include <string>

// The session of path for one operation. A volume that cannot be opened for another reason than
// permission gets a session that holds nothing, so that the operation reports it as it would.
// nullptr when udisks2 was asked and gave nothing: the Information dialog has then told the user
// what to do, and the operation does nothing more.
std::unique_ptr<VolumeSession> OpenOperationVolume(const std::string& path);
