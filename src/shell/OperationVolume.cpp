/*
 * Opens the volume for one operation. A direct open comes first, and udisks2 is asked only when
 * ShouldAskUdisks accepts the direct open's error, with the operation flag set while it waits. A
 * refusal becomes a language-file message shown to the user.
 */
#include "shell/OperationVolume.h"

#include "platform/VolumeAccess.h"
#include "settings/LanguageFiles.h"
#include "shell/Unit1.h"
#include "shell/UdisksDevice.h"
#include "shell/dialogs/MessageDialogs.h"

#include <utility>

namespace {

QString RefusalMessage(UdisksRefusal refusal)
{
    // Unavailable gets the install-or-start text; every other refusal gets the
    // password-or-administrator text.
    if (refusal == UdisksRefusal::Unavailable)
        return QString::fromStdString(ReadLanguageText(
            "Drive", "Message12",
            "You may not read this drive, and udisks2, which grants access, is not running. Install or start udisks2, "
            "then try again."));
    return QString::fromStdString(ReadLanguageText(
        "Drive", "Message11",
        "You were not allowed to read this drive. Try again and enter your password when asked, or ask your "
        "administrator for access."));
}

} // namespace

std::optional<VolumeSource> OpenOperationSource(const std::string& path)
{
    DirectOpen direct = OpenVolumeDirectly(path);
    if (!ShouldAskUdisks(direct.Error))
        return VolumeSource(path, std::move(direct.Descriptor));

    // The operation has begun: while polkit waits for the user, nothing else may start or close
    // the window.
    const bool wasRunning = std::exchange(::OperationRunning, true);
    UdisksOpen handed = OpenDeviceThroughUdisks(path);
    ::OperationRunning = wasRunning;
    if (handed.Refusal != UdisksRefusal::None) {
        ShowInformation(RefusalMessage(handed.Refusal));
        return std::nullopt;
    }
    return VolumeSource(path, std::move(handed.Descriptor));
}
