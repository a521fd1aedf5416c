/*
 * Drives a dpcomm_t receiver over a serial port opened on a simulated instrument: get_reply hands
 * back whole frames, get_message hands back formatted texts, and the notify callback, counted
 * here, fires while texts wait. The cases cover outgoing framing, resynchronising after junk, a
 * stalled frame, a port reopened underneath the receiver, text formatting and the receiver's pace
 * after a hang-up.
 */
#include "console/dp_comm.h"
#include "console/serial_port.h"
#include "console/tests/console_test_support.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using consoletest::Bytes;
using consoletest::framed;
using consoletest::waitFor;

namespace {
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.open()) << "port error " << port.get_error();
        ASSERT_TRUE(comm.start());
    }
    Bytes nextReply(unsigned ms = 3000)
    {
        uint8_t dst[256] = {};
        if (!comm.get_reply(dst, ms))
            return {};
        // The first reply byte is its length, so dst[0] bounds the copy; a wait that times out
        // returns an empty vector.
        return Bytes(dst, dst + dst[0]);
    }

    sim::Instrument inst;
    serialport_t port {"Simulated instrument", inst.devicePath()};
    std::atomic<int> notifies {0};
    // Members are built in declaration order: the port needs the instrument's device path and comm
    // needs the port, and comm is destroyed first.
    dpcomm_t comm {[this] { ++notifies; }, &port};
};
} // namespace

TEST_F(Transport, WorkedFramesGoOutAndComeBackWhole)
{
    inst.setHandler(sim::Cmd::ANY, [](const sim::Request &) { return sim::Reply::silence(); });
    const uint8_t fw[] = {0x1C};
    ASSERT_TRUE(comm.send(fw, 1));
    const uint8_t pattern[] = {0x39, 0x05};
    ASSERT_TRUE(comm.send(pattern, 2));
    ASSERT_TRUE(inst.waitForHostFrames(2, 3s));
    auto t = inst.transcript();
    std::vector<Bytes> sent;
    for (const auto &e : t)
        if (e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Frame)
            sent.push_back(e.bytes);
    ASSERT_EQ(sent.size(), 2u);
    // Worked frame: the length 4 covers 71 1C plus the length and checksum bytes; 04 + 71 + 1C =
    // 91, and 100 - 91 = 6F brings the byte sum to zero.
    EXPECT_EQ(sent[0], (Bytes {0x04, 0x71, 0x1C, 0x6F}));
    EXPECT_EQ(sent[1], (Bytes {0x05, 0x71, 0x39, 0x05, 0x4C}));

    // Two complete frames arrive in one burst and must come out as two separate replies.
    inst.sendRaw({0x04, 0x71, 0x0C, 0x7F, 0x05, 0x71, 0x28, 0x01, 0x61});
    EXPECT_EQ(nextReply(), (Bytes {0x04, 0x71, 0x0C, 0x7F}));
    EXPECT_EQ(nextReply(), (Bytes {0x05, 0x71, 0x28, 0x01, 0x61})); // kept in the assembly buffer

    uint8_t big[253] = {};
    // 253 data bytes plus the type, length and checksum bytes would need a length byte of 256.
    EXPECT_FALSE(comm.send(big, 253));
}

TEST_F(Transport, ResynchronisesOnStrayBadAndUnknownFrames)
{
    const Bytes good = {0x05, 0x71, 0x28, 0x01, 0x61};
    Bytes badChecksum = good;
    badChecksum.back() ^= 1;
    const Bytes unknownType = framed({0x72, 0x28, 0x01});
    struct Case {
        const char *name;
        Bytes before;
    };
    const Case cases[] = {
        {"stray 00", {0x00}},
        {"stray 01", {0x01}},
        {"stray 02", {0x02}},
        {"bad checksum", badChecksum},
        {"unknown type", unknownType},
    };
    for (const Case &c : cases) {
        Bytes burst = c.before;
        burst.insert(burst.end(), good.begin(), good.end());
        inst.sendRaw(burst);
        EXPECT_EQ(nextReply(), good) << c.name;
        // Junk in front must neither hide the good frame nor add a second reply within 150 ms.
        EXPECT_TRUE(nextReply(150).empty()) << c.name;
    }
}

TEST_F(Transport, AFrameThatStallsIsLostAndTheNextIsFound)
{
    // This frame announces five bytes but stops after three; the rest comes in a later write, and
    // only the 04 frame that follows may be delivered.
    inst.sendRaw({0x05, 0x71, 0x28});
    inst.sendRaw({0x01, 0x61, 0x04, 0x71, 0x0C, 0x7F}, 400);
    EXPECT_EQ(nextReply(5000), (Bytes {0x04, 0x71, 0x0C, 0x7F}));
    EXPECT_TRUE(nextReply(300).empty());
}

TEST_F(Transport, TheReceiverOutlivesAPortClosedAndReopenedUnderIt)
{
    ASSERT_TRUE(port.close());
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    inst.sendRaw({0x04, 0x71, 0x0C, 0x7F});
    EXPECT_EQ(nextReply(), (Bytes {0x04, 0x71, 0x0C, 0x7F}));
}

TEST_F(Transport, TextsAreFormattedSafelyAndNotifyRepeatsWhileTheyWait)
{
    struct Case {
        Bytes payload; // after the type byte
        std::string expected;
    };
    auto text = [](const std::string &s, Bytes tail) {
        Bytes b(s.begin(), s.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Arguments follow the text's NUL, low byte first: 2C 01 is 300 and a lone 2C gives 44, and
    // only the first %d or %u takes the one argument while other conversions stay literal.
    const Case cases[] = {
        {text("Level %d", {0, 0x2C, 0x01}), "Level 300"},
        {text("Value %u", {0, 0x80, 0x00}), "Value 128"},
        {text("100% plain", {0, 0x2C, 0x01}), "100% plain"},
        {text("No conversion", {0, 0x05, 0x00}), "No conversion"},
        {text("Low %d", {0, 0x2C}), "Low 44"},             // missing high byte
        {text("Nothing %d", {0}), "Nothing 0"},            // no argument bytes
        {text("Unended %d", {}), "Unended 0"},             // no NUL: ends at the frame
        {text("%s %n %d %d %x", {0, 7, 0}), "%s %n 7 %d %x"}, // one argument only
    };
    for (const Case &c : cases) {
        Bytes payload = {0x0D};
        payload.insert(payload.end(), c.payload.begin(), c.payload.end());
        inst.sendFrame(payload);
    }
    // Every text is still queued, so notify must repeat at least three times.
    ASSERT_TRUE(waitFor([&] { return notifies.load() >= 3; })); // repeats while untaken
    for (const Case &c : cases) {
        std::string got;
        ASSERT_TRUE(waitFor([&] { return comm.get_message(got); }));
        EXPECT_EQ(got, c.expected);
    }

    // 240 x's plus "%d" must come out cut to at most 199 characters.
    std::string longText(240, 'x');
    longText += "%d";
    inst.sendText(longText, 1);
    std::string got;
    ASSERT_TRUE(waitFor([&] { return comm.get_message(got); }));
    EXPECT_LE(got.size(), 199u);
    EXPECT_EQ(got.substr(0, 10), "xxxxxxxxxx");
    // The long text produced exactly one message.
    EXPECT_FALSE(comm.get_message(got));
}

TEST_F(Transport, AfterAHangUpTheReceiverRestsBetweenPasses)
{
    inst.hangUp();
    ASSERT_TRUE(waitFor([&] { return port.get_state() == serialport_t::Stopped; }));
    std::this_thread::sleep_for(100ms);
    const unsigned before = comm.passes();
    std::this_thread::sleep_for(1s);
    const unsigned passes = comm.passes() - before;
    EXPECT_GE(passes, 1u);
    EXPECT_LE(passes, 25u); // about ten a second; a spinning receiver makes thousands
    comm.stop();
}

TEST(TransportStart, StopJoinsAndAStoppedTransportHasNoQueues)
{
    sim::Instrument inst;
    serialport_t port("p", inst.devicePath());
    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    // A null notify callback is accepted.
    dpcomm_t comm(nullptr, &port);
    ASSERT_TRUE(comm.start());
    comm.stop();
    uint8_t dst[256];
    std::string text;
    // After stop there are no queues, so both gets fail at once; a second stop and a restart still
    // work.
    EXPECT_FALSE(comm.get_reply(dst, 10));
    EXPECT_FALSE(comm.get_message(text));
    comm.stop(); // twice is harmless
    ASSERT_TRUE(comm.start());
}
