// Read-only descriptors of devices this user may not open, handed out by udisks2 over the system
// D-Bus (Block.OpenDevice, mode "r"); polkit decides and may ask the user for a password.
#pragma once

#include "platform/FileDescriptor.h"

#include <string>

// Why udisks2 gave no descriptor.
enum class UdisksRefusal {
    None,          // a descriptor was handed out
    Refused,       // polkit said no, the user cancelled, or udisks2 would not open the device
    Unavailable,   // no system bus, or no udisks2 on it
};

struct UdisksOpen {
    FileDescriptor Descriptor;   // read-only; valid only with UdisksRefusal::None
    UdisksRefusal Refusal = UdisksRefusal::None;
};

// Finds the block object whose device is path (Manager.ResolveDevice) and asks it to open the
// device read-only. Waits for the answer, as long as the user may take over a password, while
// the windows repaint but take no input. The bus is the system bus, or DBUS_SYSTEM_BUS_ADDRESS.
UdisksOpen OpenDeviceThroughUdisks(const std::string& path);
