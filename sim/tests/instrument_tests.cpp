// The simulated instrument seen from a plain POSIX client on its device path:
// Pendrik's command set, the test-run commands as a test run uses them, the
// boot loader, faults on the wire, port reopening.
#include "sim/instrument.h"
#include "sim/tests/raw_client.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::frame;
using simtest::payload;
using simtest::RawClient;
using simtest::validFrame;

namespace {

constexpr std::uint8_t Q = 0x71;

Bytes cmd(std::initializer_list<std::uint8_t> rest)
{
    Bytes p{Q};
    p.insert(p.end(), rest);
    return frame(p);
}

Bytes cmdv(std::uint8_t code, const Bytes &args)
{
    Bytes p{Q, code};
    p.insert(p.end(), args.begin(), args.end());
    return frame(p);
}

// A connected instrument and client.
struct Fixture : ::testing::Test
{
    sim::Instrument inst;
    RawClient client{inst.devicePath()};

    void SetUp() override
    {
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(inst.waitForClientOpen(true, 3s));
    }
    // Sends a command and returns the reply's payload (checked frame).
    Bytes ask(const Bytes &f)
    {
        Bytes r = client.transact(f);
        EXPECT_TRUE(validFrame(r)) << sim::wire::hex(r);
        return payload(r);
    }
    Bytes startTest(std::uint8_t id, std::uint8_t fill = 0)
    {
        Bytes args{id};
        for (int i = 0; i < 17; ++i)
            args.push_back(static_cast<std::uint8_t>(fill + i));
        return ask(cmdv(0x10, args));
    }
};

using SimInstrument = Fixture;

const Bytes kAck{Q, 0x0C};
const Bytes kNack{Q, 0x0B};

} // namespace

// --- smoke ------------------------------------------------------------------

TEST(SimSmoke, DevicePathIsAPseudoTerminalInRawMode)
{
    sim::Instrument inst;
    ASSERT_FALSE(inst.devicePath().empty());
    struct stat st{};
    ASSERT_EQ(::stat(inst.devicePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(::isatty(c.fd()));
    termios t{};
    ASSERT_EQ(::tcgetattr(c.fd(), &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

TEST(SimSmoke, FirmwareVersionAndBootLoaderStep)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    // QUERY_FW_VER1: 04 71 1C 6F, answered 71 1C "339".
    Bytes r = c.transact({0x04, 0x71, 0x1C, 0x6F});
    EXPECT_EQ(r, frame({0x71, 0x1C, '3', '3', '9'}));
    // BOOT_DBG_ON: 03 09 F4, answered by a frame holding only ACK.
    r = c.transact({0x03, 0x09, 0xF4});
    EXPECT_EQ(r, (Bytes{0x03, 0x0C, 0xF1}));
    ASSERT_TRUE(inst.waitForHostFrames(2, 2s));
    auto frames = inst.hostFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (Bytes{0x71, 0x1C}));
    EXPECT_EQ(frames[1], (Bytes{0x09}));
}

TEST(SimSmoke, ControlCharactersAreData)
{
    // 0x0D, 0x11 and 0x13 pass both ways untouched.
    sim::Instrument inst;
    inst.setFirmwareVersion("\x11\x13\x0D");
    inst.setDpcd(0x11, {0x13});
    RawClient c(inst.devicePath());
    Bytes r = c.transact(cmd({0x1C}));
    EXPECT_EQ(payload(r), (Bytes{Q, 0x1C, 0x11, 0x13, 0x0D}));
    r = c.transact(cmd({0x1A, 0x00, 0x11}));
    EXPECT_EQ(payload(r), (Bytes{Q, 0x1A, 0x13}));
    r = c.transact(cmd({0x1B, 0x00, 0x0D, 0x0A}));
    EXPECT_EQ(payload(r), kAck);
    EXPECT_EQ(inst.dpcdByte(0x0D), 0x0A);
}

// --- commands -------------------------------------------------------------------

TEST_F(SimInstrument, FirmwareVersionIsScriptable)
{
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
    inst.setFirmwareVersion("412");
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '4', '1', '2'}));
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_FW_VER1), 2u);
}

TEST_F(SimInstrument, LegacyProbeIsSilentByDefault)
{
    client.write({0x04, 0xE0, 0xA2, 0x7A});
    EXPECT_TRUE(client.readFor(300ms).empty());
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_MLFW_VER1), 1u);
    inst.setLegacyProbe(sim::LegacyProbe::Answer);
    EXPECT_EQ(client.transact({0x04, 0xE0, 0xA2, 0x7A}), frame({0xE2, 0xA2}));
    inst.setLegacyProbe(sim::LegacyProbe::Refuse);
    EXPECT_EQ(client.transact({0x04, 0xE0, 0xA2, 0x7A}), frame({0x0B}));
}

TEST_F(SimInstrument, UnknownCommandAndWrongLengthAreRefused)
{
    EXPECT_EQ(ask(cmd({0x55})), kNack);
    EXPECT_EQ(ask(cmd({0x1C, 0x00})), kNack); // strict: no arguments expected
    inst.setStrictLengths(false);
    EXPECT_EQ(ask(cmd({0x1C, 0x00})), (Bytes{Q, 0x1C, '3', '3', '9'}));
}

TEST_F(SimInstrument, ColourFormatsAndDeviceIdentificationAreRecorded)
{
    EXPECT_EQ(ask(cmdv(0x21, {8, 3, 0x01, 0x02, 0x10})), kAck);
    Bytes id{0x00, 0x1B, 0xC5, 'K', 'V', 'S', 'I', 'M', '1', 0x02, 0x03, 0x09};
    EXPECT_EQ(ask(cmdv(0x3F, id)), kAck);
    auto colours = inst.colorFormats();
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].bitsPerColor, 8);
    EXPECT_EQ(colours[0].formatIds, (Bytes{0x01, 0x02, 0x10}));
    auto ids = inst.deviceIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(Bytes(ids[0].begin(), ids[0].end()), id);
    // A count that disagrees with the ids sent, and an 11-byte block: refused.
    EXPECT_EQ(ask(cmdv(0x21, {8, 4, 0x01})), kNack);
    EXPECT_EQ(ask(cmdv(0x3F, Bytes(11, 0))), kNack);
    // Zero formats is a valid list.
    EXPECT_EQ(ask(cmdv(0x21, {6, 0})), kAck);
}

TEST_F(SimInstrument, TestRunWithQuestionIntermediateResultAndLog)
{
    Bytes log1{'o', 'n', 'e', 0};
    inst.setTestScript(0x21, {
        sim::ResultStep::question(4, "Is the picture stable?", 1),
        sim::ResultStep::intermediate("half way").withLog(log1),
        sim::ResultStep::passed().withLogLine("two"),
    });
    EXPECT_EQ(startTest(0x21, 0x40), kAck);
    auto started = inst.startedTests();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].id, 0x21);
    ASSERT_EQ(started[0].caps.size(), 17u);
    EXPECT_EQ(started[0].caps[0], 0x40);
    EXPECT_EQ(started[0].caps[16], 0x50);

    // The question: 71 11 + 84 bytes.
    Bytes r = ask(cmd({0x11}));
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[2], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[6])), "Is the picture stable?");
    EXPECT_EQ(r[85], 0);
    // Unanswered, it is asked again.
    r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 4);
    EXPECT_EQ(ask(cmd({0x1E, 1})), kAck);

    // The intermediate result, its log, the clear, the answer 0.
    r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 5);
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x04, 0x00}));
    EXPECT_EQ(ask(cmd({0x13, 4})), (Bytes{Q, 0x13, 'o', 'n', 'e', 0}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    EXPECT_EQ(ask(cmd({0x1E, 0})), kAck);

    // The final result and its log.
    r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x04, 0x00}));
    EXPECT_EQ(ask(cmd({0x13, 4})), (Bytes{Q, 0x13, 't', 'w', 'o', 0}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    // After the last step the last result is repeated, without more log.
    r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x00, 0x00}));

    EXPECT_EQ(inst.guiAnswers(), (Bytes{1, 0}));
    EXPECT_EQ(inst.answerMismatches(), 0u);
    EXPECT_EQ(inst.clearLogCount(), 2u);
}

TEST_F(SimInstrument, OperatorAnswerChoosesTheScriptsBranch)
{
    inst.setTestScript(3, {
        sim::ResultStep::question(7, "Pass or fail?", 1)
            .orElse({sim::ResultStep::failed(2, 1, "operator said fail")}),
        sim::ResultStep::passed(),
    });
    EXPECT_EQ(startTest(3), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 7);
    EXPECT_EQ(ask(cmd({0x1E, 0})), kAck);
    Bytes r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[4], 2);
    EXPECT_EQ(r[5], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[6])), "operator said fail");
    EXPECT_EQ(inst.answerMismatches(), 1u);

    // The expected answer follows the main line; a restart begins again.
    EXPECT_EQ(startTest(3), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 7);
    EXPECT_EQ(ask(cmd({0x1E, 1})), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 1);
    EXPECT_EQ(inst.answerMismatches(), 1u);
}

TEST_F(SimInstrument, TestsWithoutScriptPassAndResultNeedsAStartedTest)
{
    EXPECT_EQ(ask(cmd({0x11})), kNack);
    EXPECT_EQ(startTest(9), kAck);
    Bytes r = ask(cmd({0x11}));
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[2], 1);
    inst.setDefaultTestScript({sim::ResultStep::skipped("not here")});
    EXPECT_EQ(startTest(10), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 2);
}

TEST_F(SimInstrument, RawResultRecordAndResultDelay)
{
    std::array<std::uint8_t, 84> raw{};
    raw.fill('x');
    raw[0] = 1;
    inst.setTestScript(1, {sim::ResultStep::passed().withRecord(raw).after(300)});
    EXPECT_EQ(startTest(1), kAck);
    const auto t0 = simtest::Clock::now();
    Bytes r = ask(cmd({0x11}));
    EXPECT_GE(simtest::Clock::now() - t0, 250ms);
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[85], 'x'); // the instrument may send a non-zero last byte
}

TEST_F(SimInstrument, LogIsReadInPiecesWithThePositionKeptByTheInstrument)
{
    Bytes log;
    for (int i = 0; i < 450; ++i)
        log.push_back(static_cast<std::uint8_t>(i));
    inst.setTestScript(5, {sim::ResultStep::failed(1, 2, "bad").withLog(log)});
    EXPECT_EQ(startTest(5), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 0);
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x01, 0xC2, 0x00})); // 450
    Bytes got;
    for (int n : {200, 200, 50}) {
        Bytes r = ask(cmd({0x13, static_cast<std::uint8_t>(n)}));
        ASSERT_EQ(r.size(), 2u + n);
        got.insert(got.end(), r.begin() + 2, r.end());
        if (got.size() == 200) {
            EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0xFA, 0x00})); // 250 left
        }
    }
    EXPECT_EQ(got, log);
    EXPECT_EQ(inst.logReadPosition(), 450u);
    // A read of 0 bytes, and past the end: what is left (nothing).
    EXPECT_EQ(ask(cmd({0x13, 0})), (Bytes{Q, 0x13}));
    EXPECT_EQ(ask(cmd({0x13, 10})), (Bytes{Q, 0x13}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    EXPECT_TRUE(inst.log().empty());
}

TEST_F(SimInstrument, LogOverflowFlag)
{
    inst.setTestScript(7, {sim::ResultStep::passed().withLogLine("cut").withOverflow()});
    EXPECT_EQ(startTest(7), kAck);
    ask(cmd({0x11}));
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x04, 0x01}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x00, 0x00}));
    // Past the capacity the surplus is lost and the flag set.
    inst.setLogCapacity(10);
    inst.setLog(Bytes(8, 'a'));
    inst.appendLog(Bytes(5, 'b'));
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x0A, 0x01}));
}

TEST_F(SimInstrument, EdidStoreReadAndWrite)
{
    const Bytes def = sim::Instrument::defaultEdid();
    ASSERT_EQ(def.size(), 128u);
    EXPECT_TRUE(sim::wire::sumIsZero(def.data(), def.size()));
    EXPECT_EQ(Bytes(def.begin(), def.begin() + 8), (Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));

    Bytes r = ask(cmd({0x16, 0x00, 0x00, 0x80}));
    ASSERT_EQ(r.size(), 130u);
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), def);
    r = ask(cmd({0x16, 0x00, 0x08, 0x04}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), Bytes(def.begin() + 8, def.begin() + 12));
    // Beyond the store: refused.
    EXPECT_EQ(ask(cmd({0x16, 0x00, 0x80, 0x80})), kNack);

    // Write block 1 (segment 0, offset 0x80) and block 2 (segment 1, offset 0).
    Bytes b1(128), b2(128);
    for (int i = 0; i < 128; ++i) {
        b1[i] = static_cast<std::uint8_t>(i);
        b2[i] = static_cast<std::uint8_t>(255 - i);
    }
    Bytes args{0x00, 0x80, 0x80};
    args.insert(args.end(), b1.begin(), b1.end());
    EXPECT_EQ(ask(cmdv(0x17, args)), kAck);
    args = {0x01, 0x00, 0x80};
    args.insert(args.end(), b2.begin(), b2.end());
    EXPECT_EQ(ask(cmdv(0x17, args)), kAck);
    EXPECT_EQ(inst.edid().size(), 384u);
    r = ask(cmd({0x16, 0x01, 0x00, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), b2);
    r = ask(cmd({0x16, 0x00, 0x80, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), b1);
    // A block write with a length byte other than 80: refused.
    args[2] = 0x7F;
    EXPECT_EQ(ask(cmdv(0x17, args)), kNack);

    inst.setEdid(b2);
    r = ask(cmd({0x16, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), b2);
}

TEST_F(SimInstrument, DpcdSingleBlockAndBatch)
{
    // Single byte at 16-bit addresses.
    EXPECT_EQ(ask(cmd({0x1A, 0x00, 0x00})), (Bytes{Q, 0x1A, 0x12}));
    EXPECT_EQ(ask(cmd({0x1B, 0x01, 0x07, 0x5A})), kAck);
    EXPECT_EQ(inst.dpcdByte(0x107), 0x5A);
    EXPECT_EQ(ask(cmd({0x1A, 0x01, 0x07})), (Bytes{Q, 0x1A, 0x5A}));

    // Block read of 40 bytes at 0x2000 in three chunks.
    Bytes mem;
    for (int i = 0; i < 40; ++i)
        mem.push_back(static_cast<std::uint8_t>(0xA0 + i));
    inst.setDpcd(0x2000, mem);
    Bytes got;
    for (auto c : {Bytes{0x00, 0x20, 0x00, 0x10}, Bytes{0x10, 0x20, 0x00, 0x10}, Bytes{0x20, 0x20, 0x00, 0x08}}) {
        Bytes r = ask(cmdv(0x41, c));
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[1], 0x41);
        got.insert(got.end(), r.begin() + 2, r.end());
    }
    EXPECT_EQ(got, mem);

    // 20-bit addresses: the top of the space, and beyond it.
    inst.setDpcd(0xFFFFE, {0x01, 0x02});
    EXPECT_EQ(ask(cmd({0x41, 0xFE, 0xFF, 0x0F, 0x02})), (Bytes{Q, 0x41, 0x01, 0x02}));
    EXPECT_EQ(ask(cmd({0x41, 0xFF, 0xFF, 0x0F, 0x02})), kNack);
    EXPECT_EQ(ask(cmd({0x41, 0x00, 0x00, 0x10, 0x01})), kNack);
    EXPECT_EQ(ask(cmd({0x41, 0x00, 0x00, 0x00, 0x11})), kNack); // more than 16
    EXPECT_EQ(ask(cmd({0x41, 0x00, 0x00, 0x00, 0x00})), (Bytes{Q, 0x41}));

    // Batch write: one frame per record.
    EXPECT_EQ(ask(cmd({0x42, 0x10, 0x00, 0x0E, 0x03, 0x01, 0x02, 0x03})), kAck);
    EXPECT_EQ(ask(cmd({0x42, 0x00, 0x30, 0x00, 0x01, 0x77})), kAck);
    EXPECT_EQ(inst.dpcd(0xE0010, 3), (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(inst.dpcdByte(0x3000), 0x77);
    EXPECT_EQ(ask(cmd({0x42, 0x00, 0x30, 0x00, 0x00})), kNack);             // length 0
    EXPECT_EQ(ask(cmd({0x42, 0x00, 0x30, 0x00, 0x02, 0x01})), kNack);       // too few data bytes
}

TEST_F(SimInstrument, LinkStatusAndTraining)
{
    Bytes r = ask(cmd({0x19}));
    ASSERT_EQ(r.size(), 30u);
    EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 14), Bytes(12, 1)); // trained, four lanes
    EXPECT_EQ(ask(cmd({0x18, 0x06, 0x02, 0x01, 0x01, 0x00})), kAck);
    auto lt = inst.linkTrainings();
    ASSERT_EQ(lt.size(), 1u);
    EXPECT_EQ(Bytes(lt[0].params.begin(), lt[0].params.end()), (Bytes{0x06, 0x02, 0x01, 0x01, 0x00}));
    r = ask(cmd({0x19}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 6), (Bytes{1, 1, 0, 0}));
    EXPECT_EQ(inst.dpcdByte(0x100), 0x06);
    EXPECT_EQ(inst.dpcdByte(0x101) & 0x1F, 0x02);
    EXPECT_EQ(inst.dpcdByte(0x202), 0x77);
    EXPECT_EQ(inst.dpcdByte(0x203), 0x00);

    inst.setLinkTrainingSucceeds(false);
    EXPECT_EQ(ask(cmd({0x18, 0x0A, 0x04, 0x01, 0x01, 0x00})), kAck);
    r = ask(cmd({0x19}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), Bytes(28, 0));

    std::array<std::uint8_t, 28> s{};
    for (int i = 0; i < 28; ++i)
        s[i] = static_cast<std::uint8_t>(i);
    inst.setLinkStatus(s);
    r = ask(cmd({0x19}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), Bytes(s.begin(), s.end()));
}

TEST_F(SimInstrument, TextFrames)
{
    inst.sendText("Lane %d trained", 2);
    EXPECT_EQ(client.readFrame(), frame(sim::wire::textPayload("Lane %d trained", 2)));
    // Around a reply.
    inst.addTextOn(sim::Cmd::QUERY_FW_VER1, "before", 1, sim::Instrument::When::BeforeReply);
    inst.addTextOn(sim::Cmd::QUERY_FW_VER1, "after", 0x1234, sim::Instrument::When::AfterReply);
    client.write(cmd({0x1C}));
    EXPECT_EQ(client.readFrame(), frame(sim::wire::textPayload("before", 1)));
    EXPECT_EQ(client.readFrame(), frame({Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(client.readFrame(), frame({0x0D, 'a', 'f', 't', 'e', 'r', 0, 0x34, 0x12}));
    // Once only (times = 1).
    EXPECT_EQ(client.transact(cmd({0x1C})), frame({Q, 0x1C, '3', '3', '9'}));
    // From a test script, before its result.
    inst.setTestScript(2, {sim::ResultStep::passed().withText("step %d", 3)});
    startTest(2);
    client.write(cmd({0x11}));
    EXPECT_EQ(client.readFrame(), frame(sim::wire::textPayload("step %d", 3)));
    Bytes r = client.readFrame();
    ASSERT_EQ(r.size(), 88u);
    EXPECT_EQ(r[3], 1);
    // Delayed.
    const auto t0 = simtest::Clock::now();
    inst.sendText("late", 0, 300);
    EXPECT_EQ(payload(client.readFrame()), sim::wire::textPayload("late", 0));
    EXPECT_GE(simtest::Clock::now() - t0, 250ms);
}

// --- handlers ------------------------------------------------------------------------

TEST_F(SimInstrument, HandlerOverridesACommand)
{
    inst.setHandler(sim::Cmd::CMD_DPCD_READ, [&](const sim::Request &r) {
        if (r.occurrence == 1)
            return sim::Reply::nack();
        if (r.occurrence == 2)
            return sim::Reply::data(0x1A, {0xEE}).text("hi", 5);
        return sim::Reply::useDefault();
    });
    EXPECT_EQ(ask(cmd({0x1A, 0x00, 0x00})), kNack);
    client.write(cmd({0x1A, 0x00, 0x00}));
    EXPECT_EQ(payload(client.readFrame()), (Bytes{Q, 0x1A, 0xEE}));
    EXPECT_EQ(payload(client.readFrame()), sim::wire::textPayload("hi", 5));
    EXPECT_EQ(ask(cmd({0x1A, 0x00, 0x00})), (Bytes{Q, 0x1A, 0x12}));
    inst.clearHandler(sim::Cmd::CMD_DPCD_READ);

    // A handler sees the arguments, may call the instrument, and may fault
    // the default reply.
    sim::Request seen{};
    inst.setHandler(sim::Cmd::CMD_DPCD_WRITE, [&](const sim::Request &r) {
        seen = r;
        inst.setDpcd(0x500, {0x99});
        return sim::Reply::withFault(sim::Fault::badChecksum());
    });
    Bytes raw = client.transact(cmd({0x1B, 0x01, 0x00, 0x42}));
    EXPECT_FALSE(validFrame(raw));
    EXPECT_EQ(seen.args, (Bytes{0x01, 0x00, 0x42}));
    EXPECT_EQ(seen.payload, (Bytes{Q, 0x1B, 0x01, 0x00, 0x42}));
    EXPECT_EQ(inst.dpcdByte(0x100), 0x42);
    EXPECT_EQ(inst.dpcdByte(0x500), 0x99);

    // Cmd::ANY: every command without a handler of its own; also unknown ones.
    inst.setHandler(sim::Cmd::ANY, [](const sim::Request &r) {
        if (r.cmd == sim::typedCmd(0x60))
            return sim::Reply::data(0x60, {1, 2, 3});
        return sim::Reply::useDefault();
    });
    EXPECT_EQ(ask(cmd({0x60})), (Bytes{Q, 0x60, 1, 2, 3}));
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
}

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

TEST_F(SimInstrument, FaultBadChecksumReachesTheWire)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::badChecksum());
    Bytes r = client.transact(cmd({0x1C}));
    Bytes good = frame({Q, 0x1C, '3', '3', '9'});
    ASSERT_EQ(r.size(), good.size());
    EXPECT_EQ(Bytes(r.begin(), r.end() - 1), Bytes(good.begin(), good.end() - 1));
    EXPECT_EQ(r.back(), static_cast<std::uint8_t>(good.back() + 1));
    EXPECT_FALSE(validFrame(r));
    EXPECT_EQ(client.transact(cmd({0x1C})), good);
}

TEST_F(SimInstrument, FaultSplitReplyArrivesInPieces)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::split({2, 3}, 250));
    client.write(cmd({0x1C}));
    const Bytes first = client.readSome(3s);
    ASSERT_FALSE(first.empty());
    // Only the first piece is there: the next comes 250 ms later.
    Bytes all = first;
    EXPECT_EQ(first.size(), 2u);
    const auto t1 = simtest::Clock::now();
    Bytes more = client.read(7 - all.size(), 3s);
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_EQ(all, frame({Q, 0x1C, '3', '3', '9'}));
    EXPECT_GE(simtest::Clock::now() - t1, 150ms);
    auto t = inst.transcript();
    auto it = std::find_if(t.begin(), t.end(), [](const sim::TranscriptEntry &e) {
        return e.dir == sim::Direction::ToHost && e.note.find("split") != std::string::npos;
    });
    EXPECT_NE(it, t.end());
}

TEST_F(SimInstrument, FaultGarbageAndZerosBeforeTheReply)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::garbage({0x55, 0xAA, 0x13}));
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::zeros(3), 2);
    const Bytes good = frame({Q, 0x1C, '3', '3', '9'});
    client.write(cmd({0x1C}));
    Bytes r = client.read(3 + good.size(), 3s);
    Bytes want{0x55, 0xAA, 0x13};
    want.insert(want.end(), good.begin(), good.end());
    EXPECT_EQ(r, want);
    client.write(cmd({0x1C}));
    r = client.read(3 + good.size(), 3s);
    want = {0, 0, 0};
    want.insert(want.end(), good.begin(), good.end());
    EXPECT_EQ(r, want);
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

TEST_F(SimInstrument, FaultHangUpClosesTheLine)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::hangUp());
    client.write(cmd({0x1C}));
    EXPECT_TRUE(client.waitHangUp(3s));
    EXPECT_TRUE(inst.isHungUp());
    struct stat st{};
    EXPECT_NE(::stat(inst.devicePath().c_str(), &st), 0); // the device is gone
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

// --- boot loader ------------------------------------------------------------------------

namespace {

Bytes flashBlock(std::uint32_t addr, const Bytes &data, bool goodCrc = true)
{
    Bytes b{static_cast<std::uint8_t>(addr >> 24), static_cast<std::uint8_t>(addr >> 16),
            static_cast<std::uint8_t>(addr >> 8), static_cast<std::uint8_t>(addr)};
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    b.insert(b.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                       static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    b.insert(b.end(), data.begin(), data.end());
    // CRC-16 (poly 0x1021, initial 0x1021), written out here apart from the simulator's.
    std::uint16_t crc = 0x1021;
    for (auto byte : data) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    if (!goodCrc)
        crc ^= 1;
    b.insert(b.end(), {0, 0, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    return b;
}

const Bytes kBootAck{0x03, 0x0C, 0xF1};
const Bytes kBootNack{0x03, 0x0B, 0xF2};

} // namespace

TEST(SimBoot, FirmwareDownload)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.transact({0x03, 0x09, 0xF4}), kBootAck);      // BOOT_DBG_ON
    EXPECT_EQ(c.transact({0x04, 0x20, 0x00, 0xDC}), kBootAck); // BOOT_RESET
    EXPECT_EQ(inst.mode(), sim::Mode::BootLoader);
    // Commands get no answer in the boot loader.
    c.write(cmd({0x1C}));
    EXPECT_TRUE(c.readFor(200ms).empty());

    // RAM loader: a 300-byte segment at 0x0500 in chunks of 250 and 50.
    Bytes ramSeg;
    for (int i = 0; i < 300; ++i)
        ramSeg.push_back(static_cast<std::uint8_t>(i * 7));
    for (std::size_t off = 0; off < ramSeg.size(); off += 250) {
        const std::size_t k = std::min<std::size_t>(250, ramSeg.size() - off);
        const std::uint16_t a = static_cast<std::uint16_t>(0x0500 + off);
        Bytes p{0x13, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
        p.insert(p.end(), ramSeg.begin() + off, ramSeg.begin() + off + k);
        EXPECT_EQ(c.transact(frame(p)), kBootAck);
    }
    // Erase before the RAM loader runs: refused.
    EXPECT_EQ(c.transact({0x05, 0x19, 0xFF, 0xFF, 0xE4}), kBootNack);
    EXPECT_EQ(c.transact({0x05, 0x1D, 0x05, 0x00, 0xD9}), kBootAck); // BOOT_RUN_CODE
    EXPECT_EQ(inst.mode(), sim::Mode::RamLoader);
    EXPECT_EQ(inst.runAddress(), std::optional<std::uint16_t>(0x0500));
    // A flash block before the erase: refused.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x10000, Bytes(10, 1)));
    EXPECT_EQ(c.readFrame(), kBootNack);
    EXPECT_EQ(c.transact({0x05, 0x19, 0xFF, 0xFF, 0xE4}), kBootAck); // BOOT_ERASE
    EXPECT_TRUE(inst.flashErased());

    // Firmware: 1,200 bytes at 0x10000 as 500, 500, 200.
    Bytes fw;
    for (int i = 0; i < 1200; ++i)
        fw.push_back(static_cast<std::uint8_t>(i ^ (i >> 8)));
    for (std::size_t off = 0; off < fw.size(); off += 500) {
        const std::size_t k = std::min<std::size_t>(500, fw.size() - off);
        c.write({0x03, 0x10, 0xED});
        c.write(flashBlock(static_cast<std::uint32_t>(0x10000 + off), Bytes(fw.begin() + off, fw.begin() + off + k)));
        EXPECT_EQ(c.readFrame(), kBootAck) << "block at " << off;
    }
    // A block with a wrong CRC is refused and not written.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x20000, Bytes(16, 0x33), false));
    EXPECT_EQ(c.readFrame(), kBootNack);
    // A block above 500 bytes is read whole and refused.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x30000, Bytes(501, 0x44)));
    EXPECT_EQ(c.readFrame(), kBootNack);

    const auto ram = inst.ramImage().segments();
    ASSERT_EQ(ram.size(), 1u);
    EXPECT_EQ(ram[0].address, 0x0500u);
    EXPECT_EQ(ram[0].bytes, ramSeg);
    const auto flash = inst.flashImage().segments();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].address, 0x10000u);
    EXPECT_EQ(flash[0].bytes, fw);
    EXPECT_EQ(inst.flashBlocksAccepted(), 3u);
    EXPECT_EQ(inst.flashBlocksRefused(), 3u);
    EXPECT_EQ(inst.commandCount(sim::Cmd::BOOT_FLASH_WRITE), 6u);

    // The transcript holds each flash block as unframed bytes.
    auto t = inst.transcript();
    const auto blocks = std::count_if(t.begin(), t.end(), [](const sim::TranscriptEntry &e) {
        return e.kind == sim::TranscriptEntry::Kind::Raw && e.note.rfind("flash block address", 0) == 0;
    });
    EXPECT_EQ(blocks, 6);

    // Closing the port resets the instrument into its firmware.
    c.close();
    ASSERT_TRUE(inst.waitForClientOpen(false, 3s));
    EXPECT_EQ(inst.mode(), sim::Mode::Firmware);
    ASSERT_TRUE(c.open());
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(inst.flashImage().segments().size(), 1u); // the flash keeps its image
}

TEST(SimBoot, StepsOutOfOrderAndFaults)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x00, 0x01})), kBootNack); // RAM write outside the boot loader
    EXPECT_EQ(c.transact({0x04, 0x20, 0x00, 0xDC}), kBootAck);
    EXPECT_EQ(c.transact({0x05, 0x1D, 0x05, 0x00, 0xD9}), kBootNack); // nothing in RAM
    // A scripted fault on the second RAM chunk.
    inst.addFault(sim::Cmd::BOOT_RAM_WRITE, sim::Fault::nack(), 2);
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x00, 0x01})), kBootAck);
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x01, 0x02})), kBootNack);
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x01, 0x02})), kBootAck);
    EXPECT_EQ(inst.ramImage().read(0, 2), (Bytes{0x01, 0x02}));
    // Silence for the erase.
    EXPECT_EQ(c.transact({0x05, 0x1D, 0x05, 0x00, 0xD9}), kBootAck);
    inst.addFault(sim::Cmd::BOOT_ERASE, sim::Fault::silence());
    c.write({0x05, 0x19, 0xFF, 0xFF, 0xE4});
    EXPECT_TRUE(c.readFor(300ms).empty());
    EXPECT_FALSE(inst.flashErased());
    EXPECT_EQ(c.transact({0x05, 0x19, 0xFF, 0xFF, 0xE4}), kBootAck);
    // A flash frame with no block behind it ends without an answer.
    c.write({0x03, 0x10, 0xED});
    EXPECT_TRUE(c.readFor(500ms).empty());
    // ... and the instrument is ready for the next step.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x100, Bytes{9, 8, 7}));
    EXPECT_EQ(c.readFrame(), kBootAck);
    EXPECT_EQ(inst.flashImage().read(0x100, 3), (Bytes{9, 8, 7}));
}

// --- transcript ----------------------------------------------------------------------------

TEST_F(SimInstrument, TranscriptRecordsBothDirectionsWithTimes)
{
    ask(cmd({0x1C}));
    ask(cmd({0x12}));
    ASSERT_TRUE(inst.waitUntilSent(2s));
    auto t = inst.transcript();
    std::vector<sim::TranscriptEntry> frames;
    for (auto &e : t)
        if (e.kind == sim::TranscriptEntry::Kind::Frame)
            frames.push_back(e);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].dir, sim::Direction::FromHost);
    EXPECT_EQ(frames[0].bytes, cmd({0x1C}));
    EXPECT_EQ(frames[0].note, "QUERY_FW_VER1");
    EXPECT_EQ(frames[1].dir, sim::Direction::ToHost);
    EXPECT_EQ(frames[1].payload(), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(frames[3].dir, sim::Direction::ToHost);
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_LE(t[i - 1].ms, t[i].ms);
    EXPECT_EQ(inst.hostFrameCount(), 2u);
    EXPECT_EQ(sim::formatEntry(frames[0]).substr(8), " ms  host->inst  frame  04 71 1C 6F  ; QUERY_FW_VER1");

    const std::string file = ::testing::TempDir() + "sim_transcript_test.txt";
    ASSERT_TRUE(inst.writeTranscript(file));
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("host->inst  frame  04 71 1C 6F  ; QUERY_FW_VER1"), std::string::npos);
    EXPECT_NE(ss.str().find("inst->host  frame  07 71 1C 33 33 39 CD  ; reply QUERY_FW_VER1"), std::string::npos);
    std::remove(file.c_str());

    inst.clearTranscript();
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    EXPECT_FALSE(inst.waitForHostFrames(1, 50ms));
    client.write(cmd({0x1C}));
    EXPECT_TRUE(inst.waitForHostFrames(1, 3s));
}

TEST_F(SimInstrument, LiveTranscriptFile)
{
    const std::string file = ::testing::TempDir() + "sim_live_transcript.txt";
    ASSERT_TRUE(inst.setTranscriptFile(file));
    ask(cmd({0x19}));
    ASSERT_TRUE(inst.waitUntilSent(2s));
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("instrument ready on"), std::string::npos);
    EXPECT_NE(ss.str().find("QUERY_LINK_STATUS"), std::string::npos);
    EXPECT_NE(ss.str().find("reply QUERY_LINK_STATUS"), std::string::npos);
    std::remove(file.c_str());
}

TEST(SimThreads, ScriptingWhileServingIsSafe)
{
    sim::Instrument inst;
    inst.setFirmwareVersion("222");
    RawClient c(inst.devicePath());
    std::atomic<bool> done{false};
    std::thread scripter([&] {
        int i = 0;
        while (!done) {
            inst.setFirmwareVersion(i % 2 ? "111" : "222");
            inst.setDpcd(0x10, {static_cast<std::uint8_t>(i)});
            (void)inst.transcript();
            ++i;
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 100; ++i) {
        Bytes r = payload(c.transact(cmd({0x1C})));
        ASSERT_EQ(r.size(), 5u);
        EXPECT_TRUE(r[2] == '1' || r[2] == '2') << sim::wire::hex(r);
    }
    done = true;
    scripter.join();
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_FW_VER1), 100u);
}
