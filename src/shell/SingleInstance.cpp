#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

namespace {

constexpr int ConnectTimeoutMs = 500;

} // namespace

QString RestoreSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("QuilloryRestore"));
}

bool AskRunningInstanceToRestore()
{
    QLocalSocket socket;
    socket.connectToServer(RestoreSocketPath(), QIODevice::WriteOnly);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(RestoreRequest);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

RestoreMessageState ClassifyRestoreMessage(const QByteArray& received)
{
    const QByteArray request(RestoreRequest);
    if (received == request)
        return RestoreMessageState::Complete;
    return request.startsWith(received) ? RestoreMessageState::Partial : RestoreMessageState::Foreign;
}

RestoreListener::RestoreListener(std::function<void()> onRestore, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), onRestore_(std::move(onRestore))
{
    // Only this user may connect: the socket is the user's, in the user's runtime folder.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = RestoreSocketPath();
    if (!server_->listen(path)) {
        // A socket left by an instance that ended without closing it: nobody answers there (we
        // asked before getting here), so it may go.
        QLocalServer::removeServer(path);
        server_->listen(path);
    }
    connect(server_, &QLocalServer::newConnection, this, &RestoreListener::Accept);
}

bool RestoreListener::Listening() const
{
    return server_->isListening();
}

void RestoreListener::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request may arrive in pieces; what came so far lives as long as the connection.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            const RestoreMessageState state = ClassifyRestoreMessage(*received);
            if (state == RestoreMessageState::Partial)
                return;
            socket->disconnectFromServer();
            if (state == RestoreMessageState::Complete && onRestore_)
                onRestore_();
        });
    }
}
