// sim::Instrument: the simulated DisplayPort source test instrument on a
// pseudo-terminal: frames, Pendrik's and Solvard's command sets, the boot
// loader and test runs. C++ standard library and POSIX only.
//
// Usage in a test:
//
//   sim::Instrument inst;                       // the pty is ready on return
//   openMyPort(inst.devicePath());              // e.g. "/dev/pts/7"
//
//   inst.setFirmwareVersion("412");             // QUERY_FW_VER1 answers "412"
//   inst.setLegacyProbe(sim::LegacyProbe::Answer);        // E0 A2 -> E2 A2
//   inst.setTestScript(0x21, {                  // results of test id 0x21
//       sim::ResultStep::question(4, "Is the picture stable?", /*expect*/ 1),
//       sim::ResultStep::passed().withLogLine("Link trained"),
//   });
//   inst.setDpcd(0x00100, {0x0A, 0x84});
//   inst.addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::silence());   // next one only
//   inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::split({2, 3}, 100), /*nth*/ 2);
//   inst.setHandler(sim::Cmd::CMD_DPCD_READ, [](const sim::Request &r) {
//       return r.occurrence == 1 ? sim::Reply::nack() : sim::Reply::useDefault();
//   });
//
//   ... drive the program under test ...
//
//   ASSERT_TRUE(inst.waitForCommand(sim::Cmd::CMD_CLEAR_LOG, 1, 5s));
//   auto frames = inst.hostFrames();            // payloads the host sent
//   EXPECT_EQ(inst.startedTests().at(0).id, 0x21);
//   EXPECT_EQ(inst.guiAnswers(), std::vector<uint8_t>{1});
//
// Everything is thread-safe: the simulator serves the port on its own thread
// (poll() on the pty, a wake-up pipe and an inotify watch of the device path;
// it never spins) while the test thread scripts and inspects it. Callbacks
// (setHandler) run on the simulator thread without the simulator's lock held,
// so they may call the Instrument's other operations.
//
// Behaviour in brief:
// - Firmware mode (the default) answers every command of Pendrik's command set with
//   sensible defaults (defaultEdid(), DPCD 1.2 receiver capabilities, a link
//   trained at 2.7 Gbit/s on four lanes, tests that pass with an empty log);
//   an unknown 0x71 command gets 71 0B; an argument list of the wrong length
//   gets 71 0B (setStrictLengths(false) accepts it); reads beyond the EDID
//   store or the 20-bit DPCD space, and a result query before any test start,
//   get 71 0B. The reasons for refusals appear in the transcript.
// - Solvard's commands (instrument_solvard.cpp) are answered as well: its
//   queries from state set with setDeviceType(), setLinkInfo(),
//   setHdcpStatus(), setAudioStatus() and setAuxThreshold(); its set commands
//   with ACK, their arguments kept (commandArgs()). CMD_PERFORM_LT takes
//   Pendrik's 5 bytes or Solvard's 8. A command that arrives while the reply
//   to an earlier one is still owed is counted (overlapCount()).
// - Boot-loader steps (frames without frame type): BOOT_DBG_ON
//   (09) is acknowledged in any mode; BOOT_RESET (20 00) enters the boot
//   loader and empties the RAM image; BOOT_RAM_WRITE (13 ...) works in the
//   boot loader; BOOT_RUN_CODE (1D 05 00) starts the RAM loader once RAM was
//   written; BOOT_ERASE (19 FF FF) needs the RAM loader and empties the flash
//   image; outside firmware mode BOOT_FLASH_WRITE (10) is followed by one raw
//   flash block that is always read whole, then acknowledged when the RAM
//   loader runs, the flash was erased, n <= 500 and the CRC-16 matches (else
//   0B; the flash image keeps only accepted blocks). In firmware mode the
//   frame 10 is refused at once and the bytes after it count as garbage.
//   Steps out of order get 0B. In the boot
//   loader and RAM loader 0x71 commands get no answer. When the last client
//   closes the port outside firmware mode the instrument resets into firmware
//   mode (as the operator would power-cycle it).
// - Port handling: raw mode on both sides (0x0D, 0x11, 0x13 are data). The
//   simulator keeps its own handle to the device side, so a client may close
//   and reopen the device path. While no client has the port open, what the
//   instrument sends is dropped (as a real serial line loses it), and a
//   client's close discards a reply still queued or unread, a partial frame,
//   and clears TIOCEXCL so that the next open succeeds.
// - Faults are scripted per command and occurrence (addFault) and change or
//   replace the reply on the wire; see Fault.
// - Every frame received and sent, every unframed byte run (flash blocks,
//   garbage) and port events go to the transcript with a millisecond time.
#pragma once

#include "sim/frame.h"
#include "sim/memory_image.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Ms = std::chrono::milliseconds;

// What the host sends, by name. Commands with frame type 0x71 are
// 0x7100 | command code; frames without frame type (boot-loader steps and the
// legacy probe) are keyed by their first payload byte.
enum class Cmd : std::uint16_t {
    CMD_START_TEST = 0x7110,
    QUERY_TEST_RESULT = 0x7111,
    QUERY_LOG_SIZE = 0x7112,
    QUERY_LOG_DATA = 0x7113,
    CMD_CLEAR_LOG = 0x7114,
    QUERY_EDID = 0x7116,
    CMD_WRITE_EDID = 0x7117,
    CMD_PERFORM_LT = 0x7118,
    QUERY_LINK_STATUS = 0x7119,
    CMD_DPCD_READ = 0x711A,
    CMD_DPCD_WRITE = 0x711B,
    QUERY_FW_VER1 = 0x711C,
    CMD_GUI_RESULT = 0x711E,
    CMD_COLORIMETRY1 = 0x7121,
    CMD_DEVICE_ID_DATA = 0x713F,
    CMD_DPCD_BLOCK_READ = 0x7141,
    CMD_DPCD_BLOCK_WRITE = 0x7142,
    // Solvard's own commands
    QUERY_LINK_INFO = 0x7115,
    QUERY_HDCP_STATUS = 0x7122,
    CMD_SET_OUTPUT_LEVELS = 0x7123,
    CMD_SET_OUTPUT_MODE = 0x7124,
    CMD_SET_HDCP = 0x7125,
    QUERY_DEVICE_TYPE = 0x7128,
    QUERY_AUDIO_STATUS = 0x712C,
    CMD_SET_COLOR_DEPTH = 0x712F,
    CMD_SET_AUX_LEVEL = 0x7131,
    CMD_SET_TIMING = 0x7137,
    CMD_AUX_TEST = 0x7138,
    CMD_SET_PATTERN = 0x7139,
    CMD_FLT_POWER_SAVE_ENTRY = 0x713C,
    CMD_FLT_FAST_LT = 0x713D,
    CMD_FLT_POWER_SAVE_EXIT = 0x713E,
    QUERY_MLFW_VER1 = 0x00E0, // E0 A2, no frame type
    BOOT_DBG_ON = 0x0009,
    BOOT_RESET = 0x0020,
    BOOT_RAM_WRITE = 0x0013,
    BOOT_RUN_CODE = 0x001D,
    BOOT_ERASE = 0x0019,
    BOOT_FLASH_WRITE = 0x0010, // the frame 03 10 ED plus its raw flash block
    ANY = 0xFFFF,              // addFault/setHandler: matches every command
};
// Any 0x71 command by code (also codes this header does not name).
constexpr Cmd typedCmd(std::uint8_t code) { return static_cast<Cmd>(0x7100 | code); }
// Any frame without frame type by its first payload byte.
constexpr Cmd untypedCmd(std::uint8_t first) { return static_cast<Cmd>(first); }
constexpr bool isTyped(Cmd c) { return (static_cast<std::uint16_t>(c) & 0xFF00) == 0x7100; }
constexpr std::uint8_t codeOf(Cmd c) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(c) & 0xFF); }
// "QUERY_FW_VER1", or "CMD_71_xx" / "FRAME_xx" for unnamed ones.
std::string cmdName(Cmd c);

// The 84-byte TestResultRecord: code, a further byte, step,
// substep, 80-byte message (at most 79 characters and a 0 byte; the rest 0).
struct TestResult
{
    std::uint8_t code = 1;
    std::uint8_t extra = 0;
    std::uint8_t step = 0;
    std::uint8_t substep = 0;
    std::string message;
    std::optional<std::array<std::uint8_t, 84>> raw; // when set, sent as is
    std::array<std::uint8_t, 84> bytes() const;
};

// One result of a test script. QUERY_TEST_RESULT delivers the steps of the
// started test in order; delivering a step appends its log bytes to the
// instrument's log (and sets the overflow flag when asked). A step with code
// 4, 5, 6 or 7 stays pending until CMD_GUI_RESULT answers it: a result query
// before that gets the same step again. When the answer differs from the
// step's expected answer, the mismatch is counted (answerMismatches()) and,
// when the step has `otherwise` steps, the script goes on with those instead.
// After the last step, further queries repeat the last result (no new log).
struct ResultStep
{
    TestResult result;
    Bytes log;
    bool logOverflow = false;
    int delayMs = 0;                                       // the result reply comes this late
    std::vector<std::pair<std::string, std::uint16_t>> texts; // text frames sent before the result
    std::optional<std::uint8_t> expectAnswer;
    std::vector<ResultStep> otherwise;

    static ResultStep failed(std::uint8_t step, std::uint8_t substep, std::string message);
    static ResultStep passed(std::string message = {});
    static ResultStep skipped(std::string message);
    static ResultStep timedOut(std::string message = {});
    // code 4 (pass/fail), 6 (proceed) or 7 (pass/fail); expect: 1 yes, 0 no
    static ResultStep question(std::uint8_t code, std::string message, std::uint8_t expect);
    static ResultStep intermediate(std::string message = {}); // code 5, expects answer 0

    ResultStep &withLog(const Bytes &bytes);            // raw bytes appended
    ResultStep &withLogLine(const std::string &text);   // text + NUL (one log entry)
    ResultStep &withOverflow(bool on = true);
    ResultStep &after(int ms);
    ResultStep &withText(std::string text, std::uint16_t arg = 0);
    ResultStep &orElse(std::vector<ResultStep> steps);
    ResultStep &withRecord(const std::array<std::uint8_t, 84> &raw);
};

// A fault: what happens to the reply of one command occurrence.
// `reply` replaces the reply (Nack: 71 0B, or 0B for frames without type;
// WrongCode: the reply's code byte becomes `code`, data kept; Silence: nothing;
// HangUp: the master side is closed so that the client sees POLLHUP/EIO).
// The other fields change how the reply goes out and combine freely: a delay
// before it, bytes before it (garbage or zeros), a wrong checksum (the last
// frame's checksum byte is off by one), and a split into pieces written
// `gapMs` apart (sizes in order; the rest of the bytes form the last piece).
// `execute`: whether the instrument carries the command out (state changes,
// test-script progress). By default it does for Normal and WrongCode
// replies and does not for Nack, Silence and HangUp (the command was not
// taken), so a retried query after a silenced one gets the same answer.
struct Fault
{
    enum class Reply { Normal, Nack, WrongCode, Silence, HangUp };
    Reply reply = Reply::Normal;
    std::uint8_t code = wire::kAck;
    int delayMs = 0;
    Bytes prefix;
    bool corruptChecksum = false;
    std::vector<std::size_t> pieces;
    int gapMs = 0;
    std::optional<bool> execute;

    static Fault nack();
    static Fault wrongCode(std::uint8_t code = wire::kAck);
    static Fault silence();
    static Fault hangUp();
    static Fault delay(int ms);
    static Fault badChecksum();
    static Fault split(std::vector<std::size_t> pieces, int gapMs);
    static Fault garbage(Bytes bytes);
    static Fault zeros(std::size_t n);

    Fault &withDelay(int ms) { delayMs = ms; return *this; }
    Fault &withPrefix(Bytes b) { prefix = std::move(b); return *this; }
    bool executes() const;
};

// A command as the instrument received it (given to handlers).
struct Request
{
    Cmd cmd;
    Bytes payload;        // the whole payload (71 code args... or the untyped bytes)
    Bytes args;           // after 71 code, or after the first byte for untyped frames
    unsigned occurrence;  // 1 for the first time this command arrived, ...
    Bytes flashBlock;     // BOOT_FLASH_WRITE: the raw block that followed
};

// What the instrument answers to one command.
struct Reply
{
    struct Item
    {
        bool framed = true; // false: bytes go out as they are
        Bytes bytes;        // framed: the payload
    };
    std::vector<Item> items; // in order; none = silence
    int delayMs = 0;         // before the first item
    bool hangUp = false;     // after the items
    bool fallThrough = false; // handler: use the built-in behaviour
    std::optional<Fault> fault; // applied unless a scripted fault applies

    static Reply useDefault();
    static Reply silence();
    static Reply frame(Bytes payload);
    static Reply ack();                                  // 71 0C
    static Reply nack();                                 // 71 0B
    static Reply data(std::uint8_t code, Bytes data);    // 71 code data...
    static Reply untyped(Bytes payload);                 // e.g. {0x0C}, {0xE2, 0xA2}
    static Reply raw(Bytes bytes);
    static Reply withFault(Fault f);                     // the default reply, faulted
    Reply &then(Bytes payload);                          // one more frame
    Reply &text(const std::string &text, std::uint16_t arg = 0); // one more text frame
    Reply &after(int ms) { delayMs = ms; return *this; }
};
using Handler = std::function<Reply(const Request &)>;

enum class Direction { FromHost, ToHost, None };
struct TranscriptEntry
{
    enum class Kind { Frame, Raw, Event };
    std::int64_t ms = 0; // since the instrument was created
    std::chrono::steady_clock::time_point at;
    Direction dir = Direction::None;
    Kind kind = Kind::Event;
    Bytes bytes;         // Frame: length byte to checksum; Raw: as on the wire
    std::string note;    // command name, fault, "flash block ...", event text
    Bytes payload() const { return kind == Kind::Frame ? wire::payloadOf(bytes) : Bytes{}; }
};
std::string formatEntry(const TranscriptEntry &e);

enum class Mode { Firmware, BootLoader, RamLoader };
enum class LegacyProbe { Silent, Answer, Refuse }; // none / E2 A2 / 0B

struct StartedTest
{
    std::uint8_t id;
    Bytes caps; // the bytes after the id (17 in a well-formed start)
};
struct ColorFormats
{
    std::uint8_t bitsPerColor;
    Bytes formatIds;
};
struct LinkTraining
{
    std::array<std::uint8_t, 5> params; // rate, lanes, skew, scrambling, symbol clock
    Bytes args;                          // as received: Pendrik's 5 bytes or Solvard's 8
};

class Instrument
{
public:
    // Opens the pseudo-terminal and starts serving. Throws std::runtime_error
    // when no pseudo-terminal can be had.
    Instrument();
    ~Instrument();
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    const std::string &devicePath() const { return path_; }

    // --- state ---------------------------------------------------------
    void setFirmwareVersion(const std::string &three); // default "339"
    void setLegacyProbe(LegacyProbe p);                // default Silent
    void setStrictLengths(bool on);                    // default true
    void setLatency(int ms);                           // before every reply; default 0

    // EDID store: 128-byte blocks, addressed as segment * 256 + offset.
    void setEdid(const Bytes &blocks);                 // multiple of 128 (rest cut)
    Bytes edid() const;                                // all blocks
    static Bytes defaultEdid();                        // the built-in base block

    // DPCD memory: 20-bit addresses (0 to 0xFFFFF).
    void setDpcd(std::uint32_t address, const Bytes &bytes);
    Bytes dpcd(std::uint32_t address, std::size_t n) const;
    std::uint8_t dpcdByte(std::uint32_t address) const;

    // Link status (28 bytes) and link training. With training succeeding
    // (the default) CMD_PERFORM_LT marks the trained lanes done in the link
    // status and DPCD 0x100/0x101/0x202-0x203; failing, it clears them.
    void setLinkStatus(const std::array<std::uint8_t, 28> &status);
    std::array<std::uint8_t, 28> linkStatus() const;
    void setLinkTrainingSucceeds(bool ok);
    std::vector<LinkTraining> linkTrainings() const;

    // Tests: a script of results per test id; ids without one use the
    // default script (one PASSED result with an empty log).
    void setTestScript(std::uint8_t testId, std::vector<ResultStep> steps);
    void setDefaultTestScript(std::vector<ResultStep> steps);
    void clearTestScripts();

    // Log: the read position is kept by the instrument; QUERY_LOG_SIZE
    // reports the bytes not yet read (at most 65535) and the overflow flag;
    // CMD_CLEAR_LOG empties it. Appending past the capacity (default 65535)
    // drops the surplus and sets the overflow flag.
    void setLog(const Bytes &bytes, bool overflow = false);
    void appendLog(const Bytes &bytes);
    Bytes log() const;
    std::size_t logReadPosition() const;
    bool logOverflow() const;
    void setLogCapacity(std::size_t bytes);

    // --- what the host told the instrument ------------------------------
    std::vector<StartedTest> startedTests() const;
    Bytes guiAnswers() const;
    unsigned answerMismatches() const;
    std::vector<ColorFormats> colorFormats() const;
    std::vector<std::array<std::uint8_t, 12>> deviceIds() const;
    unsigned commandCount(Cmd c) const; // since the instrument was created
    unsigned clearLogCount() const { return commandCount(Cmd::CMD_CLEAR_LOG); }

    // --- Solvard's command set (instrument_solvard.cpp) --------------------
    // QUERY_DEVICE_TYPE answers 71 28 t; 0 (the default) is a source.
    void setDeviceType(std::uint8_t type);
    // QUERY_LINK_INFO answers 71 15 and this block (17 bytes as the host
    // expects, or shorter or longer to test the host). False, and nothing
    // changed, for a block too long for a frame.
    bool setLinkInfo(const Bytes &block);
    Bytes linkInfo() const;
    static Bytes defaultLinkInfo(); // four lanes at 2.70 Gbps, all done, enhanced framing
    void setHdcpStatus(std::uint16_t word);          // 71 22 low high; default 0
    void setAudioStatus(const std::array<std::uint8_t, 13> &block); // default: no input
    // CMD_AUX_TEST passes (71 38 00) at or above this level in mVpp and fails
    // (71 38 01) below it; 0, the default, lets every level pass.
    void setAuxThreshold(std::uint16_t mVpp);
    std::vector<std::uint16_t> auxTestLevels() const; // the levels tested, in order
    // The arguments of every accepted occurrence of a command that sets
    // something (Solvard's set commands, CMD_PERFORM_LT, CMD_AUX_TEST), in order.
    std::vector<Bytes> commandArgs(Cmd c) const;
    // Commands that arrived while the reply to an earlier one was still owed
    // (delayed, or not yet fully written); each is noted in the transcript.
    unsigned overlapCount() const;

    // --- scripting replies ------------------------------------------------
    // A fault for the nth occurrence of the command counted from this call
    // (1 = the next one), for `times` occurrences in a row (0 = for ever).
    // When several faults match one occurrence, the earliest added wins.
    void addFault(Cmd c, Fault f, unsigned nth = 1, unsigned times = 1);
    void clearFaults();
    // Replaces the built-in behaviour of a command (Cmd::ANY: of every command
    // without its own handler); the handler may return Reply::useDefault().
    void setHandler(Cmd c, Handler h);
    void clearHandler(Cmd c);

    // Text frames (FRAME_TYPE_TEXT, the text and one 16-bit argument).
    // Unsolicited output with a delay goes out at its time: replies to
    // commands that arrive meanwhile are not held back by it.
    void sendText(const std::string &text, std::uint16_t arg = 0, int delayMs = 0);
    enum class When { BeforeReply, AfterReply };
    // A text frame around the reply of the nth occurrence of a command
    // (counted from this call), `times` times in a row (0 = for ever).
    void addTextOn(Cmd c, const std::string &text, std::uint16_t arg = 0,
                   When when = When::BeforeReply, unsigned nth = 1, unsigned times = 1);
    // Any frame or raw bytes, unsolicited.
    void sendFrame(const Bytes &payload, int delayMs = 0);
    void sendRaw(const Bytes &bytes, int delayMs = 0);

    // Closes the master side at once: the client sees POLLHUP/EIO, and the
    // device path disappears. The instrument stays hung up.
    void hangUp();
    bool isHungUp() const;

    // --- boot loader ------------------------------------------------------
    Mode mode() const;
    void setMode(Mode m);
    MemoryImage ramImage() const;
    MemoryImage flashImage() const;
    bool flashErased() const;
    std::optional<std::uint16_t> runAddress() const; // BOOT_RUN_CODE's address
    unsigned flashBlocksAccepted() const;
    unsigned flashBlocksRefused() const;

    // --- port ---------------------------------------------------------------
    unsigned clientOpenCount() const; // opens so far

    // --- transcript ---------------------------------------------------------
    std::vector<TranscriptEntry> transcript() const;
    void clearTranscript();
    // Payloads of the frames received from the host, in order.
    std::vector<Bytes> hostFrames() const;
    std::size_t hostFrameCount() const; // frames received since the last clear
    // Waits until at least n frames came from the host since the last clear.
    bool waitForHostFrames(std::size_t n, Ms timeout);
    // Waits until the command arrived `count` times since the creation.
    bool waitForCommand(Cmd c, unsigned count, Ms timeout);
    // Waits until everything queued has been written (or dropped).
    bool waitUntilSent(Ms timeout);
    bool waitForClientOpen(bool open, Ms timeout);
    // Both create the file without following a symbolic link at its place;
    // false, with the reason in error, when it cannot be opened.
    bool writeTranscript(const std::string &path, std::string *error = nullptr) const;
    // Writes the transcript so far and every later entry (line by line) to
    // the file.
    bool setTranscriptFile(const std::string &path, std::string *error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string path_;
};

} // namespace sim
