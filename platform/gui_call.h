#pragma once
// Runs closures of a worker thread on the GUI thread and waits for them.
// The owner cancels the bridge before joining its worker: a pending call
// then never runs and the waiting worker returns at once. Never use a
// blocking queued connection plus a join instead: the join would not run
// the queued call and both threads would wait for ever.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace kv {

class GuiCallBridge {
public:
    // target lives on the GUI thread (default: the application object).
    explicit GuiCallBridge(QObject *target = nullptr);
    ~GuiCallBridge();
    GuiCallBridge(const GuiCallBridge &) = delete;
    GuiCallBridge &operator=(const GuiCallBridge &) = delete;

    // From the worker: run fn on the GUI thread and wait until it returned.
    // Returns false, without running fn, once the bridge is cancelled. On
    // the GUI thread itself fn runs directly.
    bool call(std::function<void()> fn);

    // From the GUI thread (the owner): every pending and later call returns
    // false and its closure never runs. Safe to call more than once.
    void cancel();
    bool cancelled() const;
    // A worker waits in call() for a closure that has not run yet.
    bool waiting() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    QObject *target_;
};

// From any thread: runs fn later on target's thread and returns at once.
// What the caller wrote before is seen by fn. False when nothing was posted.
// A target destroyed before it runs drops fn unrun.
bool postToGui(QObject *target, std::function<void()> fn);

} // namespace kv
