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
    if (refusal == UdisksRefusal::Unavailable)
        return QString::fromStdString(ReadLanguageText(
            "Drive", "Message12",
            "You may not read this drive, and udisks2, the system service that grants access to drives, is not running. "
            "Install or start udisks2 (sudo systemctl start udisks2) and try again, or ask the computer's administrator "
            "for access to the drive."));
    return QString::fromStdString(ReadLanguageText(
        "Drive", "Message11",
        "Reading this drive was not permitted: the password prompt was cancelled or access was refused. Try again and "
        "confirm with your password when asked, or ask the computer's administrator for access to the drive."));
}

} // namespace

std::unique_ptr<VolumeSession> OpenOperationVolume(const std::string& path)
{
    DirectOpen direct = OpenVolumeDirectly(path);
    if (!ShouldAskUdisks(direct.Error))
        return std::make_unique<VolumeSession>(path, std::move(direct.Descriptor));

    // The operation has begun: while polkit waits for the user, nothing else may start or close
    // the window.
    const bool wasRunning = std::exchange(::OperationRunning, true);
    UdisksOpen handed = OpenDeviceThroughUdisks(path);
    ::OperationRunning = wasRunning;
    if (handed.Refusal != UdisksRefusal::None) {
        ShowInformation(RefusalMessage(handed.Refusal));
        return nullptr;
    }
    return std::make_unique<VolumeSession>(path, std::move(handed.Descriptor));
}
