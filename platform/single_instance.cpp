#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace kv {

static const QByteArray kRaise("RAISE\n");

SingleInstance::SingleInstance(const QString &name, const QString &folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    socketPath_ = QDir(dir).filePath(name);
    lock_ = std::make_unique<QLockFile>(socketPath_ + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance()
{
    server_.reset();
    if (lock_->isLocked())
        lock_->unlock();
}

bool SingleInstance::acquire()
{
    // A lock left by a copy that died is found stale (its process is gone)
    // and taken over.
    if (lock_->tryLock(0)) {
        serve();
        return true;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(1000)) {
        socket.write(kRaise);
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::serve()
{
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file still there is a dead copy's.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_))
        return;
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] {
                // Only the request itself counts, not any connection.
                if (s->bytesAvailable() < kRaise.size())
                    return;
                QByteArray data = s->read(kRaise.size());
                s->disconnectFromServer();
                if (data == kRaise && onRaiseRequest)
                    onRaiseRequest();
            });
        }
    });
}

} // namespace kv
