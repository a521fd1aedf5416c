#pragma once
// Helpers every test folder shares: running the GUI thread's event loop
// until something happened, and environment changes that are undone even
// when an assertion leaves the test early.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace kvtest {

// Runs queued calls and events until done() holds or ms have passed; the
// bound only ends a failing wait, so it is generous for loaded machines.
inline bool pumpUntil(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// Waits for another thread without running the event loop, so calls queued
// for the GUI thread stay pending; the bound only ends a failing wait.
inline bool waitUnpumped(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Sets (or, with no value, unsets) an environment variable for the guard's
// lifetime and restores the old state afterwards.
class EnvGuard {
public:
    EnvGuard(const char *name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        set(std::move(value));
    }
    ~EnvGuard() { set(old_); }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

    void set(std::optional<QByteArray> value)
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    std::optional<QByteArray> old_;
};

// A fresh folder that an environment variable (XDG_CONFIG_HOME and the like)
// names for the object's lifetime. The variable is restored before the folder
// is removed, so nothing is left pointing at a deleted folder.
class TempEnvFolder {
public:
    explicit TempEnvFolder(const char *name) : guard_(name, QFile::encodeName(dir_.path())) {}

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_; // declared first: outlives the guard
    EnvGuard guard_;
};

} // namespace kvtest
