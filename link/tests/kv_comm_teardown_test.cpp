// Destroying the link at the worker's most delicate moments, and handlers
// that delete the link they are called by.
#include "link/kv_comm_command.h"
#include "link/tests/link_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace linktest;

namespace {
QString pathOf(const PtyPair &pty) { return QString::fromStdString(pty.path()); }

// Widens the window between the worker's drain of its wake-up pipe and its
// test for termination while the object lives.
class WidenedPass {
public:
    WidenedPass() { kvlink::WorkerPassHook.store(&pause); }
    ~WidenedPass() { kvlink::WorkerPassHook.store(nullptr); }

private:
    static void pause() { std::this_thread::sleep_for(300us); }
};

// Sends a byte after the limit unless disarmed first: a worker that lost its
// wake-up then still ends, and the test fails instead of hanging for an hour.
class Rescue {
public:
    Rescue(PtyPair &pty, std::chrono::milliseconds after)
        : thread_([this, &pty, after] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, after, [this] { return disarmed_; }))
                  pty.send({0x00});
          })
    {
    }
    ~Rescue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            disarmed_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool disarmed_ = false;
    std::thread thread_;
};

std::chrono::steady_clock::duration timedReset(std::unique_ptr<KV_Comm> &comm, PtyPair &pty)
{
    Rescue rescue(pty, 3s);
    auto start = std::chrono::steady_clock::now();
    comm.reset();
    return std::chrono::steady_clock::now() - start;
}
} // namespace

TEST(LinkTeardown, DestructionRightAfterACompletionOrDuringFramesNeverBlocks)
{
    WidenedPass widened;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        auto comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, pathOf(pty), 1280);
        comm->ShowPrintPackets = true;
        int calls = 0;
        comm->OnMessage = [&](const std::string &) { ++calls; };
        char version[3];
        Completions done;
        comm->QueryFirmwareVersion(version, done.fn());
        ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
        pty.send(framed({0x71, 0x1C, '3', '3', '9'}));
        if (i % 2 == 0) {
            // The worker has just delivered and starts its next pass.
            ASSERT_TRUE(done.wait());
        } else {
            for (int k = 0; k < 5; ++k)
                pty.send(textFrame("busy %d", static_cast<uint16_t>(k)));
        }
        EXPECT_LT(timedReset(comm, pty), 1s);
        pumpFor(1ms);
        EXPECT_LE(done.statuses.size(), 1u);
        pty.receive(64, 0); // nothing is left for the next link
    }
}

// A handler that deletes the link: the message, the completion and the
// request in progress afterwards leave nothing behind (the sanitizers watch).
TEST(LinkTeardown, HandlersMayDeleteTheLink)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    enum Where { OnMessage, InCompletion, InCompletionAfterChaining };
    for (Where where : {OnMessage, InCompletion, InCompletionAfterChaining}) {
        SCOPED_TRACE(where);
        auto comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, pathOf(pty), 1280);
        comm->ShowPrintPackets = true;
        char version[3];
        std::vector<int> statuses;
        std::string seen;
        if (where == OnMessage) {
            comm->OnMessage = [&](const std::string &text) {
                comm.reset();
                seen = text; // the text outlives the link
            };
            comm->QueryFirmwareVersion(version, [&](int s) { statuses.push_back(s); });
            ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
            pty.send(textFrame("fatal %d", 7));
        } else {
            comm->QueryFirmwareVersion(version, [&](int s) {
                statuses.push_back(s);
                if (where == InCompletionAfterChaining)
                    comm->ClearLog([&](int s2) { statuses.push_back(s2); });
                comm.reset();
            });
            ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
            pty.send(framed({0x71, 0x1C, '3', '3', '9'}));
        }
        ASSERT_TRUE(pumpUntil([&] { return !comm; }));
        pumpFor(600ms); // past every time-out
        if (where == OnMessage) {
            EXPECT_EQ(seen, "fatal 7");
            EXPECT_TRUE(statuses.empty());
        } else {
            EXPECT_EQ(statuses, std::vector<int> {COMM_OK});
        }
        pty.receive(64, 50);
    }
}
