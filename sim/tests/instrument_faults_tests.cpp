// The simulated instrument's faults on the wire, hang-ups and port handling,
// seen from a plain POSIX client.
#include "sim/tests/sim_test_support.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;
using namespace simtest;

// --- faults on the wire ------------------------------------------------------------------

TEST_F(SimInstrument, FaultNackAndWrongCode)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::nack());
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::wrongCode(0x0C), 2);
    EXPECT_EQ(ask(cmd({0x1C})), kNack);
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x0C, '3', '3', '9'}));
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
    // A NACK for a boot-loader step is the untyped 0B.
    inst.addFault(sim::Cmd::BOOT_DBG_ON, sim::Fault::nack());
    EXPECT_EQ(client.transact({0x03, 0x09, 0xF4}), frame({0x0B}));
}


TEST_F(SimInstrument, FaultSilenceAndDelay)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::silence());
    client.write(cmd({0x1C}));
    EXPECT_TRUE(client.readFor(300ms).empty());
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::delay(400));
    const auto t0 = simtest::Clock::now();
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_GE(simtest::Clock::now() - t0, 350ms);
    // Faults for ever (times 0) until cleared; Cmd::ANY matches every command.
    inst.addFault(sim::Cmd::ANY, sim::Fault::nack(), 1, 0);
    EXPECT_EQ(ask(cmd({0x1C})), kNack);
    EXPECT_EQ(ask(cmd({0x19})), kNack);
    inst.clearFaults();
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
}

TEST_F(SimInstrument, SilencedResultQueryDoesNotConsumeTheResult)
{
    inst.setTestScript(4, {sim::ResultStep::failed(1, 1, "first"), sim::ResultStep::passed()});
    startTest(4);
    inst.addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::silence());
    client.write(cmd({0x11}));
    EXPECT_TRUE(client.readFor(300ms).empty());
    EXPECT_EQ(ask(cmd({0x11}))[2], 0); // the retry gets the first result
    // A delayed (executed) reply does move on.
    inst.addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::delay(50));
    EXPECT_EQ(ask(cmd({0x11}))[2], 1);
}


TEST(SimHangUp, HangUpFromTheTestThread)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    inst.hangUp();
    EXPECT_TRUE(inst.isHungUp());
    EXPECT_TRUE(c.waitHangUp(3s));
    EXPECT_FALSE(inst.waitForHostFrames(5, 50ms));
}

// A hung-up instrument keeps its terminal's number while it lives: another
// instrument made meanwhile never gets the old path, so a client reopening
// that path cannot reach (and lock) somebody else's terminal.
TEST(SimHangUp, TheOldPathIsNeverAnotherInstrumentsTerminal)
{
    sim::Instrument first;
    {
        RawClient c(first.devicePath());
        ASSERT_TRUE(c.ok());
        first.hangUp();
        EXPECT_TRUE(c.waitHangUp(3s));
    }
    for (int i = 0; i < 8; ++i) {
        sim::Instrument next;
        EXPECT_NE(next.devicePath(), first.devicePath());
    }
    RawClient again(first.devicePath());
    EXPECT_FALSE(again.ok());
}

// --- port -------------------------------------------------------------------------------

TEST(SimPort, ClientClosesAndReopens)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(inst.waitForClientOpen(true, 3s));
    ASSERT_EQ(::ioctl(c.fd(), TIOCEXCL), 0);
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    // A reply still queued when the port closes is lost with the port.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::delay(400));
    c.write(cmd({0x1C}));
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::QUERY_FW_VER1, 2, 3s));
    c.close();
    ASSERT_TRUE(inst.waitForClientOpen(false, 3s));
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(inst.waitForClientOpen(true, 3s));
    int excl = 1;
    ASSERT_EQ(::ioctl(c.fd(), TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 0); // exclusive use ended with the last close
    EXPECT_TRUE(c.readFor(600ms).empty());
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    // Many times over.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(c.open());
        EXPECT_EQ(payload(c.transact(cmd({0x19})))[1], 0x19) << "round " << i;
    }
    c.close();
    ASSERT_TRUE(inst.waitForClientOpen(false, 3s));
    EXPECT_EQ(inst.clientOpenCount(), 22u);
    // Nothing is sent while the port is closed.
    inst.sendText("nobody listens");
    ASSERT_TRUE(inst.waitUntilSent(3s));
    ASSERT_TRUE(c.open());
    EXPECT_TRUE(c.readFor(200ms).empty());
}

TEST(SimPort, StaleHalfFrameIsDroppedAndTheNextFrameServed)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    // A stray length byte followed (much later) by a whole frame.
    c.write({0x71});
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    // Garbage just before a frame is skipped by resynchronisation.
    c.write({0x05, 0x00, 0x00});
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    auto t = inst.transcript();
    const auto garbage = std::count_if(t.begin(), t.end(), [](const sim::TranscriptEntry &e) {
        return e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Raw;
    });
    EXPECT_GE(garbage, 2);
}

