#pragma once
// Helpers for tests of the link engine: running the GUI thread's event
// loop until something happened, recording completions and messages, and
// building frames independently of the link's own builder.
#include "link/kv_comm.h"
#include "tests/pty_pair.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

inline bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Runs the GUI thread's queued calls until pred holds or the time is up.
inline bool pumpUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = 3000ms)
{
    return kvtest::pumpUntil(pred, int(limit.count()));
}

inline void pumpFor(std::chrono::milliseconds span) { kvtest::pumpFor(int(span.count())); }

// The link's worker is parked on a completion or message for the GUI
// thread, which has not run it (the event loop is not run meanwhile).
inline bool waitWorkerParked(const KV_Comm &comm)
{
    // The bound only ends a failing wait; a thread checker on a loaded
    // machine can take seconds to get the worker through a reply.
    return kvtest::waitUnpumped([&comm] { return comm.WaitsForGui(); }, 20000);
}

// Reads what the link sent while the GUI thread keeps running its queued
// calls (the worker may wait in one before it sends).
inline Bytes receivePumping(PtyPair &pty, size_t count, std::chrono::milliseconds limit = 3000ms)
{
    Bytes out;
    auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
        Bytes part = pty.receive(count - out.size(), 5);
        out.insert(out.end(), part.begin(), part.end());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return out;
}

// The completions of one request: every status, and whether each came on
// the GUI thread.
struct Completions {
    std::vector<int> statuses;
    bool allOnGui = true;
    TCommCompletionEvent fn()
    {
        return [this](int status) {
            statuses.push_back(status);
            allOnGui = allOnGui && onGuiThread();
        };
    }
    bool wait(std::chrono::milliseconds limit = 3000ms)
    {
        return pumpUntil([this] { return !statuses.empty(); }, limit);
    }
};

inline Bytes framed(const Bytes &payload)
{
    // Sized once and filled in place: growing a one-byte vector by insert
    // draws a false -Warray-bounds from GCC 12 at -O2.
    Bytes f(payload.size() + 2);
    f.front() = static_cast<uint8_t>(payload.size() + 2);
    std::copy(payload.begin(), payload.end(), f.begin() + 1);
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < f.size(); ++i)
        sum += f[i];
    f.back() = static_cast<uint8_t>(0x100 - (sum & 0xFF));
    return f;
}

inline Bytes textFrame(const std::string &text, uint16_t arg)
{
    Bytes p {0x0D};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    p.push_back(static_cast<uint8_t>(arg & 0xFF));
    p.push_back(static_cast<uint8_t>(arg >> 8));
    return framed(p);
}

inline const Bytes kFwQuery {0x04, 0x71, 0x1C, 0x6F};
inline const Bytes kMlfwProbe {0x04, 0xE0, 0xA2, 0x7A};

} // namespace linktest
