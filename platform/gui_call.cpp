#include "platform/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace kv {

namespace {
std::mutex &postMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

struct GuiCallBridge::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool cancelled = false;
    unsigned long long finished = 0; // serial of the last finished call
    unsigned long long next = 0;
};

GuiCallBridge::GuiCallBridge(QObject *target)
    : shared_(std::make_shared<Shared>()), target_(target ? target : QCoreApplication::instance())
{
}

GuiCallBridge::~GuiCallBridge() { cancel(); }

bool GuiCallBridge::call(std::function<void()> fn)
{
    if (!target_) {
        return false;
    }
    if (QThread::currentThread() == target_->thread()) {
        if (cancelled())
            return false;
        fn();
        return true;
    }
    std::shared_ptr<Shared> s = shared_;
    unsigned long long serial;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->cancelled)
            return false;
        serial = ++s->next;
    }
    bool posted;
    {
        // The closure is built and posted under one process-wide mutex that
        // it takes first when it runs, before it reads anything it captured:
        // what the worker wrote is then ordered before the GUI thread reads
        // it by a lock every checker can see, not only by the event queue's.
        std::lock_guard<std::mutex> post(postMutex());
        posted = QMetaObject::invokeMethod(
            target_,
            [s, serial, fn = std::move(fn)]() {
                { std::lock_guard<std::mutex> ordered(postMutex()); }
                {
                    std::lock_guard<std::mutex> lock(s->mutex);
                    if (s->cancelled)
                        return;
                }
                fn();
                std::lock_guard<std::mutex> lock(s->mutex);
                s->finished = serial;
                s->cv.notify_all();
            },
            Qt::QueuedConnection);
    }
    if (!posted)
        return false;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->cv.wait(lock, [&] { return s->cancelled || s->finished >= serial; });
    return s->finished >= serial;
}

bool postToGui(QObject *target, std::function<void()> fn)
{
    if (!target)
        return false;
    // Ordered as GuiCallBridge::call orders its closures.
    std::lock_guard<std::mutex> post(postMutex());
    return QMetaObject::invokeMethod(
        target,
        [fn = std::move(fn)]() {
            { std::lock_guard<std::mutex> ordered(postMutex()); }
            fn();
        },
        Qt::QueuedConnection);
}

void GuiCallBridge::cancel()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->cancelled = true;
    shared_->cv.notify_all();
}

bool GuiCallBridge::cancelled() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->cancelled;
}

bool GuiCallBridge::waiting() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->cancelled && shared_->next > shared_->finished;
}

} // namespace kv
