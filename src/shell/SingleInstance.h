// One Quillory per user session. The running instance listens on the local socket
// "QuilloryRestore" in $XDG_RUNTIME_DIR; a second start writes "1152" to it, which asks the running
// window to come to the front, and exits.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// The message that asks the running instance to restore and raise its window.
inline constexpr char RestoreRequest[] = "1152";

// The socket's path: $XDG_RUNTIME_DIR/QuilloryRestore (Qt's runtime folder when the variable is
// unset).
QString RestoreSocketPath();

// Sends the restore request to a running instance. True when one answered the connection and took
// the message; false when none runs (also after a crash left its socket behind).
bool AskRunningInstanceToRestore();

// The running instance's side: every connection that delivers exactly "1152" runs onRestore;
// anything else is read and dropped. Works from the event loop, also while a scan pumps it.
class RestoreListener : public QObject {
    Q_OBJECT
public:
    explicit RestoreListener(std::function<void()> onRestore, QObject* parent = nullptr);

    // False when the socket could not be made (the request is then never heard).
    bool Listening() const;

private:
    void Accept();

    QLocalServer* server_;
    std::function<void()> onRestore_;
};

// Whether a connection's bytes so far are the restore request, may still become it, or never will.
enum class RestoreMessageState { Complete, Partial, Foreign };
RestoreMessageState ClassifyRestoreMessage(const QByteArray& received);
