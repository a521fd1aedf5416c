#include "platform/gui_call.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using kvtest::pumpUntil;

TEST(GuiCallBridge, RunsOnTheGuiThreadAndWaits)
{
    kv::GuiCallBridge bridge;
    QThread *gui = QThread::currentThread();
    std::atomic<bool> ranOnGui {false}, returned {false}, result {false};
    std::thread worker([&] {
        result = bridge.call([&] { ranOnGui = QThread::currentThread() == gui; });
        returned = true;
    });
    // Judged before the join, which would wait out any late return.
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(ranOnGui);
}

TEST(GuiCallBridge, CancelReleasesTheWorkerAndThePendingCallNeverRuns)
{
    auto bridge = std::make_unique<kv::GuiCallBridge>();
    std::atomic<bool> ran {false}, returned {false}, result {true};
    std::thread worker([&] {
        result = bridge->call([&] { ran = true; });
        returned = true;
    });
    // The GUI thread does not serve the call: as an owner being destroyed.
    EXPECT_TRUE(kvtest::waitUnpumped([&] { return bridge->waiting(); }));
    EXPECT_FALSE(returned);
    bridge->cancel();
    // Released by the cancel itself, not by some later time-out.
    EXPECT_TRUE(kvtest::waitUnpumped([&] { return returned.load(); }));
    worker.join();
    EXPECT_FALSE(result);
    bridge.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    kv::GuiCallBridge other;
    other.cancel();
    std::thread late([&] { EXPECT_FALSE(other.call([&] { ran = true; })); });
    late.join();
    EXPECT_FALSE(ran);
}

TEST(GuiCallBridge, OwnerDestroyedInsideTheCallReleasesTheWorker)
{
    auto bridge = std::make_unique<kv::GuiCallBridge>();
    std::atomic<bool> returned {false};
    std::thread worker([&] {
        bridge->call([&] { bridge.reset(); }); // destroys its own bridge
        returned = true;
    });
    // Judged before the join: after it, returned would hold in any case (a
    // worker that never returns hangs the join and the run's time-out says so).
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    EXPECT_EQ(bridge, nullptr);
    worker.join();
}

TEST(PostToGui, ReturnsAtOnceRunsLaterOnTheGuiThreadAndDiesWithItsTarget)
{
    QThread *gui = QThread::currentThread();
    auto target = std::make_unique<QObject>();
    std::atomic<bool> ranOnGui {false}, dropped {false};
    std::thread worker([&] {
        // The GUI thread is not serving: posting must not wait for it.
        EXPECT_TRUE(kv::postToGui(target.get(), [&] { ranOnGui = QThread::currentThread() == gui; }));
    });
    worker.join();
    EXPECT_FALSE(ranOnGui);
    EXPECT_TRUE(pumpUntil([&] { return ranOnGui.load(); }));

    std::thread late([&] { kv::postToGui(target.get(), [&] { dropped = true; }); });
    late.join();
    target.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dropped);
}
