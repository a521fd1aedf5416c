/*
 * Exercises dpprotocol_t against a simulated instrument: each command sends one host frame of 71,
 * its code and its arguments, waits for a reply carrying its own code and returns the data,
 * reporting failures through on_log and some through the prompter. The cases check each command's
 * bytes, refusals and short replies, stray bytes, foreign and text frames ahead of a reply,
 * time-outs and late replies, argument checks, two threads sharing the port, and the argument and
 * reply layouts.
 */
#include "console/dp_protocol.h"
#include "console/serial_port.h"
#include "console/tests/console_test_support.h"
#include "platform/prompter.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

using namespace std::chrono_literals;
using consoletest::Bytes;
using consoletest::waitFor;
using Clock = std::chrono::steady_clock;

namespace {
// The exact log lines the protocol writes for a silent instrument, for a NACK and for a reply with
// too little data.
const char kTimedOut[] = "Error: Reception timeouted. Device doesn't respond.";
const char kNacked[] = "Error: Device reported a corrupted or unknown packet (NACK).";
const char kIncomplete[] = "Error: Device sent an incomplete reply.";

// Empty data answers with a bare ACK, anything else with a data reply carrying the same code.
sim::Handler answer(uint8_t code, Bytes data)
{
    return [code, data](const sim::Request &) { return data.empty() ? sim::Reply::ack() : sim::Reply::data(code, data); };
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines are guarded because some cases run commands on two threads; the hook is set before
        // connect so that messages logged while connecting are caught too.
        proto.on_log = [this](const std::string &s) {
            std::lock_guard<std::mutex> g(linesLock);
            lines.push_back(s);
        };
        ASSERT_TRUE(port.open()) << "port error " << port.get_error();
        ASSERT_TRUE(proto.connect(&port));
    }
    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> g(linesLock);
        return lines;
    }
    void clearLog()
    {
        std::lock_guard<std::mutex> g(linesLock);
        lines.clear();
    }
    // Payloads the host sent (71 code args...) since the last clear.
    std::vector<Bytes> sent() { return inst.hostFrames(); }

    sim::Instrument inst;
    serialport_t port {"Simulated instrument", inst.devicePath()};
    kv::ScriptedPrompter prompter;
    std::atomic<int> notifies {0};
    dpprotocol_t proto {[this] { ++notifies; }, &prompter};
    std::mutex linesLock;
    std::vector<std::string> lines;
};

// E.g. counting(3, 0x10) gives 10 11 12.
Bytes counting(int n, uint8_t from)
{
    Bytes b(n);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(from + i);
    return b;
}
} // namespace

TEST_F(Commands, EachCommandSendsItsFrameAndHandsBackItsData)
{
    const Bytes edid = counting(128, 0x10);
    const Bytes linkInfo = counting(17, 0x40);
    const Bytes audio = counting(13, 0x60);
    const Bytes dpcd = counting(16, 0xA0);
    uint8_t out[128] = {};
    char fw[3] = {};
    uint8_t type = 0;
    uint16_t hdcp = 0;
    bool passed = false;
    LinkInfoBlock info;
    AudioStatusBlock audioStatus;
    TimingRecord t1080;
    // set_timing sends each 16-bit field high byte first, so 2200 is 08 98 and 1920 is 07 80; the
    // pixel clock 148500 goes as 00 02 44 14, followed by misc0 20, a zero byte and the two sync
    // polarities.
    t1080.hTotal = 2200, t1080.hSync = 44, t1080.hBackPorch = 148, t1080.hActive = 1920;
    t1080.vTotal = 1125, t1080.vSync = 5, t1080.vBackPorch = 36, t1080.vActive = 1080;
    t1080.pixelClockKHz = 148500, t1080.misc0 = 0x20, t1080.hSyncPositive = 1, t1080.vSyncPositive = 1;
    // The eight link training values go out in the order given.
    const LinkTrainingParams lt {6, 2, 1, 0, 1, 1, 0, 3};
    const uint8_t dpcdOut[] = {0x01};

    struct Row {
        const char *name;
        uint8_t code;
        std::function<bool()> call;
        Bytes args;  // after 71 code
        Bytes reply; // reply data; empty: ACK
        std::function<bool()> check;
    };
    Bytes edidWrite = {0x00, 0x80, 0x80};
    edidWrite.insert(edidWrite.end(), edid.begin(), edid.end());
    // Byte orders differ per command: the DPCD address 0x12345 goes low byte first as 45 23 01
    // followed by the count 10, the AUX level 1000 goes as 03 E8, and the HDCP reply 01 05 becomes
    // 0x0501.
    const Row rows[] = {
        {"write_edid", 0x17, [&] { return proto.write_edid(0, 128, edid.data()); }, edidWrite, {}, nullptr},
        {"set_output_mode", 0x24, [&] { return proto.set_output_mode(2); }, {2}, {}, nullptr},
        {"link_training", 0x18, [&] { return proto.link_training(lt); }, {6, 2, 1, 0, 1, 1, 0, 3}, {}, nullptr},
        {"set_output_levels", 0x23, [&] { return proto.set_output_levels(1, 2); }, {1, 2}, {}, nullptr},
        {"set_hdcp", 0x25, [&] { return proto.set_hdcp(true); }, {1}, {}, nullptr},
        {"set_aux_level", 0x31, [&] { return proto.set_aux_level(87); }, {87}, {}, nullptr},
        {"set_color_depth", 0x2F, [&] { return proto.set_color_depth(10); }, {10, 0, 0, 0}, {}, nullptr},
        {"set_timing", 0x37, [&] { return proto.set_timing(t1080); },
         {0x08, 0x98, 0x00, 0x2C, 0x00, 0x94, 0x07, 0x80, 0x04, 0x65, 0x00, 0x05, 0x00, 0x24, 0x04, 0x38,
          0x00, 0x02, 0x44, 0x14, 0x20, 0x00, 0x01, 0x01},
         {}, nullptr},
        {"set_pattern", 0x39, [&] { return proto.set_pattern(5); }, {5}, {}, nullptr},
        {"get_device_type", 0x28, [&] { return proto.get_device_type(&type); }, {}, {1}, [&] { return type == 1; }},
        {"get_fw_version", 0x1C, [&] { return proto.get_fw_version(fw); }, {}, {'4', '1', '2'},
         [&] { return fw[0] == '4' && fw[1] == '1' && fw[2] == '2'; }},
        {"get_link_info", 0x15, [&] { return proto.get_link_info(&info); }, {}, linkInfo,
         [&] { return Bytes(info.raw.begin(), info.raw.end()) == linkInfo; }},
        {"get_hdcp_status", 0x22, [&] { return proto.get_hdcp_status(&hdcp); }, {}, {0x01, 0x05},
         [&] { return hdcp == 0x0501; }},
        {"read_edid", 0x16, [&] { return proto.read_edid(1, 128, out); }, {1, 0x80, 0x80}, edid,
         [&] { return Bytes(out, out + 128) == edid; }},
        {"get_audio_status", 0x2C, [&] { return proto.get_audio_status(&audioStatus); }, {}, audio,
         [&] { return Bytes(audioStatus.raw.begin(), audioStatus.raw.end()) == audio; }},
        {"aux_test", 0x38, [&] { return proto.aux_test(1000, &passed); }, {0x03, 0xE8}, {0}, [&] { return passed; }},
        {"flt_power_save_exit", 0x3E, [&] { return proto.flt_power_save_exit(); }, {}, {}, nullptr},
        {"flt_power_save_entry", 0x3C, [&] { return proto.flt_power_save_entry(); }, {}, {}, nullptr},
        {"flt_fast_link_training", 0x3D, [&] { return proto.flt_fast_link_training(); }, {}, {}, nullptr},
        {"dpcd_read", 0x41, [&] { return proto.dpcd_read(0x12345, out, 16); }, {0x45, 0x23, 0x01, 0x10}, dpcd,
         [&] { return Bytes(out, out + 16) == dpcd; }},
        {"dpcd_write", 0x42, [&] { return proto.dpcd_write(0xF2345, dpcdOut, 1); }, {0x45, 0x23, 0x0F, 0x01, 0x01},
         {}, nullptr},
    };
    for (const Row &r : rows) {
        // Every code tested must exist in the command table.
        const dpcommand_t *row = findCommand(r.code);
        ASSERT_NE(row, nullptr) << r.name;
        inst.setHandler(sim::typedCmd(r.code), answer(r.code, r.reply));
        // Clearing the transcript leaves only this command's frame for sent().
        inst.clearTranscript();
        EXPECT_TRUE(r.call()) << r.name;
        Bytes expected = {0x71, r.code};
        expected.insert(expected.end(), r.args.begin(), r.args.end());
        auto frames = sent();
        ASSERT_EQ(frames.size(), 1u) << r.name;
        EXPECT_EQ(frames[0], expected) << r.name;
        if (r.check) {
            EXPECT_TRUE(r.check()) << r.name;
        }
    }
    // No command that succeeds writes a log line.
    EXPECT_TRUE(log().empty());
    // These two commands carry longer time-outs in the table, and the device type and HDCP status
    // queries are quiet.
    EXPECT_EQ(findCommand(0x17)->timeoutMs, 20000u);
    EXPECT_EQ(findCommand(0x38)->timeoutMs, 7500u);
    EXPECT_TRUE(findCommand(0x28)->quiet && findCommand(0x22)->quiet);
}

TEST_F(Commands, RefusalsAndShortRepliesFailWithOneLine)
{
    char fw[3] = {'x', 'x', 'x'};
    uint8_t buf[16];
    LinkInfoBlock info;
    uint8_t edid[128];
    AudioStatusBlock audio;
    bool passed = false;
    uint8_t type = 0;
    struct Case {
        const char *name;
        sim::Handler handler;
        std::function<bool()> call;
        std::vector<std::string> lines;
    };
    auto reply = [](sim::Reply r) { return [r](const sim::Request &) { return r; }; };
    // A quiet command fails without a log line whatever the reply; a DPCD read refuses a bare ACK
    // silently but logs a short data reply.
    const Case cases[] = {
        {"NACK", reply(sim::Reply::nack()), [&] { return proto.get_fw_version(fw); }, {kNacked}},
        // Every query that needs data refuses a bare ACK.
        {"ACK to the version", reply(sim::Reply::ack()), [&] { return proto.get_fw_version(fw); }, {kIncomplete}},
        {"ACK to link information", reply(sim::Reply::ack()), [&] { return proto.get_link_info(&info); },
         {kIncomplete}},
        {"ACK to an EDID read", reply(sim::Reply::ack()), [&] { return proto.read_edid(0, 0, edid); }, {kIncomplete}},
        {"ACK to the audio status", reply(sim::Reply::ack()), [&] { return proto.get_audio_status(&audio); },
         {kIncomplete}},
        {"ACK to an AUX step", reply(sim::Reply::ack()), [&] { return proto.aux_test(1000, &passed); }, {kIncomplete}},
        {"quiet ACK to the device type", reply(sim::Reply::ack()), [&] { return proto.get_device_type(&type); }, {}},
        {"short data", reply(sim::Reply::data(0x1C, {'4', '1'})), [&] { return proto.get_fw_version(fw); },
         {kIncomplete}},
        {"ACK to a block read", reply(sim::Reply::ack()), [&] { return proto.dpcd_read(0x100, buf, 2); }, {}},
        {"short block read", reply(sim::Reply::data(0x41, {1})), [&] { return proto.dpcd_read(0x100, buf, 2); },
         {kIncomplete}},
        {"quiet NACK", reply(sim::Reply::nack()), [&] { uint8_t t; return proto.get_device_type(&t); }, {}},
        {"quiet ACK", reply(sim::Reply::ack()), [&] { uint16_t s; return proto.get_hdcp_status(&s); }, {}},
    };
    for (const Case &c : cases) {
        inst.setHandler(sim::Cmd::ANY, c.handler);
        clearLog();
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(log(), c.lines) << c.name;
    }
    // The AUX step that was refused with a bare ACK left passed false.
    EXPECT_FALSE(passed);
}

// Line noise right before an on-time reply, or on an idle line, never makes
// the command wait for its time-out.
TEST_F(Commands, StrayBytesNeverCostTheNextReply)
{
    // A fixed seed makes the 40 random bytes the same on every run.
    std::mt19937 rng(7);
    Bytes random40(40);
    for (uint8_t &b : random40)
        b = static_cast<uint8_t>(rng());
    // A well-formed firmware reply with its last bit flipped, so the byte sum no longer comes to
    // zero.
    Bytes spoiled = consoletest::framed({0x71, 0x1C, '9', '9', '9'});
    spoiled.back() ^= 1;
    // The length 20 announces 32 bytes, but only three follow.
    const Bytes stalled = {0x20, 0x71, 0x1C}; // a reply that never goes on
    struct Case {
        const char *name;
        Bytes before;
    };
    const Case cases[] = {
        {"00", {0x00}},
        {"01", {0x01}},
        {"FF", {0xFF}},
        {"71", {0x71}},
        {"a frame with a spoiled checksum", spoiled},
        {"a stalled frame", stalled},
        {"40 random bytes", random40},
    };
    inst.setFirmwareVersion("412");
    char fw[3] = {};
    for (const Case &c : cases) {
        // Right before the reply, in the same write.
        inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::garbage(c.before));
        auto t0 = Clock::now();
        EXPECT_TRUE(proto.get_fw_version(fw)) << c.name;
        EXPECT_LT(Clock::now() - t0, 1s) << c.name;
        EXPECT_EQ(std::string(fw, 3), "412") << c.name;
        // On an idle line, just before the next command.
        inst.sendRaw(c.before);
        // Waiting until the junk is on the wire makes it arrive before the command frame.
        ASSERT_TRUE(inst.waitUntilSent(2s));
        t0 = Clock::now();
        EXPECT_TRUE(proto.get_fw_version(fw)) << c.name << " on an idle line";
        EXPECT_LT(Clock::now() - t0, 1s) << c.name << " on an idle line";
    }
    EXPECT_TRUE(log().empty());
}

TEST_F(Commands, OnlyTheCommandsOwnReplyAnswersIt)
{
    char fw[3] = {};
    struct Case {
        const char *name;
        sim::Reply reply;
    };
    // Each right reply comes after a frame the command must pass over: one with code 28, one with
    // no code byte, or a text.
    sim::Reply foreign = sim::Reply::data(0x28, {1});
    foreign.then({0x71, 0x1C, '4', '1', '2'});
    // 03 71 8C is a valid frame, since 03 + 71 + 8C = 100 makes the byte sum zero, but it holds
    // only the type byte.
    sim::Reply tooShort = sim::Reply::raw({0x03, 0x71, 0x8C}); // no code byte
    tooShort.then({0x71, 0x1C, '4', '1', '2'});
    sim::Reply textFirst = sim::Reply::frame(sim::wire::textPayload("Hello %d", 7));
    textFirst.then({0x71, 0x1C, '4', '1', '2'});
    const Case cases[] = {{"another code first", foreign}, {"a 3-byte frame first", tooShort},
                          {"a text frame first", textFirst}};
    for (const Case &c : cases) {
        sim::Reply r = c.reply;
        inst.setHandler(sim::Cmd::QUERY_FW_VER1, [r](const sim::Request &) { return r; });
        // Clearing the first byte keeps the previous case's 412 from passing for this one.
        fw[0] = 0;
        EXPECT_TRUE(proto.get_fw_version(fw)) << c.name;
        EXPECT_EQ(std::string(fw, 3), "412") << c.name;
    }
    EXPECT_TRUE(log().empty());

    // The text is shown only with show_messages.
    ASSERT_TRUE(waitFor([&] { return notifies.load() > 0; }));
    proto.process_message();
    EXPECT_TRUE(log().empty());
    // With show_messages set, the formatted text goes to the log.
    proto.show_messages = true;
    inst.sendText("Hello %d", 7);
    ASSERT_TRUE(waitFor([&] {
        proto.process_message();
        return !log().empty();
    }));
    EXPECT_EQ(log(), std::vector<std::string> {"Hello 7"});
}

TEST_F(Commands, LinkInfoKeepsWhatTheInstrumentLeftOut)
{
    // Only ten of 17 bytes come back, so the rest must read FF; later, 30 bytes are cut to 17, so
    // raw[16] is 17.
    inst.setHandler(sim::typedCmd(0x15), answer(0x15, counting(10, 1)));
    LinkInfoBlock info;
    ASSERT_TRUE(proto.get_link_info(&info));
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(info.raw[i], i < 10 ? i + 1 : 0xFF) << i;

    inst.setHandler(sim::typedCmd(0x15), answer(0x15, counting(30, 1))); // surplus ignored
    ASSERT_TRUE(proto.get_link_info(&info));
    EXPECT_EQ(info.raw[16], 17);
}

TEST_F(Commands, BadCountsSendNothing)
{
    uint8_t buf[17] = {};
    inst.clearTranscript();
    // Counts of 0 and 17 and null buffers are refused before anything is sent, while a count of 16
    // works in the first case.
    EXPECT_FALSE(proto.dpcd_read(0, buf, 0));
    EXPECT_FALSE(proto.dpcd_read(0, buf, 17));
    EXPECT_FALSE(proto.dpcd_read(0, nullptr, 1));
    EXPECT_FALSE(proto.dpcd_write(0, buf, 0));
    EXPECT_FALSE(proto.dpcd_write(0, buf, 17));
    EXPECT_FALSE(proto.dpcd_write(0, nullptr, 1));
    // The pause gives any frame that was sent time to reach the instrument before the frames are
    // counted.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    EXPECT_TRUE(log().empty());
}

TEST_F(Commands, SilenceTimesOutAndALateReplyIsNotTakenByTheNext)
{
    // The first request gets no answer, the second an answer 2600 ms late followed by a text, and
    // later ones an on-time 412.
    inst.setHandler(sim::Cmd::QUERY_FW_VER1, [](const sim::Request &r) {
        if (r.occurrence == 1)
            return sim::Reply::silence();
        if (r.occurrence == 2) {
            sim::Reply late = sim::Reply::data(0x1C, {'9', '9', '9'});
            late.text("after the late reply");
            return late.after(2600);
        }
        return sim::Reply::data(0x1C, {'4', '1', '2'});
    });
    char fw[3] = {};
    auto t0 = Clock::now();
    EXPECT_FALSE(proto.get_fw_version(fw));
    // The command gives up after about two seconds and writes one time-out line.
    EXPECT_GE(Clock::now() - t0, 1950ms);
    EXPECT_EQ(log(), std::vector<std::string> {kTimedOut});

    clearLog();
    EXPECT_FALSE(proto.get_fw_version(fw)); // its reply comes too late
    // The text follows the late 999 reply, so once it has notified the late reply is in too; the
    // next command must skip it and take 412.
    ASSERT_TRUE(waitFor([&] { return notifies.load() > 0; })); // the late reply is queued by now
    EXPECT_TRUE(proto.get_fw_version(fw));
    EXPECT_EQ(std::string(fw, 3), "412");

    clearLog();
    inst.setHandler(sim::typedCmd(0x28), [](const sim::Request &) { return sim::Reply::silence(); });
    uint8_t type = 0;
    EXPECT_FALSE(proto.get_device_type(&type));
    EXPECT_TRUE(log().empty()); // a quiet command
}

TEST_F(Commands, LongTimeOutsWaitForLateReplies)
{
    // Replies come 3000 ms late, later than get_fw_version still waits above, yet inside the 7500
    // and 20000 ms these two commands allow.
    auto late = [](uint8_t code, Bytes data) {
        return [code, data](const sim::Request &) {
            return (data.empty() ? sim::Reply::ack() : sim::Reply::data(code, data)).after(3000);
        };
    };
    inst.setHandler(sim::typedCmd(0x38), late(0x38, {0}));
    inst.setHandler(sim::typedCmd(0x17), late(0x17, {}));
    bool passed = false;
    EXPECT_TRUE(proto.aux_test(1000, &passed));
    EXPECT_TRUE(passed);
    const Bytes block(128, 0);
    EXPECT_TRUE(proto.write_edid(0, 0, block.data()));
    EXPECT_TRUE(log().empty());
}

TEST_F(Commands, TwoThreadsNeverOverlapOnTheWire)
{
    inst.setLatency(3);
    inst.setHandler(sim::Cmd::QUERY_FW_VER1, answer(0x1C, {'4', '1', '2'}));
    // The handler answers a DPCD read with args[3] copies of args[0]; for dpcd_read(0x25, b, 4)
    // that is four bytes of 25.
    inst.setHandler(sim::Cmd::CMD_DPCD_BLOCK_READ, [](const sim::Request &r) {
        return sim::Reply::data(0x41, Bytes(r.args.at(3), r.args.at(0)));
    });
    inst.clearTranscript();
    std::atomic<int> wrong {0};
    std::thread other([&] {
        for (int i = 0; i < 25; ++i) {
            uint8_t b[4] = {};
            if (!proto.dpcd_read(0x20 + i, b, 4) || b[0] != 0x20 + i || b[3] != 0x20 + i)
                ++wrong;
        }
    });
    // The main thread queries versions while the other thread reads DPCD; any failed or mixed-up
    // answer on either side is counted.
    for (int i = 0; i < 25; ++i) {
        char fw[3] = {};
        if (!proto.get_fw_version(fw) || std::string(fw, 3) != "412")
            ++wrong;
    }
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    // Host frame, reply, host frame, reply...: never two commands in flight.
    sim::Direction last = sim::Direction::ToHost;
    int frames = 0;
    // last starts as ToHost, so the first frame must come from the host.
    for (const auto &e : inst.transcript()) {
        if (e.kind != sim::TranscriptEntry::Kind::Frame)
            continue;
        EXPECT_NE(e.dir, last) << sim::formatEntry(e);
        last = e.dir;
        ++frames;
    }
    // 25 reads and 25 version queries give 50 host frames and 50 replies.
    EXPECT_EQ(frames, 100);
}

TEST(CommandsWithoutTransport, SayThePortIsNotSet)
{
    kv::ScriptedPrompter prompter;
    dpprotocol_t proto(nullptr, &prompter);
    std::vector<std::string> lines;
    proto.on_log = [&](const std::string &s) { lines.push_back(s); };
    char fw[3];
    // Together, the two failing calls leave exactly one log line and one error prompt.
    EXPECT_FALSE(proto.get_fw_version(fw));
    EXPECT_FALSE(proto.disconnect());
    EXPECT_EQ(lines, std::vector<std::string> {"Error: Communication port not set."});
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, kv::PromptKind::Error);
    EXPECT_EQ(prompter.records()[0].title, "Error");
    EXPECT_EQ(prompter.records()[0].text, "Communication port not set.");

    serialport_t closed("p", "/nonexistent");
    EXPECT_TRUE(proto.connect(&closed)); // the transport starts; its reads time out
    // A second connect while connected fails, and disconnect then succeeds.
    EXPECT_FALSE(proto.connect(&closed));
    EXPECT_TRUE(proto.disconnect());
}

TEST(CommandLayouts, BytesOfArgumentsAndReplies)
{
    EXPECT_EQ(dpcdAddressBytes(0x12345), (std::array<uint8_t, 3> {0x45, 0x23, 0x01}));
    // The address keeps 20 bits, so the top byte AB becomes 0B.
    EXPECT_EQ(dpcdAddressBytes(0xABCDEF), (std::array<uint8_t, 3> {0xEF, 0xCD, 0x0B}));
    EXPECT_EQ(auxLevelBytes(1000), (std::array<uint8_t, 2> {0x03, 0xE8}));

    LinkInfoBlock info;
    // The expectations fit one nibble per lane in the first two bytes, with bits 0 to 2 for clock
    // recovery, equalisation and symbol lock: 75 gives lane 0 the nibble 5 and lane 1 the nibble
    // 7, and 07 gives lane 2 the nibble 7 and lane 3 the nibble 0. Swings follow at raw[2..5] and
    // pre-emphasis at raw[6..9], then lane count 4, link rate 10 and eDP framing 1.
    info.raw = {0x75, 0x07, 1, 2, 3, 0, 0, 1, 2, 3, 4, 10, 1, 0, 1, 0, 1};
    EXPECT_TRUE(info.clockRecovered(0) && !info.equalised(0) && info.symbolLocked(0));
    EXPECT_TRUE(info.clockRecovered(1) && info.equalised(1) && info.symbolLocked(1));
    EXPECT_TRUE(info.clockRecovered(2) && info.equalised(2) && info.symbolLocked(2));
    EXPECT_FALSE(info.clockRecovered(3));
    EXPECT_EQ(info.voltageSwing(2), 3);
    EXPECT_EQ(info.preEmphasis(3), 3);
    EXPECT_EQ(info.laneCount(), 4);
    EXPECT_EQ(info.linkRate(), 10);
    EXPECT_EQ(info.edpFraming(), 1);

    AudioStatusBlock audio;
    // The sample frequency is four bytes, low byte first, so 44 AC 00 00 is 0xAC44 = 44100;
    // channel status bytes start at raw[7], so index 5 is 6.
    audio.raw = {0x06, 2, 24, 0x44, 0xAC, 0x00, 0x00, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(audio.inputState(), 2);
    EXPECT_EQ(audio.sampleFrequency(), 44100u);
    EXPECT_EQ(audio.channelStatus(5), 6);

    struct Hdcp {
        uint8_t b0, b1;
        bool auth, cp, sensed, capable, repeater, error;
    };
    const Hdcp cases[] = {{0x01, 0x00, true, false, false, false, false, false},
                          {0x00, 0x01, false, true, false, false, false, false},
                          {0x00, 0x1E, false, false, true, true, true, true}};
    for (const Hdcp &c : cases) {
        HdcpStatus s = HdcpStatus::fromBytes(c.b0, c.b1);
        EXPECT_EQ(s.authenticated(), c.auth);
        EXPECT_EQ(s.cpRequired(), c.cp);
        EXPECT_EQ(s.receiverSensed(), c.sensed);
        EXPECT_EQ(s.hdcpCapable(), c.capable);
        EXPECT_EQ(s.repeater(), c.repeater);
        EXPECT_EQ(s.genericError(), c.error);
    }
}
