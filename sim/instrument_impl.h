// The inside of sim::Instrument, shared by its source files: one struct that
// holds the pseudo-terminal, the serving thread's queues and the instrument's
// state under one mutex. Each concern lives in a file of its own:
//   instrument_device.cpp        pseudo-terminal, reopen watch, input, output queue, thread
//   instrument_dispatch.cpp      scripted faults, handlers and text frames around replies
//   instrument_commands.cpp      Pendrik's command set
//   instrument_solvard.cpp       Solvard's command set
//   instrument_boot_loader.cpp   the boot loader and flash blocks
//   instrument_transcript.cpp    the transcript and its files
//   instrument.cpp               construction and the public state operations
// Private to sim/: nothing outside the folder includes it.
#pragma once

#include "sim/instrument.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace sim {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDpcdSize = 0x100000;        // 20-bit addresses
constexpr std::size_t kMaxFlashBlock = 500;          // the download's block size
constexpr std::size_t kMaxReadableFlashBlock = 4096; // longer headers are not followed
constexpr Ms kInterByte{200};                        // a partial frame older than this is stale

inline void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

inline std::uint32_t be32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// What the transcript says about a frame the instrument sends.
std::string describeOut(const Bytes &payload);

struct Rule
{
    Cmd cmd;
    unsigned skip;      // occurrences still to let pass
    unsigned remaining; // applications left (when not forever)
    bool forever;
    // For the nth occurrence from now on, `times` in a row (0: for ever).
    void start(Cmd c, unsigned nth, unsigned times)
    {
        cmd = c;
        skip = nth > 0 ? nth - 1 : 0;
        remaining = times;
        forever = times == 0;
    }
    // Counts a matching occurrence: true when the rule applies to it.
    bool step()
    {
        if (skip > 0) {
            --skip;
            return false;
        }
        return true;
    }
};

struct FaultRule : Rule
{
    Fault fault;
};

struct TextRule : Rule
{
    std::string text;
    std::uint16_t arg;
    Instrument::When when;
};

struct OutChunk
{
    Clock::time_point due;
    Bytes bytes;
    std::size_t written = 0;
    std::vector<TranscriptEntry> entries; // recorded when the chunk starts
    std::optional<Cmd> replyTo;           // the command this chunk answers
    bool hangUp = false;
    bool started = false;
};

struct Instrument::Impl
{
    // --- fixed after construction ---
    std::string path;
    Clock::time_point t0 = Clock::now();
    int master = -1;
    int slave = -1;
    // After a hang-up, the device side stays open until the instrument is
    // destroyed: the terminal's number is then not handed to another
    // pseudo-terminal, so a client that reopens the old path finds nothing
    // there instead of someone else's terminal.
    int heldAfterHangUp = -1;
    int wakeR = -1;
    int wakeW = -1;
    int ino = -1;
    std::thread thread;

    mutable std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    bool hangRequested = false;
    bool hung = false;

    // port
    bool trackOpens = false;
    int openCount = 0;
    unsigned opens = 0;

    // input
    wire::FrameParser parser;
    Clock::time_point lastRx;
    bool inFlashBlock = false;
    Bytes flashFrame;

    // output
    std::deque<OutChunk> out;
    Clock::time_point lastDue;
    // Unsolicited output waiting for its time. It joins the queue only then,
    // so it never holds back a reply queued before its time comes.
    std::multimap<Clock::time_point, Reply> timed;

    // instrument state
    std::string version = "339";
    LegacyProbe probe = LegacyProbe::Silent;
    bool strict = true;
    int latency = 0;
    Bytes edid;
    Bytes dpcd;
    std::array<std::uint8_t, 28> link{};
    bool ltOk = true;
    std::vector<LinkTraining> trainings;
    std::map<std::uint8_t, std::vector<ResultStep>> scripts;
    std::vector<ResultStep> defaultScript{ResultStep::passed()};
    std::optional<std::uint8_t> curTest;
    std::deque<ResultStep> remaining;
    std::optional<ResultStep> pending;
    std::optional<ResultStep> last;
    Bytes log;
    std::size_t readPos = 0;
    bool overflow = false;
    std::size_t logCap = 0xFFFF;
    std::vector<StartedTest> started;
    Bytes answers;
    unsigned mismatches = 0;
    std::vector<ColorFormats> colors;
    std::vector<std::array<std::uint8_t, 12>> devIds;
    std::map<std::uint16_t, unsigned> counts;
    std::vector<FaultRule> faults;
    std::vector<TextRule> texts;
    std::map<std::uint16_t, Handler> handlers;
    Mode mode = Mode::Firmware;
    MemoryImage ram;
    MemoryImage flash;
    bool erased = false;
    std::optional<std::uint16_t> runAddr;
    unsigned flashOk = 0;
    unsigned flashBad = 0;

    // Solvard's state
    std::uint8_t deviceType = 0;
    Bytes linkInfo = defaultLinkInfo();
    std::uint16_t hdcp = 0;
    std::array<std::uint8_t, 13> audio{};
    std::uint16_t auxThreshold = 0;
    std::vector<std::uint16_t> auxLevels;
    std::map<std::uint16_t, std::vector<Bytes>> setArgs;
    unsigned overlaps = 0;

    // transcript
    std::vector<TranscriptEntry> transcript;
    std::size_t hostFrames = 0;
    std::FILE *tfile = nullptr;

    void wake() const
    {
        const char c = 1;
        ssize_t r = ::write(wakeW, &c, 1);
        (void)r;
    }

    // --- device side (instrument_device.cpp) ---
    void openDevice();
    void closeDevice();
    bool deliverable() const { return master >= 0 && (!trackOpens || openCount > 0); }
    // Queues a reply (or unsolicited output) for the wire. `extraDelay` comes
    // before it; chunks never overtake what was queued earlier.
    void enqueue(const Reply &r, const std::string &faultNote, int extraDelay,
                 const std::vector<std::size_t> &pieces = {}, int gapMs = 0,
                 std::optional<Cmd> replyTo = std::nullopt);
    // The command whose reply is queued and not yet fully written, if any.
    std::optional<Cmd> owedReply() const;
    // Unsolicited output `delayMs` from now (at once when 0).
    void schedule(const Reply &r, int delayMs);
    void releaseTimed(Clock::time_point now);
    void flushOutput(Clock::time_point now);
    void dropQueuedOutput(const char *why);
    void doHangUp(const std::string &why);
    void handleInotify();
    void lastClientClosed();
    void readMaster(Clock::time_point now);
    void processInput(std::unique_lock<std::mutex> &lk, Clock::time_point now);
    static std::optional<Cmd> classify(const Bytes &p);
    void handleFrame(std::unique_lock<std::mutex> &lk, const Bytes &frame);
    void run();

    // --- faults, handlers, text frames (instrument_dispatch.cpp) ---
    void dispatch(std::unique_lock<std::mutex> &lk, Cmd c, const Bytes &payload, const Bytes &block);
    void applyFault(Reply &r, const Fault &f, Cmd c, std::string &note,
                    std::vector<std::size_t> &pieces, int &gap, int &delay);
    void enqueueText(const std::string &text, std::uint16_t arg, int delay);

    // --- Pendrik's command set (instrument_commands.cpp) ---
    static constexpr std::size_t kOwnLength = SIZE_MAX;
    struct CommandRow
    {
        Cmd cmd;
        std::size_t args; // or kOwnLength
        Reply (*handle)(Impl &d, Cmd c, Bytes &args);
    };
    static const CommandRow kCommands[];
    bool needLen(Bytes &args, std::size_t n, Cmd c);
    Reply refuse(const std::string &why);
    Reply builtin(Cmd c, const Bytes &p, const Bytes &block);
    Reply command(Cmd c, Bytes &args);
    void appendLogBytes(const Bytes &b);
    void applyTraining(const LinkTraining &t);

    // --- Solvard's command set (instrument_solvard.cpp) ---
    Reply solvardCommand(Cmd c, Bytes &args);

    // --- boot loader (instrument_boot_loader.cpp) ---
    Reply untypedFrame(Cmd c, const Bytes &p, const Bytes &block);
    Reply bootRefuse(const std::string &why);
    static std::string describeFlashBlock(const Bytes &b);

    // --- transcript (instrument_transcript.cpp) ---
    void record(TranscriptEntry e);
    void event(const std::string &note);
};

#define SIM_LOCK std::lock_guard<std::mutex> lk_(d_->m)

} // namespace sim
