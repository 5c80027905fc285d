#include "shell/UdisksDevice.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QList>
#include <QVariantMap>

#include <fcntl.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString ConnectionName = QStringLiteral("quillory-udisks");

// polkit may wait for the user to read its dialog and type a password.
constexpr int AnswerTimeoutMs = 5 * 60 * 1000;

// A connection of its own for one request, so that a udisks2 started after a failed attempt is
// found by the next one.
class SystemBus {
public:
    SystemBus() : bus_(QDBusConnection::connectToBus(QDBusConnection::SystemBus, ConnectionName)) {}
    ~SystemBus() { QDBusConnection::disconnectFromBus(ConnectionName); }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    const QDBusConnection& Bus() const { return bus_; }

private:
    QDBusConnection bus_;
};

// Sends the call and waits for its answer. The windows repaint meanwhile, but user input waits,
// so no command starts underneath the one that asked.
QDBusMessage CallAndWait(const QDBusConnection& bus, QDBusMessage call)
{
    call.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCall pending = bus.asyncCall(call, AnswerTimeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return pending.reply();
}

UdisksOpen Refusal(UdisksRefusal why)
{
    UdisksOpen result;
    result.Refusal = why;
    return result;
}

// How a D-Bus error counts: the bus or the service missing (or too old to know the call) is
// Unavailable, anything else (polkit's answers, a device udisks2 does not know, no answer in
// time) Refused.
UdisksRefusal RefusalOfError(const QString& errorName)
{
    static const QString unavailable[] = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
    };
    for (const QString& name : unavailable)
        if (errorName == name)
            return UdisksRefusal::Unavailable;
    // D-Bus activation of an installed udisks2 that failed to start.
    if (errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return UdisksRefusal::Unavailable;
    return UdisksRefusal::Refused;
}

} // namespace

UdisksOpen OpenDeviceThroughUdisks(const std::string& path)
{
    const SystemBus system;
    const QDBusConnection& bus = system.Bus();
    if (!bus.isConnected())
        return Refusal(UdisksRefusal::Unavailable);

    QDBusMessage resolve = QDBusMessage::createMethodCall(
        Service, QStringLiteral("/org/freedesktop/UDisks2/Manager"), QStringLiteral("org.freedesktop.UDisks2.Manager"),
        QStringLiteral("ResolveDevice"));
    resolve << QVariantMap{{QStringLiteral("path"), QString::fromStdString(path)}} << QVariantMap();
    const QDBusMessage resolved = CallAndWait(bus, resolve);
    if (resolved.type() != QDBusMessage::ReplyMessage)
        return Refusal(RefusalOfError(resolved.errorName()));
    const auto blocks = qdbus_cast<QList<QDBusObjectPath>>(resolved.arguments().value(0));
    if (blocks.isEmpty())
        return Refusal(UdisksRefusal::Refused);

    QDBusMessage open = QDBusMessage::createMethodCall(Service, blocks.front().path(),
                                                       QStringLiteral("org.freedesktop.UDisks2.Block"),
                                                       QStringLiteral("OpenDevice"));
    // Read only, whatever else udisks2 would allow.
    open << QStringLiteral("r") << QVariantMap();
    const QDBusMessage opened = CallAndWait(bus, open);
    if (opened.type() != QDBusMessage::ReplyMessage)
        return Refusal(RefusalOfError(opened.errorName()));
    const auto handed = qdbus_cast<QDBusUnixFileDescriptor>(opened.arguments().value(0));
    // The message's descriptor closes with it; ours is a copy.
    UdisksOpen result;
    result.Descriptor = FileDescriptor(handed.isValid() ? ::fcntl(handed.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1);
    if (!result.Descriptor.Valid())
        result.Refusal = UdisksRefusal::Refused;
    return result;
}
