// The main window's drive list: built from the core's classification of the block devices when
// the window is first shown, and again whenever udev reports a device change while no operation
// runs.
#include "shell/Unit1.h"

#include "platform/DriveList.h"
#include "volume/DriveEntries.h"
#include "shell/DriveSelection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStringList>

void TForm1::DeviceChange()
{
    if (!::OperationRunning)
        ShowForm();
}

void TForm1::RefreshDriveList()
{
    // A change reported while the list is being built (the build pumps messages) builds it once
    // more afterwards, instead of a second build running into the first.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    QStringList entries;
    do {
        refreshAgain_ = false;
        entries.clear();
        for (const BlockDevice& device : ListBlockDevices()) {
            // A slow device keeps the window painting while it is examined.
            QCoreApplication::processEvents();
            const std::string entry = DriveEntryOf(device);
            if (!entry.empty())
                entries.append(QString::fromStdString(entry));
        }
    } while (refreshAgain_);
    refreshing_ = false;

    // Replaced in one go: no pump between emptying and filling, so nothing sees half a list.
    DriveBox->clear();
    DriveBox->addItems(entries);
    DriveBox->setCurrentIndex(InitialDriveSelection(static_cast<std::size_t>(entries.size())));
}
