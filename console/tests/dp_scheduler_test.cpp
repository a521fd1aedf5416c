// The HDCP poller against the simulated instrument.
#include "console/dp_protocol.h"
#include "console/dp_scheduler.h"
#include "console/serial_port.h"
#include "console/tests/console_test_support.h"
#include "platform/prompter.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kvtest::waitUnpumped;

namespace {

class Poller : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.open()) << "port error " << port.get_error();
        ASSERT_TRUE(proto.connect(&port));
    }
    void TearDown() override
    {
        poller.reset();
        proto.disconnect();
    }
    void Start()
    {
        poller = std::make_unique<dpscheduler_t>(&proto, [this](uint16_t word) {
            std::lock_guard<std::mutex> g(lock);
            words.push_back(word);
        });
    }
    std::vector<uint16_t> Words()
    {
        std::lock_guard<std::mutex> g(lock);
        return words;
    }
    bool WaitForWord(uint16_t word)
    {
        return waitUnpumped([&] {
            auto w = Words();
            return !w.empty() && w.back() == word;
        });
    }
    unsigned Queries() const { return inst.commandCount(sim::Cmd::QUERY_HDCP_STATUS); }

    sim::Instrument inst;
    serialport_t port {"Simulated instrument", inst.devicePath()};
    kv::ScriptedPrompter prompter;
    dpprotocol_t proto {[] {}, &prompter};
    std::mutex lock;
    std::vector<uint16_t> words;
    std::unique_ptr<dpscheduler_t> poller;
};

// Times of the status queries received and of the replies sent.
struct PollTimes {
    std::vector<Clock::time_point> queries, replies;
};
PollTimes pollTimes(const sim::Instrument &inst)
{
    PollTimes t;
    for (const auto &e : inst.transcript()) {
        const sim::Bytes p = e.payload();
        if (p.size() < 2 || p[0] != 0x71 || p[1] != 0x22)
            continue;
        if (e.dir == sim::Direction::FromHost)
            t.queries.push_back(e.at);
        else if (e.dir == sim::Direction::ToHost)
            t.replies.push_back(e.at);
    }
    return t;
}

} // namespace

TEST_F(Poller, StartsOffThenPollsEvery700msAfterTheLastReply)
{
    inst.setHdcpStatus(0x1F01);
    Start();
    EXPECT_FALSE(poller->get_enabled());
    EXPECT_EQ(poller->get_status(), 0);
    std::this_thread::sleep_for(1600ms); // two intervals: nothing is asked while off
    EXPECT_EQ(Queries(), 0u);

    poller->set_enabled(true);
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::QUERY_HDCP_STATUS, 1, 3s));
    ASSERT_TRUE(WaitForWord(0x1F01));
    EXPECT_EQ(poller->get_status(), 0x1F01);
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::QUERY_HDCP_STATUS, 3, 6s));

    const PollTimes t = pollTimes(inst);
    ASSERT_GE(t.queries.size(), 3u);
    ASSERT_GE(t.replies.size(), 2u);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GE(t.queries[i] - t.replies[i - 1], std::chrono::milliseconds(dpscheduler_t::kIntervalMs)) << i;
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(Poller, SwitchingOffNotifiesZeroAtOnceAndStopsTheQueries)
{
    inst.setHdcpStatus(0x0701);
    Start();
    poller->set_enabled(true);
    ASSERT_TRUE(WaitForWord(0x0701));

    const unsigned before = Queries();
    poller->set_enabled(false);
    EXPECT_EQ(Words().back(), 0); // before set_enabled returned
    EXPECT_EQ(poller->get_status(), 0);
    // Three intervals: a poll already past its check may still ask once,
    // a poller still running would ask at least twice more.
    std::this_thread::sleep_for(2200ms);
    EXPECT_LE(Queries(), before + 1);
    EXPECT_EQ(Words().back(), 0);
    EXPECT_EQ(poller->get_status(), 0);
}

TEST_F(Poller, RefusedPollGivesZero)
{
    inst.setHdcpStatus(0x0300);
    Start();
    poller->set_enabled(true);
    ASSERT_TRUE(WaitForWord(0x0300));
    inst.addFault(sim::Cmd::QUERY_HDCP_STATUS, sim::Fault::nack());
    ASSERT_TRUE(WaitForWord(0));
    EXPECT_EQ(poller->get_status(), 0);
    ASSERT_TRUE(WaitForWord(0x0300)); // the next poll is answered again
    EXPECT_TRUE(prompter.records().empty());
}

// A poll whose reply comes after the poller was switched off publishes
// nothing: the status stays 0 and the last notice is the 0 of switching off.
TEST_F(Poller, APollEndingAfterSwitchOffPublishesNothing)
{
    inst.setHdcpStatus(0x1F01);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    inst.setHandler(sim::Cmd::QUERY_HDCP_STATUS, [&](const sim::Request &) {
        std::unique_lock<std::mutex> g(m);
        cv.wait_for(g, 5s, [&] { return release; }); // the bound only ends a failing wait
        return sim::Reply::useDefault();
    });
    Start();
    poller->set_enabled(true);
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::QUERY_HDCP_STATUS, 1, 3s));
    poller->set_enabled(false);
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(waitUnpumped([&] { return poller->polls_done() >= 1; }));
    EXPECT_EQ(poller->get_status(), 0);
    EXPECT_EQ(Words(), std::vector<uint16_t> {0});
    poller.reset();
    inst.clearHandler(sim::Cmd::QUERY_HDCP_STATUS);
}

TEST_F(Poller, CommandsOfAnotherThreadNeverOverlapAPoll)
{
    inst.setLatency(15); // each reply takes a while, so an unguarded command would overlap it
    inst.setHdcpStatus(0x0100);
    Start();
    poller->set_enabled(true);
    unsigned ok = 0, sent = 0;
    while (poller->polls_done() < 3 && sent < 2000) {
        char version[3];
        ++sent;
        ok += proto.get_fw_version(version) ? 1 : 0;
        std::this_thread::sleep_for(1ms); // lets the poller take the mutex too
    }
    EXPECT_GE(poller->polls_done(), 3u);
    EXPECT_EQ(ok, sent);
    EXPECT_EQ(inst.overlapCount(), 0u);
    EXPECT_EQ(poller->get_status(), 0x0100);
}

TEST_F(Poller, DeletingWhileAPollWaitsOnASilentInstrumentReturnsAfterItsTimeOut)
{
    inst.setHandler(sim::Cmd::QUERY_HDCP_STATUS, [](const sim::Request &) { return sim::Reply::silence(); });
    Start();
    poller->set_enabled(true);
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::QUERY_HDCP_STATUS, 1, 3s));
    const auto t0 = Clock::now();
    poller.reset();
    // One reply time-out (2 s) at most; the rest is slack for a loaded machine.
    EXPECT_LT(Clock::now() - t0, 3500ms);
}
