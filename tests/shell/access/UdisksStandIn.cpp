// A stand-in for udisks2 on a test's private bus. It knows the devices named on its command line,
// resolves their paths (Manager.ResolveDevice) and answers each Block.OpenDevice with the next of
// the device's answers: "grant" hands out a read-only descriptor of the device's backing file, any
// other answer is sent back as that D-Bus error. Every call is logged a line at a time.
//
//   udisks_standin BUS_ADDRESS LOG DEVICE=BACKING=ANSWER[,ANSWER...] ...
//
// Prints "ready" once it owns org.freedesktop.UDisks2.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every object this process answers lives below this path, the Manager and each device's block
// object alike.
const QString Root = QStringLiteral("/org/freedesktop/UDisks2");

// One device named on the command line: the path clients resolve, the file whose descriptor is
// handed out, and its answers in call order; Calls counts OpenDevice calls so far and so picks the
// next answer.
struct Device {
    QString Path;
    QString Backing;
    QStringList Answers;   // the last one repeats
    int Calls = 0;
};

class StandIn : public QDBusVirtualObject {
public:
    StandIn(std::vector<Device> devices, const QString& log) : devices_(std::move(devices)), log_(log)
    {
        // Appended and unbuffered, so each logged line is in the file as soon as it is written and
        // the test can read it while this process runs.
        log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString call = message.interface() + QLatin1Char('.') + message.member();
        // ResolveDevice is answered only on the Manager path; the same member on another path
        // falls through to the device loop, matches nothing there and is left unhandled.
        if (message.path() == Root + QStringLiteral("/Manager")
            && call == QLatin1String("org.freedesktop.UDisks2.Manager.ResolveDevice")) {
            const auto wanted = qdbus_cast<QVariantMap>(message.arguments().value(0));
            const QString path = wanted.value(QStringLiteral("path")).toString();
            Log(QStringLiteral("ResolveDevice path=%1").arg(path));
            QList<QDBusObjectPath> found;
            // Every device with the asked path is returned, in command-line order: a path given
            // twice yields two object paths, an unknown path an empty list.
            for (std::size_t i = 0; i < devices_.size(); ++i)
                if (devices_[i].Path == path)
                    found.append(QDBusObjectPath(ObjectPath(i)));
            connection.send(message.createReply(QVariant::fromValue(found)));
            return true;
        }
        // A device's object path comes from its index, so the first device answers at standin0 and
        // the second at standin1. A call that matches no device is neither answered nor claimed:
        // false goes back to the connection.
        for (std::size_t i = 0; i < devices_.size(); ++i) {
            if (message.path() != ObjectPath(i) || call != QLatin1String("org.freedesktop.UDisks2.Block.OpenDevice"))
                continue;
            Device& device = devices_[i];
            const QString mode = message.arguments().value(0).toString();
            // The count before the increment picks the answer, and the last one repeats once the
            // list runs out: with "refuse,grant", calls 0, 1 and 2 get refuse, grant, grant. The
            // list is never empty, since splitting even an empty string yields one item.
            const QString answer = device.Answers.value(std::min<int>(device.Calls++, device.Answers.size() - 1));
            Log(QStringLiteral("OpenDevice device=%1 mode=%2 interactive=%3 answer=%4")
                    .arg(device.Path, mode, QString::number(message.isInteractiveAuthorizationAllowed()), answer));
            // Any answer other than "grant" is used as the error name of the reply, so the command
            // line decides which D-Bus error the client sees.
            if (answer != QLatin1String("grant")) {
                connection.send(message.createErrorReply(answer, QStringLiteral("refused by the stand-in")));
            } else if (mode != QLatin1String("r")) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                                         QStringLiteral("the stand-in hands out read-only descriptors only")));
            } else {
                const int fd = ::open(QFile::encodeName(device.Backing).constData(), O_RDONLY | O_CLOEXEC);
                // The descriptor object keeps a copy of its own.
                connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
                // This process's own descriptor is closed once the reply is sent; a failed open
                // left nothing to close.
                if (fd >= 0)
                    ::close(fd);
            }
            return true;
        }
        return false;
    }

private:
    static QString ObjectPath(std::size_t index)
    {
        return Root + QStringLiteral("/block_devices/standin") + QString::number(index);
    }

    void Log(const QString& line) { log_.write((line + QLatin1Char('\n')).toUtf8()); }

    std::vector<Device> devices_;
    QFile log_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Program name, bus address and log are required; the device list may be empty.
    if (args.size() < 3) {
        std::fputs("usage: udisks_standin BUS_ADDRESS LOG DEVICE=BACKING=ANSWER[,ANSWER...] ...\n", stderr);
        return 2;
    }
    std::vector<Device> devices;
    for (const QString& arg : args.mid(3)) {
        const QStringList parts = arg.split(QLatin1Char('='));
        // Each device argument must split into exactly three parts, so a path or backing file
        // holding '=' ends the program with status 2 and no message.
        if (parts.size() != 3)
            return 2;
        devices.push_back({parts[0], parts[1], parts[2].split(QLatin1Char(','))});
    }

    QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("standin"));
    StandIn standIn(std::move(devices), args[2]);
    // SubPath routes calls on every path below Root to handleMessage. The object is registered
    // before the service name is taken, so calls are answered as soon as a client sees the name
    // owned.
    if (!bus.isConnected() || !bus.registerVirtualObject(Root, &standIn, QDBusConnection::SubPath)
        || !bus.registerService(QStringLiteral("org.freedesktop.UDisks2"))) {
        std::fprintf(stderr, "udisks_standin: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    // Printed only after the name is owned, and flushed at once because stdout may be a pipe that
    // would otherwise hold the line back.
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
