// Solvard's command set on the simulated instrument, seen from a plain POSIX
// client: every command's frame and reply, the arguments kept, refusals,
// link training in both lengths, the AUX test's threshold and overlapping
// commands.
#include "sim/scenario.h"
#include "sim/tests/sim_test_support.h"

#include <algorithm>
#include <sstream>

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::cmdv;
using simtest::kAck;
using simtest::kNack;
using simtest::Q;
using simtest::SimInstrument;

namespace {

Bytes timingRecord()
{
    // 1920x1080: totals, syncs, back porches, actives (big-endian), 148500 kHz,
    // 8 bits per colour, flag 0, both polarities positive.
    return {0x08, 0x98, 0x00, 0x2C, 0x00, 0x94, 0x07, 0x80, 0x04, 0x65, 0x00, 0x05,
            0x00, 0x24, 0x04, 0x38, 0x00, 0x02, 0x44, 0x14, 0x20, 0x00, 0x01, 0x01};
}

bool noted(const std::vector<sim::TranscriptEntry> &t, const std::string &text)
{
    return std::any_of(t.begin(), t.end(),
                       [&](const sim::TranscriptEntry &e) { return e.note.find(text) != std::string::npos; });
}

} // namespace

// Each row sends one command through ask and checks four things: the reply payload, the arguments
// recorded by commandArgs, that the first host frame in the transcript is byte for byte the frame
// sent, and that this frame is labelled with the command's name.
TEST_F(SimInstrument, SolvardCommandsAnswerAndKeepTheirArguments)
{
    inst.setDeviceType(1);
    // The reply carries this value low byte first, so 0x06FF comes back as FF 06.
    inst.setHdcpStatus(0x06FF);
    inst.setAudioStatus({2, 2, 24, 0x80, 0xBB, 0, 0, 0x04, 0x00, 0x21, 0x12, 0x00, 0x00});
    struct Row
    {
        sim::Cmd cmd;
        Bytes args;
        Bytes reply;    // payload
        // False for the queries, whose arguments list stays empty even though they are sent with
        // none.
        bool kept;      // the arguments show in commandArgs()
    };
    const Row rows[] = {
        {sim::Cmd::QUERY_DEVICE_TYPE, {}, {Q, 0x28, 0x01}, false},
        {sim::Cmd::QUERY_LINK_INFO, {},
         {Q, 0x15, 0x77, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x0A, 0x01, 0x00, 0x01, 0x00, 0x00}, false},
        {sim::Cmd::QUERY_HDCP_STATUS, {}, {Q, 0x22, 0xFF, 0x06}, false},
        {sim::Cmd::QUERY_AUDIO_STATUS, {}, {Q, 0x2C, 2, 2, 24, 0x80, 0xBB, 0, 0, 0x04, 0x00, 0x21, 0x12, 0x00, 0x00}, false},
        {sim::Cmd::CMD_AUX_TEST, {0x03, 0xE8}, {Q, 0x38, 0x00}, true},
        {sim::Cmd::CMD_SET_OUTPUT_LEVELS, {2, 1}, kAck, true},
        {sim::Cmd::CMD_SET_OUTPUT_MODE, {4}, kAck, true},
        {sim::Cmd::CMD_SET_HDCP, {1}, kAck, true},
        {sim::Cmd::CMD_SET_COLOR_DEPTH, {10, 0, 0, 0}, kAck, true},
        {sim::Cmd::CMD_SET_AUX_LEVEL, {66}, kAck, true},
        {sim::Cmd::CMD_SET_TIMING, timingRecord(), kAck, true},
        {sim::Cmd::CMD_SET_PATTERN, {27}, kAck, true},
        {sim::Cmd::CMD_FLT_POWER_SAVE_ENTRY, {}, kAck, true},
        {sim::Cmd::CMD_FLT_FAST_LT, {}, kAck, true},
        {sim::Cmd::CMD_FLT_POWER_SAVE_EXIT, {}, kAck, true},
        {sim::Cmd::CMD_PERFORM_LT, {0x06, 2, 0, 1, 0, 1, 0, 0}, kAck, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(sim::cmdName(r.cmd));
        // Clearing per row makes the find_if below land on this row's frame rather than on one
        // left from an earlier row.
        inst.clearTranscript();
        const Bytes sent = cmdv(sim::codeOf(r.cmd), r.args);
        EXPECT_EQ(ask(sent), r.reply);
        EXPECT_EQ(inst.commandArgs(r.cmd), r.kept ? std::vector<Bytes>{r.args} : std::vector<Bytes>{});
        // Waiting until the reply has gone out means the transcript read next already holds this
        // row's entries.
        ASSERT_TRUE(inst.waitUntilSent(2s));
        const auto t = inst.transcript();
        auto in = std::find_if(t.begin(), t.end(), [](const sim::TranscriptEntry &e) {
            return e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Frame;
        });
        ASSERT_NE(in, t.end());
        EXPECT_EQ(in->bytes, sent);
        EXPECT_EQ(in->note, sim::cmdName(r.cmd));
    }
    // The count would rise only if a command arrived while a reply was still owed; ask waits for
    // each reply, so it stays at zero.
    EXPECT_EQ(inst.overlapCount(), 0u); // this client waits for every reply
}

// With no setter called, the queries answer with zeros: one byte for 0x28, two for 0x22 and
// thirteen for 0x2C.
TEST_F(SimInstrument, SolvardQueriesHaveDefaults)
{
    EXPECT_EQ(ask(cmdv(0x28, {})), (Bytes{Q, 0x28, 0x00}));
    EXPECT_EQ(ask(cmdv(0x22, {})), (Bytes{Q, 0x22, 0x00, 0x00}));
    EXPECT_EQ(ask(cmdv(0x2C, {})), (Bytes{Q, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(inst.linkInfo(), sim::Instrument::defaultLinkInfo());
    EXPECT_EQ(inst.linkInfo().size(), 17u);
}

// Each row gives a code an argument count it does not accept, for example 0x18 with six bytes,
// which is neither link training's five nor its eight; every one must be refused, leave no
// recorded arguments and leave the note checked below.
TEST_F(SimInstrument, SolvardCommandsOfTheWrongLengthAreRefused)
{
    struct Row
    {
        std::uint8_t code;
        Bytes args;
    };
    const Row rows[] = {
        {0x28, {0}}, {0x15, {0}}, {0x22, {0}}, {0x2C, {0}}, {0x38, {0x03}}, {0x23, {2}},
        {0x24, {}},  {0x25, {1, 1}}, {0x2F, {8}}, {0x31, {}}, {0x37, Bytes(23, 0)}, {0x39, {}},
        {0x3C, {1}}, {0x3D, {1}}, {0x3E, {1}}, {0x18, {0x0A, 4, 0, 1, 0, 1}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(sim::cmdName(sim::typedCmd(r.code)));
        inst.clearTranscript();
        EXPECT_EQ(ask(cmdv(r.code, r.args)), kNack);
        EXPECT_TRUE(inst.commandArgs(sim::typedCmd(r.code)).empty());
        EXPECT_TRUE(noted(inst.transcript(), "argument bytes, expected"));
    }
    // The refused six-byte 0x18 row must not count as a link training.
    EXPECT_TRUE(inst.linkTrainings().empty());
    // An unknown code, and a link information block too long for a frame.
    EXPECT_EQ(ask(cmdv(0x60, {})), kNack);
    EXPECT_TRUE(noted(inst.transcript(), "CMD_71_60: unknown command: refused"));
    // The reply payload is Q, 0x15 and the block, so 251 bytes gives 253, the largest payload, and
    // a 255-byte frame; 252 would not fit.
    EXPECT_FALSE(inst.setLinkInfo(Bytes(252, 0x11)));
    // A refused set leaves the previous block in place.
    EXPECT_EQ(inst.linkInfo(), sim::Instrument::defaultLinkInfo());
    EXPECT_TRUE(inst.setLinkInfo(Bytes(251, 0x11)));
    EXPECT_EQ(ask(cmdv(0x15, {})).size(), 253u);
}

TEST_F(SimInstrument, LinkTrainingTakesPendriksFiveBytesAndSolvardsEight)
{
    // Pendrik: one lane at 1.62 Gbps trains lane 0 only.
    EXPECT_EQ(ask(cmdv(0x18, {0x06, 1, 0, 1, 0})), kAck);
    auto ls = inst.linkStatus();
    EXPECT_EQ((Bytes{ls[0], ls[1], ls[4], ls[5], ls[8], ls[9]}), (Bytes{1, 0, 1, 0, 1, 0}));
    // DPCD 0x100 takes the first argument byte as sent.
    EXPECT_EQ(inst.dpcdByte(0x100), 0x06);
    // Solvard: two lanes at 2.70 Gbps; its last three bytes change nothing here.
    EXPECT_EQ(ask(cmdv(0x18, {0x0A, 2, 0, 1, 1, 3, 3, 3})), kAck);
    ls = inst.linkStatus();
    EXPECT_EQ((Bytes{ls[0], ls[1], ls[2], ls[4], ls[5], ls[6]}), (Bytes{1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(inst.dpcdByte(0x100), 0x0A);
    // The low five bits of DPCD 0x101 take the second argument, here 2.
    EXPECT_EQ(inst.dpcdByte(0x101) & 0x1F, 2);
    const auto t = inst.linkTrainings();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].args, (Bytes{0x06, 1, 0, 1, 0}));
    EXPECT_EQ(t[1].args, (Bytes{0x0A, 2, 0, 1, 1, 3, 3, 3}));
    // params holds only the first five argument bytes, so both lengths give the same parameter
    // layout.
    EXPECT_EQ((Bytes(t[1].params.begin(), t[1].params.end())), (Bytes{0x0A, 2, 0, 1, 1}));
}

TEST_F(SimInstrument, ShortLinkInformationGoesOutAsSet)
{
    const Bytes ten{0x11, 0x00, 1, 1, 0, 0, 2, 2, 0, 0};
    ASSERT_TRUE(inst.setLinkInfo(ten));
    Bytes want{Q, 0x15};
    want.insert(want.end(), ten.begin(), ten.end());
    EXPECT_EQ(ask(cmdv(0x15, {})), want);
    // An empty block is accepted, and the reply is then just Q and the code.
    ASSERT_TRUE(inst.setLinkInfo({}));
    EXPECT_EQ(ask(cmdv(0x15, {})), (Bytes{Q, 0x15}));
}

TEST_F(SimInstrument, AuxTestPassesAtAndAboveTheThreshold)
{
    inst.setAuxThreshold(200);
    // The threshold is 200, so 1200, 201 and 200 pass with 0 and 199 and 30 fail with 1; each
    // level is sent high byte first, so 1200 goes out as 04 B0.
    const std::pair<std::uint16_t, std::uint8_t> levels[] = {{1200, 0}, {201, 0}, {200, 0}, {199, 1}, {30, 1}};
    for (const auto &[level, result] : levels)
        EXPECT_EQ(ask(cmdv(0x38, {static_cast<std::uint8_t>(level >> 8), static_cast<std::uint8_t>(level)})),
                  (Bytes{Q, 0x38, result}))
            << level;
    // Each level is recorded in the order it was sent, whether it passed or failed.
    EXPECT_EQ(inst.auxTestLevels(), (std::vector<std::uint16_t>{1200, 201, 200, 199, 30}));
}

TEST_F(SimInstrument, CommandsSentWhileAReplyIsOwedAreCounted)
{
    // The HDCP poll's reply is late; a command sent meanwhile overlaps it.
    inst.addFault(sim::Cmd::QUERY_HDCP_STATUS, sim::Fault::delay(300));
    client.write(cmdv(0x22, {}));
    // Sending the second command only after the first has been received makes sure it arrives
    // while the delayed reply is still owed.
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::QUERY_HDCP_STATUS, 1, 3s));
    client.write(cmdv(0x39, {3}));
    // The replies come out in command order: the late HDCP reply first, then the ACK for 0x39.
    EXPECT_EQ(simtest::payload(client.readFrame()), (Bytes{Q, 0x22, 0, 0}));
    EXPECT_EQ(simtest::payload(client.readFrame()), kAck);
    EXPECT_EQ(inst.overlapCount(), 1u);
    EXPECT_TRUE(noted(inst.transcript(), "overlap: CMD_SET_PATTERN arrived while the reply to QUERY_HDCP_STATUS was still owed"));
    // A client that waits for each reply never overlaps, delayed or not.
    inst.addFault(sim::Cmd::QUERY_HDCP_STATUS, sim::Fault::delay(100));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ask(cmdv(0x22, {})), (Bytes{Q, 0x22, 0, 0}));
    // Five waited-for polls with a 100 ms delay leave the count at the 1 from above.
    EXPECT_EQ(inst.overlapCount(), 1u);
}

TEST(SimScenario, SolvardDirectives)
{
    sim::Instrument inst;
    std::istringstream in("device-type 1\n"
                          "link-info 77 00 01 01\n"
                          "hdcp-status 0x1000\n"
                          "audio-status 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D\n"
                          "aux-threshold 500\n");
    std::string err;
    ASSERT_TRUE(sim::applyScenario(inst, in, &err)) << err;
    simtest::RawClient c(inst.devicePath());
    EXPECT_EQ(simtest::payload(c.transact(cmdv(0x28, {}))), (Bytes{Q, 0x28, 1}));
    EXPECT_EQ(simtest::payload(c.transact(cmdv(0x15, {}))), (Bytes{Q, 0x15, 0x77, 0x00, 0x01, 0x01}));
    // The scenario's 0x1000 comes back low byte first, as 00 10.
    EXPECT_EQ(simtest::payload(c.transact(cmdv(0x22, {}))), (Bytes{Q, 0x22, 0x00, 0x10}));
    EXPECT_EQ(simtest::payload(c.transact(cmdv(0x2C, {}))),
              (Bytes{Q, 0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // 0x01F3 is 499, one below the scenario's threshold of 500, so the test reports a failure (1).
    EXPECT_EQ(simtest::payload(c.transact(cmdv(0x38, {0x01, 0xF3}))), (Bytes{Q, 0x38, 1})); // 499
    EXPECT_EQ(sim::cmdFromName("CMD_FLT_FAST_LT"), sim::Cmd::CMD_FLT_FAST_LT);
    EXPECT_EQ(sim::cmdFromName("QUERY_AUDIO_STATUS"), sim::Cmd::QUERY_AUDIO_STATUS);

    const std::pair<const char *, const char *> bad[] = {
        {"version 339\naudio-status 01 02\n", "line 2: the audio status has 13 bytes"},
        {"hdcp-status 0x10000\n", "line 1: number out of range: 0x10000"},
        {"device-type\n", "line 1: 'device-type' needs 1 argument(s)"},
        {"aux-threshold many\n", "line 1: not a number: 'many'"},
    };
    for (const auto &[text, want] : bad) {
        std::istringstream bin(text);
        EXPECT_FALSE(sim::applyScenario(inst, bin, &err)) << text;
        EXPECT_EQ(err, want);
    }
    std::istringstream tooLong("\nlink-info " + std::string(252 * 2, 'A') + "\n");
    EXPECT_FALSE(sim::applyScenario(inst, tooLong, &err));
    EXPECT_EQ(err, "line 2: the link information does not fit in a frame");
}

TEST(SimScenario, TheSolvardExampleApplies)
{
    sim::Instrument inst;
    std::string err;
    // Applying the shipped example file must succeed and leave a 17-byte link information block.
    ASSERT_TRUE(sim::applyScenarioFile(inst, std::string(KV_SIM_EXAMPLES_DIR) + "/solvard.scenario", &err)) << err;
    EXPECT_EQ(inst.linkInfo().size(), 17u);
}
