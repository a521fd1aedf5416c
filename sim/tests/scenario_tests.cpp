// Scenario files (sim/scenario.h).
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "sim/tests/raw_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::frame;
using simtest::payload;
using simtest::RawClient;

namespace {

// The leading byte of the command payloads these tests build, and of the replies they expect back
// for them.
constexpr std::uint8_t Q = 0x71;

// Feeds the text to applyScenario through a stream. Without err, a failure is reported here as a
// gtest failure carrying the parser's message; with err, the message goes to the caller, who
// checks it.
bool applyText(sim::Instrument &inst, const std::string &text, std::string *err = nullptr)
{
    std::istringstream in(text);
    std::string e;
    const bool ok = sim::applyScenario(inst, in, &e);
    if (err)
        *err = e;
    else
        EXPECT_TRUE(ok) << e;
    return ok;
}

// Payload Q, 0x10, id, zero-padded to 20 bytes, so the frame's length byte is 22: length byte, 20
// payload bytes and the checksum.
Bytes startFrame(std::uint8_t id)
{
    Bytes p{Q, 0x10, id};
    p.resize(20, 0);
    return frame(p);
}

} // namespace

// Blank and '#' lines are skipped. 56 '1' digits give 28 link-status bytes of 0x11, and the dpcd
// line at 0x00100 writes two consecutive bytes.
TEST(SimScenario, StateDirectives)
{
    sim::Instrument inst;
    applyText(inst, "# comment\n"
                "\n"
                "version 412\n"
                "legacy-probe answer\n"
                "dpcd 0x00100 0A 84\n"
                "dpcd 0xFFFFF 5A\n"
                "link-status " + std::string(28 * 2, '1') + "\n"
                "link-training fail\n"
                "log-capacity 100\n"
                "strict off\n"
                "latency 0\n");
    // The client opens only after the scenario is applied, so the first command already sees the
    // scripted state.
    RawClient c(inst.devicePath());
    EXPECT_EQ(payload(c.transact(frame({Q, 0x1C}))), (Bytes{Q, 0x1C, '4', '1', '2'}));
    // With 'legacy-probe answer', this untyped two-byte frame gets an E2 A2 reply.
    EXPECT_EQ(payload(c.transact(frame({0xE0, 0xA2}))), (Bytes{0xE2, 0xA2}));
    EXPECT_EQ(inst.dpcd(0x100, 2), (Bytes{0x0A, 0x84}));
    EXPECT_EQ(inst.dpcdByte(0xFFFFF), 0x5A);
    auto ls = inst.linkStatus();
    EXPECT_EQ(ls[0], 0x11);
    EXPECT_EQ(ls[27], 0x11);
    // The extra argument byte after the command code still yields the full five-byte version
    // payload.
    EXPECT_EQ(payload(c.transact(frame({Q, 0x1C, 0x00}))).size(), 5u); // strict off
}

// Each 'edid' line holds one block of 256 hex digits. Two lines give 256 bytes: the default block,
// then 128 bytes of 0xAA from the 'A' digits.
TEST(SimScenario, EdidBlocks)
{
    sim::Instrument inst;
    const Bytes def = sim::Instrument::defaultEdid();
    std::string hex0 = sim::wire::hex(def);
    std::string hex1(256, 'A');
    applyText(inst, "edid " + hex0 + "\nedid " + hex1 + "\n");
    Bytes want = def;
    want.insert(want.end(), 128, 0xAA);
    EXPECT_EQ(inst.edid(), want);

    // The file lives in gtest's temporary folder and is removed at the end of the test.
    const std::string file = ::testing::TempDir() + "sim_scenario_edid.bin";
    {
        // The inner scope closes the stream, so the 128 bytes are on disk before the scenario
        // reads them.
        std::ofstream f(file, std::ios::binary);
        f << std::string(128, '\x01');
    }
    applyText(inst, "edid-file " + file + "\n");
    // edid-file replaces the whole EDID: the 256 bytes from the earlier lines become the file's
    // 128.
    EXPECT_EQ(inst.edid(), Bytes(128, 0x01));
    std::remove(file.c_str());
}

TEST(SimScenario, TestScriptsWithQuestionsBranchesAndLogs)
{
    sim::Instrument inst;
    // The escaped \n in the question turns into a real newline. 'else' gives the result used when
    // the answer differs from expect=1, and each 'log' attaches to the result line before it.
    applyText(inst, "test 3 question expect=1 : Is it stable?\\nPress Pass or Fail.\n"
                "else failed step=2 substep=1 : noise\n"
                "log : Operator reported noise\n"
                "test 3 passed delay=10\n"
                "log : fine\n"
                "log-hex 1B 4E 41 42 00\n"
                "default-test skipped : none here\n");
    RawClient c(inst.devicePath());
    EXPECT_EQ(payload(c.transact(startFrame(3))), (Bytes{Q, 0x0C}));
    Bytes r = payload(c.transact(frame({Q, 0x11})));
    // The result reply is 86 bytes. A scripted question gives 4 in byte 2, and its text starts at
    // byte 6; the std::string stops at the first NUL.
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[2], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[6])), "Is it stable?\nPress Pass or Fail.");
    // Answer 0 does not match expect=1, so the else branch applies: result 0 with step 2 in byte 4
    // and substep 1 in byte 5.
    EXPECT_EQ(payload(c.transact(frame({Q, 0x1E, 0}))), (Bytes{Q, 0x0C}));
    r = payload(c.transact(frame({Q, 0x11})));
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[4], 2);
    EXPECT_EQ(r[5], 1);
    const std::string text = "Operator reported noise";
    Bytes log(text.begin(), text.end());
    log.push_back(0);
    // The log holds the text followed by its terminating NUL.
    EXPECT_EQ(inst.log(), log);

    c.transact(frame({Q, 0x14}));
    // The second run of test 3 ends with result 1 and the second entry's log: "fine", its NUL,
    // then the log-hex bytes exactly as written.
    EXPECT_EQ(payload(c.transact(startFrame(3))), (Bytes{Q, 0x0C}));
    c.transact(frame({Q, 0x11}));
    c.transact(frame({Q, 0x1E, 1}));
    r = payload(c.transact(frame({Q, 0x11})));
    EXPECT_EQ(r[2], 1);
    Bytes want{'f', 'i', 'n', 'e', 0, 0x1B, 0x4E, 0x41, 0x42, 0x00};
    EXPECT_EQ(inst.log(), want);

    // Id 99 has no 'test' line, so the default-test entry answers, with result 2.
    EXPECT_EQ(payload(c.transact(startFrame(99))), (Bytes{Q, 0x0C}));
    EXPECT_EQ(payload(c.transact(frame({Q, 0x11})))[2], 2);
}

TEST(SimScenario, FaultsAndTexts)
{
    sim::Instrument inst;
    // nth=2 leaves the first version query untouched and nacks the second. 0x7119 names a command
    // by its code, 'split' sends the reply in pieces of 1 and 2 bytes 10 ms apart, and 'garbage'
    // sends the given bytes first.
    applyText(inst, "fault QUERY_FW_VER1 nack nth=2\n"
                "fault 0x7119 bad-checksum\n"
                "fault QUERY_LOG_SIZE split pieces=1,2 gap=10\n"
                "fault BOOT_DBG_ON garbage bytes=55AA\n"
                "text-on QUERY_LINK_STATUS after arg=7 : after %d\n");
    RawClient c(inst.devicePath());
    EXPECT_EQ(payload(c.transact(frame({Q, 0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(payload(c.transact(frame({Q, 0x1C}))), (Bytes{Q, 0x0B}));
    c.write(frame({Q, 0x19}));
    Bytes r = c.readFrame();
    // The reply to 0x19 comes with a broken checksum, then the 'after' text frame follows it with
    // argument 7.
    EXPECT_FALSE(simtest::validFrame(r));
    EXPECT_EQ(payload(c.readFrame()), sim::wire::textPayload("after %d", 7));
    // readFrame keeps reading until the length byte's count arrives, so a reply sent in pieces
    // still comes back as one frame.
    EXPECT_EQ(payload(c.transact(frame({Q, 0x12}))), (Bytes{Q, 0x12, 0, 0, 0}));
    c.write(frame({0x09}));
    // The two garbage bytes 55 AA arrive ahead of the normal three-byte ack frame.
    EXPECT_EQ(c.read(5, 3s), (Bytes{0x55, 0xAA, 0x03, 0x0C, 0xF1}));
}

TEST(SimScenario, TimedTextDoesNotHoldBackReplies)
{
    sim::Instrument inst;
    applyText(inst, "text 800 arg=3 : Lane %d ready\n");
    // t0 is taken before the client opens, so the check below measures from before the connection
    // began.
    const auto t0 = simtest::Clock::now();
    RawClient c(inst.devicePath());
    // The reply comes before the text, whose time has not come yet.
    EXPECT_EQ(payload(c.transact(frame({Q, 0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(payload(c.transact(frame({Q, 0x28}))), (Bytes{Q, 0x28, 0}));
    EXPECT_EQ(payload(c.readFrame(5s)), sim::wire::textPayload("Lane %d ready", 3));
    // 750 ms leaves 50 ms of slack under the scripted 800 ms.
    EXPECT_GE(simtest::Clock::now() - t0, 750ms);
}

TEST(SimScenario, ErrorsNameTheLine)
{
    sim::Instrument inst;
    std::string err;
    // Each message starts with 'line N:', counting every line from 1, blank and comment lines
    // included.
    EXPECT_FALSE(applyText(inst, "version 339\nfrobnicate 1\n", &err));
    EXPECT_EQ(err, "line 2: unknown directive 'frobnicate'");
    EXPECT_FALSE(applyText(inst, "version 33\n", &err));
    EXPECT_EQ(err, "line 1: the version has three characters");
    EXPECT_FALSE(applyText(inst, "edid 00 FF\n", &err));
    EXPECT_EQ(err, "line 1: an EDID block has 128 bytes, not 2");
    EXPECT_FALSE(applyText(inst, "dpcd 0x100 0G\n", &err));
    EXPECT_EQ(err, "line 1: not a hex digit: 'G'");
    EXPECT_FALSE(applyText(inst, "test 300 passed\n", &err));
    EXPECT_EQ(err, "line 1: number out of range: 300");
    EXPECT_FALSE(applyText(inst, "test 1 passed colour=3\n", &err));
    EXPECT_EQ(err, "line 1: unknown option 'colour='");
    EXPECT_FALSE(applyText(inst, "log : x\n", &err));
    EXPECT_EQ(err, "line 1: 'log' needs a test result before it");
    EXPECT_FALSE(applyText(inst, "test 1 passed\nelse failed\n", &err));
    EXPECT_EQ(err, "line 2: 'else' needs a result with expect= before it");
    EXPECT_FALSE(applyText(inst, "fault QUERY_FOO nack\n", &err));
    EXPECT_EQ(err, "line 1: unknown command 'QUERY_FOO'");
    EXPECT_FALSE(applyText(inst, "fault QUERY_FW_VER1 explode\n", &err));
    EXPECT_EQ(err, "line 1: unknown fault kind 'explode'");
    EXPECT_FALSE(applyText(inst, "version 339 : hi\n", &err));
    EXPECT_EQ(err, "line 1: 'version' takes no ':' message");
}

// Only regular files of a sane size are read, as the scenario or as an
// edid-file line; anything else is refused, never opened or read without end.
TEST(SimScenario, BadFilesAreRefusedWithTheirReason)
{
    const std::string dir = ::testing::TempDir() + "sim_scenario_bad_files";
    ::mkdir(dir.c_str(), 0700);
    const std::string folder = dir + "/folder", fifo = dir + "/fifo", big = dir + "/big",
                      toDevice = dir + "/to-zero";
    ::mkdir(folder.c_str(), 0700);
    ::mkfifo(fifo.c_str(), 0600);
    {
        std::ofstream f(big);
    }
    ASSERT_EQ(::truncate(big.c_str(), 1LL << 30), 0); // sparse: 1 GB that takes no room
    ::symlink("/dev/zero", toDevice.c_str());
    // Each path is paired with a phrase its error must contain. The missing file's phrase is the
    // system's error text.
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder, "is a folder"},
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {toDevice, "is not a regular file"},
        {big, "is larger than"},
        {dir + "/missing", "No such file or directory"},
    };
    sim::Instrument inst;
    const Bytes edid = inst.edid();
    for (const auto &c : cases) {
        std::string err;
        bool refused = false;
        EXPECT_FALSE(sim::applyScenarioFile(inst, c.path, &err, &refused));
        EXPECT_TRUE(refused) << c.path;
        EXPECT_EQ(err.rfind("'" + c.path + "'", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;

        std::istringstream in("version 412\nedid-file " + c.path + "\n");
        refused = false;
        EXPECT_FALSE(sim::applyScenario(inst, in, &err, {}, &refused));
        EXPECT_TRUE(refused) << c.path;
        EXPECT_EQ(err.rfind("line 2: '" + c.path + "'", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // A refused edid-file leaves the EDID as it was before.
        EXPECT_EQ(inst.edid(), edid);
    }
    std::string err;
    // refused starts as true, so the check shows applyScenario clears it for a parse error that
    // involves no file.
    bool refused = true;
    std::istringstream in("bogus\n");
    EXPECT_FALSE(sim::applyScenario(inst, in, &err, {}, &refused));
    EXPECT_FALSE(refused) << "a bad line is not a refused file";
    // Only the created entries are removed. The folder and the directory go with rmdir, and the
    // missing path was never made.
    for (const auto &p : {big, toDevice, fifo})
        std::remove(p.c_str());
    ::rmdir(folder.c_str());
    ::rmdir(dir.c_str());
}

TEST(SimScenario, CommandNames)
{
    // Names resolve from symbolic form, a four-digit typed code or a two-digit untyped code.
    // Unnamed codes print as CMD_71_xx or FRAME_xx.
    EXPECT_EQ(sim::cmdFromName("QUERY_FW_VER1"), sim::Cmd::QUERY_FW_VER1);
    EXPECT_EQ(sim::cmdFromName("BOOT_ERASE"), sim::Cmd::BOOT_ERASE);
    EXPECT_EQ(sim::cmdFromName("0x7160"), sim::typedCmd(0x60));
    EXPECT_EQ(sim::cmdFromName("0x19"), sim::Cmd::BOOT_ERASE);
    EXPECT_FALSE(sim::cmdFromName("0x1234").has_value());
    EXPECT_EQ(sim::cmdName(sim::typedCmd(0x60)), "CMD_71_60");
    EXPECT_EQ(sim::cmdName(sim::untypedCmd(0x44)), "FRAME_44");
}

TEST(SimScenario, TheDemoScenarioApplies)
{
    sim::Instrument inst;
    std::string err;
    ASSERT_TRUE(sim::applyScenarioFile(inst, std::string(KV_SIM_EXAMPLES_DIR) + "/demo.scenario", &err)) << err;
    RawClient c(inst.devicePath());
    EXPECT_EQ(payload(c.transact(startFrame(6))), (Bytes{Q, 0x0C}));
    c.write(frame({Q, 0x11}));
    // The demo sends a text before the first result.
    Bytes first = payload(c.readFrame());
    EXPECT_EQ(first, sim::wire::textPayload("Test step %d running", 1));
    EXPECT_EQ(payload(c.readFrame())[2], 3); // test 6 times out
}
