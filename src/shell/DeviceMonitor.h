// Tells the main window when block devices come and go: a libudev monitor on the "block"
// subsystem, watched by the event loop, so that it also fires while a scan pumps messages.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

struct UdevHandleDeleter {
    void operator()(udev* context) const;
    void operator()(udev_monitor* monitor) const;
};

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    // onChange runs once for every batch of device events that the event loop finds waiting.
    explicit DeviceMonitor(std::function<void()> onChange, QObject* parent = nullptr);
    ~DeviceMonitor() override;

    // False when no monitor could be made (no udev); the list then changes only at start.
    bool Watching() const { return notifier_ != nullptr; }

private:
    void Drain();

    std::unique_ptr<udev, UdevHandleDeleter> udev_;
    // Declared after udev_: the monitor goes first.
    std::unique_ptr<udev_monitor, UdevHandleDeleter> monitor_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> onChange_;
};
