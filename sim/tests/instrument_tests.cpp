// The simulated instrument seen from a plain POSIX client on its device path:
// Pendrik's command set, the test-run commands as a test run uses them,
// handlers, the transcript.
#include "sim/tests/sim_test_support.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::cmd;
using simtest::cmdv;
using simtest::frame;
using simtest::kAck;
using simtest::kNack;
using simtest::payload;
using simtest::Q;
using simtest::RawClient;
using simtest::SimInstrument;
using simtest::validFrame;

// --- smoke ------------------------------------------------------------------

TEST(SimSmoke, DevicePathIsAPseudoTerminalInRawMode)
{
    // The instrument is built with its defaults and must expose a non-empty device path before any
    // client can open it.
    sim::Instrument inst;
    ASSERT_FALSE(inst.devicePath().empty());
    struct stat st{};
    // stat must succeed and report a character device, which is what a pseudo-terminal's device
    // node is.
    ASSERT_EQ(::stat(inst.devicePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    // isatty on the client's own descriptor confirms that the path opened is a terminal and not a
    // pipe or a plain file.
    EXPECT_TRUE(::isatty(c.fd()));
    termios t{};
    ASSERT_EQ(::tcgetattr(c.fd(), &t), 0);
    // With ECHO clear, nothing written is sent back to the writer; with ICANON clear, input is not
    // held back until a newline arrives.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    // With IXON and IXOFF clear, the bytes 0x11 and 0x13 reach the other side as data instead of
    // pausing or resuming output, which the next test relies on.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}


TEST(SimSmoke, ControlCharactersAreData)
{
    // 0x0D, 0x11 and 0x13 pass both ways untouched.
    sim::Instrument inst;
    // The version string is made of the three control bytes, so the 0x1C reply carries them from
    // instrument to host.
    inst.setFirmwareVersion("\x11\x13\x0D");
    // Putting 0x13 at address 0x11 makes a read send 0x11 toward the instrument and get 0x13 back.
    inst.setDpcd(0x11, {0x13});
    RawClient c(inst.devicePath());
    Bytes r = c.transact(cmd({0x1C}));
    // payload strips the framing and leaves Q, the echoed command and the three bytes in their
    // original order.
    EXPECT_EQ(payload(r), (Bytes{Q, 0x1C, 0x11, 0x13, 0x0D}));
    // The arguments 0x00 0x11 give address 0x0011, high byte first, as the 0x0107 write in
    // DpcdSingleBlockAndBatch also shows.
    r = c.transact(cmd({0x1A, 0x00, 0x11}));
    EXPECT_EQ(payload(r), (Bytes{Q, 0x1A, 0x13}));
    // This write of 0x0A to address 0x000D sends both 0x0D and 0x0A; dpcdByte then shows that
    // neither byte was translated on the way.
    r = c.transact(cmd({0x1B, 0x00, 0x0D, 0x0A}));
    EXPECT_EQ(payload(r), kAck);
    EXPECT_EQ(inst.dpcdByte(0x0D), 0x0A);
}

// --- commands -------------------------------------------------------------------

TEST_F(SimInstrument, FirmwareVersionIsScriptable)
{
    // '3','3','9' is the fixture's version before any setFirmwareVersion call.
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
    inst.setFirmwareVersion("412");
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '4', '1', '2'}));
    // Both queries count under QUERY_FW_VER1, so commandCount counts per command and not per reply
    // content.
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_FW_VER1), 2u);
}

TEST_F(SimInstrument, LegacyProbeIsSilentByDefault)
{
    // The probe is written raw, without cmd(), so it goes out exactly as given; by default no
    // reply arrives within 300 ms.
    client.write({0x04, 0xE0, 0xA2, 0x7A});
    EXPECT_TRUE(client.readFor(300ms).empty());
    // A probe that gets no answer is still counted, under QUERY_MLFW_VER1.
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_MLFW_VER1), 1u);
    inst.setLegacyProbe(sim::LegacyProbe::Answer);
    // In Answer mode the reply is the frame that frame() builds from 0xE2 0xA2.
    EXPECT_EQ(client.transact({0x04, 0xE0, 0xA2, 0x7A}), frame({0xE2, 0xA2}));
    inst.setLegacyProbe(sim::LegacyProbe::Refuse);
    // In Refuse mode the reply is a frame holding only the byte 0x0B.
    EXPECT_EQ(client.transact({0x04, 0xE0, 0xA2, 0x7A}), frame({0x0B}));
}

TEST_F(SimInstrument, UnknownCommandAndWrongLengthAreRefused)
{
    // 0x55 is not a known command, so it is answered with kNack.
    EXPECT_EQ(ask(cmd({0x55})), kNack);
    EXPECT_EQ(ask(cmd({0x1C, 0x00})), kNack); // strict: no arguments expected
    // With strict lengths off, the surplus argument byte is ignored and the normal version reply
    // comes back.
    inst.setStrictLengths(false);
    EXPECT_EQ(ask(cmd({0x1C, 0x00})), (Bytes{Q, 0x1C, '3', '3', '9'}));
}

TEST_F(SimInstrument, ColourFormatsAndDeviceIdentificationAreRecorded)
{
    // The arguments are 8 bits per colour, a count of 3 and three format ids; colorFormats records
    // them as one entry with the count dropped.
    EXPECT_EQ(ask(cmdv(0x21, {8, 3, 0x01, 0x02, 0x10})), kAck);
    // The identification block is 12 bytes long; the 11-byte block sent further down is refused.
    Bytes id{0x00, 0x1B, 0xC5, 'K', 'V', 'S', 'I', 'M', '1', 0x02, 0x03, 0x09};
    EXPECT_EQ(ask(cmdv(0x3F, id)), kAck);
    auto colours = inst.colorFormats();
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].bitsPerColor, 8);
    EXPECT_EQ(colours[0].formatIds, (Bytes{0x01, 0x02, 0x10}));
    auto ids = inst.deviceIds();
    ASSERT_EQ(ids.size(), 1u);
    // ids[0] is compared through a Bytes built from its range.
    EXPECT_EQ(Bytes(ids[0].begin(), ids[0].end()), id);
    // A count that disagrees with the ids sent, and an 11-byte block: refused.
    EXPECT_EQ(ask(cmdv(0x21, {8, 4, 0x01})), kNack);
    EXPECT_EQ(ask(cmdv(0x3F, Bytes(11, 0))), kNack);
    // Zero formats is a valid list.
    EXPECT_EQ(ask(cmdv(0x21, {6, 0})), kAck);
}

TEST_F(SimInstrument, TestRunWithQuestionIntermediateResultAndLog)
{
    // The trailing 0 belongs to the log, so this log is four bytes long.
    Bytes log1{'o', 'n', 'e', 0};
    // Each 0x11 result query moves to the next step; a question step is served again until 0x1E
    // answers it.
    inst.setTestScript(0x21, {
        sim::ResultStep::question(4, "Is the picture stable?", 1),
        sim::ResultStep::intermediate("half way").withLog(log1),
        sim::ResultStep::passed().withLogLine("two"),
    });
    // The first recorded capability byte is the 0x40 passed to startTest.
    EXPECT_EQ(startTest(0x21, 0x40), kAck);
    auto started = inst.startedTests();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].id, 0x21);
    // Of the 17 capability bytes recorded, the first is the 0x40 given and the last is 0x50.
    ASSERT_EQ(started[0].caps.size(), 17u);
    EXPECT_EQ(started[0].caps[0], 0x40);
    EXPECT_EQ(started[0].caps[16], 0x50);

    // The question: 71 11 + 84 bytes.
    Bytes r = ask(cmd({0x11}));
    // 86 bytes are Q, the command byte and the 84-byte record; r[2] holds the first argument of
    // question(), here 4.
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[2], 4);
    // The question text starts at r[6] and is read up to its zero terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[6])), "Is the picture stable?");
    // The record's last byte is zero here, unlike in the raw-record test.
    EXPECT_EQ(r[85], 0);
    // Unanswered, it is asked again.
    r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 4);
    // Answer 1 equals the question's expected answer, its third argument, so the script's main
    // line goes on.
    EXPECT_EQ(ask(cmd({0x1E, 1})), kAck);

    // The intermediate result, its log, the clear, the answer 0.
    r = ask(cmd({0x11}));
    // The intermediate step reports 5 at r[2].
    EXPECT_EQ(r[2], 5);
    // The log length 4 is sent as 0x00 0x04, high byte first, followed by the overflow flag 0 (see
    // LogOverflowFlag).
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x04, 0x00}));
    // 0x13 with 4 reads four log bytes: "one" and its terminator.
    EXPECT_EQ(ask(cmd({0x13, 4})), (Bytes{Q, 0x13, 'o', 'n', 'e', 0}));
    // 0x14 clears the log; clearLogCount counts this clear and the later one, giving 2.
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    // An answer sent when no question is pending is still recorded in guiAnswers but does not
    // count as a mismatch.
    EXPECT_EQ(ask(cmd({0x1E, 0})), kAck);

    // The final result and its log.
    r = ask(cmd({0x11}));
    // The passed step reports 1.
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x04, 0x00}));
    // withLogLine stores the text together with a zero terminator: "two" becomes 4 bytes.
    EXPECT_EQ(ask(cmd({0x13, 4})), (Bytes{Q, 0x13, 't', 'w', 'o', 0}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    // After the last step the last result is repeated, without more log.
    r = ask(cmd({0x11}));
    EXPECT_EQ(r[2], 1);
    // Once the script is exhausted the result repeats, but its log is not added again, so the
    // length is 0.
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x00, 0x00}));

    // Every 0x1E answer is recorded in arrival order, including the one given outside a question.
    EXPECT_EQ(inst.guiAnswers(), (Bytes{1, 0}));
    EXPECT_EQ(inst.answerMismatches(), 0u);
    EXPECT_EQ(inst.clearLogCount(), 2u);
}

TEST_F(SimInstrument, OperatorAnswerChoosesTheScriptsBranch)
{
    // orElse gives the question a branch, taken when the operator's answer differs from the
    // expected 1.
    inst.setTestScript(3, {
        sim::ResultStep::question(7, "Pass or fail?", 1)
            .orElse({sim::ResultStep::failed(2, 1, "operator said fail")}),
        sim::ResultStep::passed(),
    });
    EXPECT_EQ(startTest(3), kAck);
    // Indexing [2] reads the result code straight from the reply.
    EXPECT_EQ(ask(cmd({0x11}))[2], 7);
    EXPECT_EQ(ask(cmd({0x1E, 0})), kAck);
    Bytes r = ask(cmd({0x11}));
    // The branch's failed(2, 1, ...) reports 0 at r[2], its two numbers at r[4] and r[5], and its
    // text from r[6].
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[4], 2);
    EXPECT_EQ(r[5], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[6])), "operator said fail");
    // The unexpected answer is counted as one mismatch.
    EXPECT_EQ(inst.answerMismatches(), 1u);

    // The expected answer follows the main line; a restart begins again.
    EXPECT_EQ(startTest(3), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 7);
    EXPECT_EQ(ask(cmd({0x1E, 1})), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 1);
    // The count stays at 1 because this answer matched the expected one.
    EXPECT_EQ(inst.answerMismatches(), 1u);
}

TEST_F(SimInstrument, TestsWithoutScriptPassAndResultNeedsAStartedTest)
{
    // Without a started test, the 0x11 result query is refused.
    EXPECT_EQ(ask(cmd({0x11})), kNack);
    EXPECT_EQ(startTest(9), kAck);
    // A test with no script of its own yields a full 86-byte record reporting passed.
    Bytes r = ask(cmd({0x11}));
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[2], 1);
    // The default script applies to tests started afterwards that have no script of their own;
    // skipped reports 2.
    inst.setDefaultTestScript({sim::ResultStep::skipped("not here")});
    EXPECT_EQ(startTest(10), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 2);
}

TEST_F(SimInstrument, RawResultRecordAndResultDelay)
{
    // The 84-byte array matches the record inside the 86-byte reply; filling it with 'x' makes the
    // last byte non-zero, and raw[0] = 1 is the result code.
    std::array<std::uint8_t, 84> raw{};
    raw.fill('x');
    raw[0] = 1;
    // withRecord sends the record bytes as given, and after(300) holds the reply back by 300 ms.
    inst.setTestScript(1, {sim::ResultStep::passed().withRecord(raw).after(300)});
    EXPECT_EQ(startTest(1), kAck);
    const auto t0 = simtest::Clock::now();
    Bytes r = ask(cmd({0x11}));
    // A lower bound of 250 ms rather than 300 ms leaves room for timer jitter.
    EXPECT_GE(simtest::Clock::now() - t0, 250ms);
    ASSERT_EQ(r.size(), 86u);
    EXPECT_EQ(r[85], 'x'); // the instrument may send a non-zero last byte
}

TEST_F(SimInstrument, LogIsReadInPiecesWithThePositionKeptByTheInstrument)
{
    Bytes log;
    // The 450 byte values wrap from 255 back to 0 at index 256.
    for (int i = 0; i < 450; ++i)
        log.push_back(static_cast<std::uint8_t>(i));
    inst.setTestScript(5, {sim::ResultStep::failed(1, 2, "bad").withLog(log)});
    EXPECT_EQ(startTest(5), kAck);
    EXPECT_EQ(ask(cmd({0x11}))[2], 0);
    // 450 is 0x01C2, sent high byte first, followed by an overflow flag of 0.
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x01, 0xC2, 0x00})); // 450
    Bytes got;
    // The instrument keeps the read position, so each 0x13 read of 200, 200 and then 50 bytes
    // continues where the previous one stopped.
    for (int n : {200, 200, 50}) {
        Bytes r = ask(cmd({0x13, static_cast<std::uint8_t>(n)}));
        // Each reply is Q, 0x13 and exactly n log bytes.
        ASSERT_EQ(r.size(), 2u + n);
        got.insert(got.end(), r.begin() + 2, r.end());
        if (got.size() == 200) {
            // After the first 200 bytes, 0x12 reports 250 (0x00FA), so the length counts only
            // bytes not yet read.
            EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0xFA, 0x00})); // 250 left
        }
    }
    EXPECT_EQ(got, log);
    EXPECT_EQ(inst.logReadPosition(), 450u);
    // A read of 0 bytes, and past the end: what is left (nothing).
    EXPECT_EQ(ask(cmd({0x13, 0})), (Bytes{Q, 0x13}));
    EXPECT_EQ(ask(cmd({0x13, 10})), (Bytes{Q, 0x13}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    // After 0x14 the stored log is empty.
    EXPECT_TRUE(inst.log().empty());
}

TEST_F(SimInstrument, LogOverflowFlag)
{
    // withOverflow marks the step's log as overflowed; "cut" with its terminator makes 4 bytes.
    inst.setTestScript(7, {sim::ResultStep::passed().withLogLine("cut").withOverflow()});
    EXPECT_EQ(startTest(7), kAck);
    ask(cmd({0x11}));
    // The last byte is the overflow flag, here 1.
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x04, 0x01}));
    EXPECT_EQ(ask(cmd({0x14})), kAck);
    // Clearing resets the overflow flag as well as the length.
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x00, 0x00}));
    // Past the capacity the surplus is lost and the flag set.
    inst.setLogCapacity(10);
    // With a capacity of 10, all 8 'a' fit; appending 5 'b' keeps 2 and drops 3, so the length is
    // 10 (0x0A) and the flag is set.
    inst.setLog(Bytes(8, 'a'));
    inst.appendLog(Bytes(5, 'b'));
    EXPECT_EQ(ask(cmd({0x12})), (Bytes{Q, 0x12, 0x00, 0x0A, 0x01}));
}

TEST_F(SimInstrument, EdidStoreReadAndWrite)
{
    // defaultEdid is one 128-byte block whose checksum is confirmed by sumIsZero.
    const Bytes def = sim::Instrument::defaultEdid();
    ASSERT_EQ(def.size(), 128u);
    EXPECT_TRUE(sim::wire::sumIsZero(def.data(), def.size()));
    // The first 8 bytes are the standard EDID header: 00, six FF, 00.
    EXPECT_EQ(Bytes(def.begin(), def.begin() + 8), (Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));

    // The arguments are segment, offset and length: segment 0, offset 0, 0x80 = 128 bytes, so the
    // reply is 2 + 128 = 130 bytes.
    Bytes r = ask(cmd({0x16, 0x00, 0x00, 0x80}));
    ASSERT_EQ(r.size(), 130u);
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), def);
    // Offset 8, length 4 returns bytes 8 to 11 of the store.
    r = ask(cmd({0x16, 0x00, 0x08, 0x04}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), Bytes(def.begin() + 8, def.begin() + 12));
    // Beyond the store: refused.
    EXPECT_EQ(ask(cmd({0x16, 0x00, 0x80, 0x80})), kNack);

    // Write block 1 (segment 0, offset 0x80) and block 2 (segment 1, offset 0).
    Bytes b1(128), b2(128);
    // b1 counts up and b2 counts down, so swapped or misplaced blocks would show.
    for (int i = 0; i < 128; ++i) {
        b1[i] = static_cast<std::uint8_t>(i);
        b2[i] = static_cast<std::uint8_t>(255 - i);
    }
    // Segment 0, offset 0x80, length 0x80, followed by the 128 data bytes.
    Bytes args{0x00, 0x80, 0x80};
    args.insert(args.end(), b1.begin(), b1.end());
    EXPECT_EQ(ask(cmdv(0x17, args)), kAck);
    args = {0x01, 0x00, 0x80};
    args.insert(args.end(), b2.begin(), b2.end());
    EXPECT_EQ(ask(cmdv(0x17, args)), kAck);
    // Segment 1, offset 0 is byte 256, so the second write grows the store to three 128-byte
    // blocks (384 bytes).
    EXPECT_EQ(inst.edid().size(), 384u);
    r = ask(cmd({0x16, 0x01, 0x00, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), b2);
    r = ask(cmd({0x16, 0x00, 0x80, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), b1);
    // A block write with a length byte other than 80: refused.
    args[2] = 0x7F;
    // args still holds the segment-1 write; only its length byte was changed.
    EXPECT_EQ(ask(cmdv(0x17, args)), kNack);

    // setEdid replaces the whole store, so block 0 now reads back as b2.
    inst.setEdid(b2);
    r = ask(cmd({0x16, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), b2);
}

TEST_F(SimInstrument, DpcdSingleBlockAndBatch)
{
    // Single byte at 16-bit addresses.
    EXPECT_EQ(ask(cmd({0x1A, 0x00, 0x00})), (Bytes{Q, 0x1A, 0x12}));
    // Address 0x0107 is sent high byte first, as 0x01 0x07.
    EXPECT_EQ(ask(cmd({0x1B, 0x01, 0x07, 0x5A})), kAck);
    EXPECT_EQ(inst.dpcdByte(0x107), 0x5A);
    EXPECT_EQ(ask(cmd({0x1A, 0x01, 0x07})), (Bytes{Q, 0x1A, 0x5A}));

    // Block read of 40 bytes at 0x2000 in three chunks.
    Bytes mem;
    // The 40 bytes are 0xA0 through 0xC7.
    for (int i = 0; i < 40; ++i)
        mem.push_back(static_cast<std::uint8_t>(0xA0 + i));
    inst.setDpcd(0x2000, mem);
    Bytes got;
    // 0x41 takes a three-byte address, low byte first, then a length: 0x2000 for 16, 0x2010 for 16
    // and 0x2020 for 8, 40 bytes in all.
    for (auto c : {Bytes{0x00, 0x20, 0x00, 0x10}, Bytes{0x10, 0x20, 0x00, 0x10}, Bytes{0x20, 0x20, 0x00, 0x08}}) {
        Bytes r = ask(cmdv(0x41, c));
        ASSERT_GE(r.size(), 2u);
        // Each reply echoes 0x41 at r[1], whatever length was asked for.
        EXPECT_EQ(r[1], 0x41);
        got.insert(got.end(), r.begin() + 2, r.end());
    }
    EXPECT_EQ(got, mem);

    // 20-bit addresses: the top of the space, and beyond it.
    inst.setDpcd(0xFFFFE, {0x01, 0x02});
    // 0xFFFFE for 2 bytes ends exactly at 0xFFFFF, the top of the 20-bit space.
    EXPECT_EQ(ask(cmd({0x41, 0xFE, 0xFF, 0x0F, 0x02})), (Bytes{Q, 0x41, 0x01, 0x02}));
    // 0xFFFFF for 2 bytes runs past the top and is refused.
    EXPECT_EQ(ask(cmd({0x41, 0xFF, 0xFF, 0x0F, 0x02})), kNack);
    // Address 0x100000 needs more than 20 bits and is refused.
    EXPECT_EQ(ask(cmd({0x41, 0x00, 0x00, 0x10, 0x01})), kNack);
    EXPECT_EQ(ask(cmd({0x41, 0x00, 0x00, 0x00, 0x11})), kNack); // more than 16
    // A length of 0 is answered with just Q and 0x41.
    EXPECT_EQ(ask(cmd({0x41, 0x00, 0x00, 0x00, 0x00})), (Bytes{Q, 0x41}));

    // Batch write: one frame per record.
    EXPECT_EQ(ask(cmd({0x42, 0x10, 0x00, 0x0E, 0x03, 0x01, 0x02, 0x03})), kAck);
    // Each 0x42 record is a three-byte address, low byte first, a length and the data; this one
    // puts 0x77 at 0x3000.
    EXPECT_EQ(ask(cmd({0x42, 0x00, 0x30, 0x00, 0x01, 0x77})), kAck);
    // The first record's address bytes 0x10 0x00 0x0E give 0xE0010.
    EXPECT_EQ(inst.dpcd(0xE0010, 3), (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(inst.dpcdByte(0x3000), 0x77);
    EXPECT_EQ(ask(cmd({0x42, 0x00, 0x30, 0x00, 0x00})), kNack);             // length 0
    EXPECT_EQ(ask(cmd({0x42, 0x00, 0x30, 0x00, 0x02, 0x01})), kNack);       // too few data bytes
}

TEST_F(SimInstrument, LinkStatusAndTraining)
{
    // 30 bytes are Q, 0x19 and 28 status bytes; by default the first 12 are all 1.
    Bytes r = ask(cmd({0x19}));
    ASSERT_EQ(r.size(), 30u);
    EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 14), Bytes(12, 1)); // trained, four lanes
    // 0x18 takes five parameter bytes, which linkTrainings records exactly as sent.
    EXPECT_EQ(ask(cmd({0x18, 0x06, 0x02, 0x01, 0x01, 0x00})), kAck);
    auto lt = inst.linkTrainings();
    ASSERT_EQ(lt.size(), 1u);
    EXPECT_EQ(Bytes(lt[0].params.begin(), lt[0].params.end()), (Bytes{0x06, 0x02, 0x01, 0x01, 0x00}));
    r = ask(cmd({0x19}));
    // After this training the first four status bytes change from the all-1 default to 1, 1, 0, 0.
    EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 6), (Bytes{1, 1, 0, 0}));
    // Training also writes DPCD: the first parameter goes to 0x100 and the second to the low five
    // bits of 0x101, and 0x202 and 0x203 are set to the values checked.
    EXPECT_EQ(inst.dpcdByte(0x100), 0x06);
    EXPECT_EQ(inst.dpcdByte(0x101) & 0x1F, 0x02);
    EXPECT_EQ(inst.dpcdByte(0x202), 0x77);
    EXPECT_EQ(inst.dpcdByte(0x203), 0x00);

    // A failing training is still acknowledged; the failure shows only in the status, where all 28
    // bytes become zero.
    inst.setLinkTrainingSucceeds(false);
    EXPECT_EQ(ask(cmd({0x18, 0x0A, 0x04, 0x01, 0x01, 0x00})), kAck);
    r = ask(cmd({0x19}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), Bytes(28, 0));

    std::array<std::uint8_t, 28> s{};
    for (int i = 0; i < 28; ++i)
        s[i] = static_cast<std::uint8_t>(i);
    // setLinkStatus sets the 28 status bytes, which are then returned unchanged.
    inst.setLinkStatus(s);
    r = ask(cmd({0x19}));
    EXPECT_EQ(Bytes(r.begin() + 2, r.end()), Bytes(s.begin(), s.end()));
}

TEST_F(SimInstrument, TextFrames)
{
    // sendText pushes an unsolicited frame; textPayload builds the expected payload from the same
    // format and number.
    inst.sendText("Lane %d trained", 2);
    EXPECT_EQ(client.readFrame(), frame(sim::wire::textPayload("Lane %d trained", 2)));
    // Around a reply.
    inst.addTextOn(sim::Cmd::QUERY_FW_VER1, "before", 1, sim::Instrument::When::BeforeReply);
    inst.addTextOn(sim::Cmd::QUERY_FW_VER1, "after", 0x1234, sim::Instrument::When::AfterReply);
    client.write(cmd({0x1C}));
    EXPECT_EQ(client.readFrame(), frame(sim::wire::textPayload("before", 1)));
    EXPECT_EQ(client.readFrame(), frame({Q, 0x1C, '3', '3', '9'}));
    // The after-frame written out in full shows textPayload's layout: 0x0D, the text with its
    // terminator, then 0x1234 low byte first.
    EXPECT_EQ(client.readFrame(), frame({0x0D, 'a', 'f', 't', 'e', 'r', 0, 0x34, 0x12}));
    // Once only (times = 1).
    EXPECT_EQ(client.transact(cmd({0x1C})), frame({Q, 0x1C, '3', '3', '9'}));
    // From a test script, before its result.
    inst.setTestScript(2, {sim::ResultStep::passed().withText("step %d", 3)});
    // The ack from startTest is not checked here.
    startTest(2);
    client.write(cmd({0x11}));
    EXPECT_EQ(client.readFrame(), frame(sim::wire::textPayload("step %d", 3)));
    // frame() adds one byte before the payload and one after, so the 86-byte payload becomes 88
    // bytes and its result code moves to r[3].
    Bytes r = client.readFrame();
    ASSERT_EQ(r.size(), 88u);
    EXPECT_EQ(r[3], 1);
    // Delayed.
    const auto t0 = simtest::Clock::now();
    // The third argument delays the text by 300 ms.
    inst.sendText("late", 0, 300);
    EXPECT_EQ(payload(client.readFrame()), sim::wire::textPayload("late", 0));
    EXPECT_GE(simtest::Clock::now() - t0, 250ms);
}

// --- handlers ------------------------------------------------------------------------

TEST_F(SimInstrument, HandlerOverridesACommand)
{
    // The handler gets every DPCD read; r.occurrence counts its calls starting from 1.
    inst.setHandler(sim::Cmd::CMD_DPCD_READ, [&](const sim::Request &r) {
        if (r.occurrence == 1)
            return sim::Reply::nack();
        if (r.occurrence == 2)
            return sim::Reply::data(0x1A, {0xEE}).text("hi", 5);
        // useDefault hands the request back to the built-in behaviour, which reads 0x12 at address
        // 0.
        return sim::Reply::useDefault();
    });
    EXPECT_EQ(ask(cmd({0x1A, 0x00, 0x00})), kNack);
    client.write(cmd({0x1A, 0x00, 0x00}));
    EXPECT_EQ(payload(client.readFrame()), (Bytes{Q, 0x1A, 0xEE}));
    EXPECT_EQ(payload(client.readFrame()), sim::wire::textPayload("hi", 5));
    EXPECT_EQ(ask(cmd({0x1A, 0x00, 0x00})), (Bytes{Q, 0x1A, 0x12}));
    // Removing the handler brings back the default reply for DPCD reads.
    inst.clearHandler(sim::Cmd::CMD_DPCD_READ);

    // A handler sees the arguments, may call the instrument, and may fault
    // the default reply.
    // The handler runs on the simulator's thread: what it saw is read here
    // under a lock of the test's own.
    std::mutex seenLock;
    // seen is written on the simulator's thread and read here, so both sides take seenLock.
    sim::Request seen{};
    inst.setHandler(sim::Cmd::CMD_DPCD_WRITE, [&](const sim::Request &r) {
        {
            std::lock_guard<std::mutex> lk(seenLock);
            seen = r;
        }
        // The handler may call the instrument while it is serving; the 0x99 read back further down
        // shows the call took effect.
        inst.setDpcd(0x500, {0x99});
        // withFault keeps the default handling, so the write to 0x100 still happens, but the reply
        // is sent with a bad checksum.
        return sim::Reply::withFault(sim::Fault::badChecksum());
    });
    Bytes raw = client.transact(cmd({0x1B, 0x01, 0x00, 0x42}));
    EXPECT_FALSE(validFrame(raw));
    {
        std::lock_guard<std::mutex> lk(seenLock);
        EXPECT_EQ(seen.args, (Bytes{0x01, 0x00, 0x42}));
        // args holds only the bytes after the command, while payload also includes Q and the
        // command.
        EXPECT_EQ(seen.payload, (Bytes{Q, 0x1B, 0x01, 0x00, 0x42}));
    }
    EXPECT_EQ(inst.dpcdByte(0x100), 0x42);
    EXPECT_EQ(inst.dpcdByte(0x500), 0x99);

    // Cmd::ANY: every command without a handler of its own; also unknown ones.
    inst.setHandler(sim::Cmd::ANY, [](const sim::Request &r) {
        // typedCmd turns the raw byte into a sim::Cmd; 0x60 is not one of the known commands.
        if (r.cmd == sim::typedCmd(0x60))
            return sim::Reply::data(0x60, {1, 2, 3});
        return sim::Reply::useDefault();
    });
    EXPECT_EQ(ask(cmd({0x60})), (Bytes{Q, 0x60, 1, 2, 3}));
    // For 0x1C the ANY handler returns useDefault, so the normal version reply comes back.
    EXPECT_EQ(ask(cmd({0x1C})), (Bytes{Q, 0x1C, '3', '3', '9'}));
}


// --- transcript ----------------------------------------------------------------------------

TEST_F(SimInstrument, TranscriptRecordsBothDirectionsWithTimes)
{
    // Two exchanges give four frames; waitUntilSent makes sure both replies are logged before the
    // transcript is read.
    ask(cmd({0x1C}));
    ask(cmd({0x12}));
    ASSERT_TRUE(inst.waitUntilSent(2s));
    auto t = inst.transcript();
    std::vector<sim::TranscriptEntry> frames;
    // The transcript also holds entries that are not frames, so only Kind::Frame entries are kept.
    for (auto &e : t)
        if (e.kind == sim::TranscriptEntry::Kind::Frame)
            frames.push_back(e);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].dir, sim::Direction::FromHost);
    EXPECT_EQ(frames[0].bytes, cmd({0x1C}));
    // The note on a host frame names its command.
    EXPECT_EQ(frames[0].note, "QUERY_FW_VER1");
    EXPECT_EQ(frames[1].dir, sim::Direction::ToHost);
    EXPECT_EQ(frames[1].payload(), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(frames[3].dir, sim::Direction::ToHost);
    // Entry times never go down from one entry to the next.
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_LE(t[i - 1].ms, t[i].ms);
    // hostFrameCount counts only host-to-instrument frames: 2.
    EXPECT_EQ(inst.hostFrameCount(), 2u);
    // The first 8 characters of formatEntry are the time, which varies from run to run, so
    // substr(8) drops them.
    EXPECT_EQ(sim::formatEntry(frames[0]).substr(8), " ms  host->inst  frame  04 71 1C 6F  ; QUERY_FW_VER1");

    const std::string file = ::testing::TempDir() + "sim_transcript_test.txt";
    ASSERT_TRUE(inst.writeTranscript(file));
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("host->inst  frame  04 71 1C 6F  ; QUERY_FW_VER1"), std::string::npos);
    EXPECT_NE(ss.str().find("inst->host  frame  07 71 1C 33 33 39 CD  ; reply QUERY_FW_VER1"), std::string::npos);
    std::remove(file.c_str());

    // clearTranscript also resets hostFrameCount.
    inst.clearTranscript();
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    // With nothing sent, waitForHostFrames gives up after 50 ms and returns false.
    EXPECT_FALSE(inst.waitForHostFrames(1, 50ms));
    client.write(cmd({0x1C}));
    EXPECT_TRUE(inst.waitForHostFrames(1, 3s));
}

TEST_F(SimInstrument, LiveTranscriptFile)
{
    const std::string file = ::testing::TempDir() + "sim_live_transcript.txt";
    // setTranscriptFile writes entries as they happen, including a ready line written before any
    // command.
    ASSERT_TRUE(inst.setTranscriptFile(file));
    ask(cmd({0x19}));
    // Waiting until the reply has been sent makes sure its line is in the file before the file is
    // read.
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
    // done is read by the scripter thread while this thread sets it, so it is atomic.
    std::atomic<bool> done{false};
    std::thread scripter([&] {
        int i = 0;
        while (!done) {
            // The version alternates between two values, so any reply may carry either one.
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
        // r[2] is the first digit of the version and must belong to one of the two versions set.
        EXPECT_TRUE(r[2] == '1' || r[2] == '2') << sim::wire::hex(r);
    }
    done = true;
    scripter.join();
    // Exactly 100 queries were counted, one for each transact.
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_FW_VER1), 100u);
}

