#include "shell/DeviceMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

void UdevHandleDeleter::operator()(udev* context) const
{
    udev_unref(context);
}

void UdevHandleDeleter::operator()(udev_monitor* monitor) const
{
    udev_monitor_unref(monitor);
}

DeviceMonitor::DeviceMonitor(std::function<void()> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange))
{
    udev_.reset(udev_new());
    if (!udev_)
        return;
    // Events as udev passes them on, after its rules ran: the device node exists by then.
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "block", nullptr) < 0
        || udev_monitor_enable_receiving(monitor_.get()) < 0)
        return;
    const int fd = udev_monitor_get_fd(monitor_.get());
    if (fd < 0)
        return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DeviceMonitor::Drain);
}

DeviceMonitor::~DeviceMonitor()
{
    // The notifier watches the monitor's socket: it must not outlive it.
    delete notifier_;
}

void DeviceMonitor::Drain()
{
    // A card reader announces the disk and each partition at once: one refresh serves them all.
    bool any = false;
    while (udev_device* device = udev_monitor_receive_device(monitor_.get())) {
        udev_device_unref(device);
        any = true;
    }
    if (any && onChange_)
        onChange_();
}
