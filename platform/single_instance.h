#pragma once
// Keeps one copy of a program per user: the first copy holds a lock file
// and listens on a local socket of the given name; a later copy finds the
// lock taken, asks the first one (through the socket) to raise its window
// and is expected to end.
#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QLocalServer;

namespace kv {

class SingleInstance {
public:
    // folder holds the lock file and the socket; empty means the user's
    // runtime folder.
    explicit SingleInstance(const QString &name, const QString &folder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True for the first copy, which then serves raise requests. False when
    // another copy runs; that copy has then been asked to raise its window.
    bool acquire();

    // Called on the GUI thread when another copy asks to be the one shown.
    std::function<void()> onRaiseRequest;

private:
    void serve();

    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace kv
