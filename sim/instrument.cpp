// sim::Instrument: the pseudo-terminal, the serving thread, the instrument's
// behaviour (command set, boot loader, test runs), faults and the transcript.
#include "sim/instrument.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDpcdSize = 0x100000;     // 20-bit addresses
constexpr std::size_t kMaxFlashBlock = 500;       // the download's block size
constexpr std::size_t kMaxReadableFlashBlock = 4096; // longer headers are not followed
constexpr Ms kInterByte{200};                     // a partial frame older than this is stale

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
}

std::string describeOut(const Bytes &p)
{
    if (p.empty())
        return "empty frame";
    if (p[0] == wire::kFrameTypeCommand && p.size() >= 2) {
        if (p[1] == wire::kAck)
            return "ACK";
        if (p[1] == wire::kNack)
            return "NACK";
        return "reply " + cmdName(typedCmd(p[1]));
    }
    if (p[0] == wire::kFrameTypeText) {
        std::string text;
        std::size_t i = 1;
        for (; i < p.size() && p[i] != 0; ++i)
            text.push_back(static_cast<char>(p[i]));
        unsigned arg = 0;
        if (i + 2 < p.size())
            arg = p[i + 1] | (p[i + 2] << 8);
        return "text \"" + text + "\" arg " + std::to_string(arg);
    }
    if (p.size() == 1 && p[0] == wire::kAck)
        return "boot ACK";
    if (p.size() == 1 && p[0] == wire::kNack)
        return "boot NACK";
    if (p.size() == 2 && p[0] == 0xE2 && p[1] == 0xA2)
        return "legacy firmware answer E2 A2";
    return {};
}

std::uint32_t be32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

struct Rule
{
    Cmd cmd;
    unsigned skip;      // occurrences still to let pass
    unsigned remaining; // applications left (when not forever)
    bool forever;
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
    bool hangUp = false;
    bool started = false;
};

} // namespace

struct Instrument::Impl
{
    // --- fixed after construction ---
    std::string path;
    Clock::time_point t0 = Clock::now();
    int master = -1;
    int slave = -1;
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

    // transcript
    std::vector<TranscriptEntry> transcript;
    std::size_t hostFrames = 0;
    std::FILE *tfile = nullptr;

    // ------------------------------------------------------------------
    void wake() const
    {
        const char c = 1;
        ssize_t r = ::write(wakeW, &c, 1);
        (void)r;
    }

    void record(TranscriptEntry e)
    {
        if (e.at == Clock::time_point{})
            e.at = Clock::now();
        e.ms = std::chrono::duration_cast<Ms>(e.at - t0).count();
        if (tfile) {
            std::fputs(formatEntry(e).c_str(), tfile);
            std::fputc('\n', tfile);
            std::fflush(tfile);
        }
        if (e.dir == Direction::FromHost && e.kind == TranscriptEntry::Kind::Frame)
            ++hostFrames;
        transcript.push_back(std::move(e));
        cv.notify_all();
    }

    void event(const std::string &note)
    {
        TranscriptEntry e;
        e.note = note;
        record(std::move(e));
    }

    // ------------------------------------------------------------------ output
    bool deliverable() const { return master >= 0 && (!trackOpens || openCount > 0); }

    // Queues a reply (or unsolicited output) for the wire. `extraDelay` comes
    // before it; chunks never overtake what was queued earlier.
    void enqueue(const Reply &r, const std::string &faultNote, int extraDelay,
                 const std::vector<std::size_t> &pieces = {}, int gapMs = 0)
    {
        struct Part
        {
            Bytes bytes;
            TranscriptEntry entry;
        };
        std::vector<Part> parts;
        for (const auto &item : r.items) {
            Part p;
            p.entry.dir = Direction::ToHost;
            if (item.framed) {
                if (item.bytes.size() > wire::kMaxPayload) {
                    event("reply of " + std::to_string(item.bytes.size()) +
                          " payload bytes cannot be framed; not sent");
                    continue;
                }
                p.bytes = wire::encode(item.bytes);
                p.entry.kind = TranscriptEntry::Kind::Frame;
                p.entry.note = describeOut(item.bytes);
            } else {
                if (item.bytes.empty())
                    continue;
                p.bytes = item.bytes;
                p.entry.kind = TranscriptEntry::Kind::Raw;
                p.entry.note = "unframed bytes";
            }
            p.entry.bytes = p.bytes;
            parts.push_back(std::move(p));
        }
        if (!faultNote.empty()) {
            if (!parts.empty()) {
                auto target = std::find_if(parts.rbegin(), parts.rend(), [](const Part &p) {
                    return p.entry.kind == TranscriptEntry::Kind::Frame;
                });
                std::string &n = (target != parts.rend() ? *target : parts.back()).entry.note;
                n += n.empty() ? faultNote.substr(1) : faultNote;
            } else if (!r.hangUp) {
                event("reply suppressed:" + faultNote);
            }
        }
        const auto now = Clock::now();
        Clock::time_point due = std::max(now + Ms(latency + extraDelay + r.delayMs), lastDue);

        Bytes all;
        std::vector<std::pair<std::size_t, TranscriptEntry>> starts;
        for (auto &p : parts) {
            starts.emplace_back(all.size(), std::move(p.entry));
            all.insert(all.end(), p.bytes.begin(), p.bytes.end());
        }
        // Cut into chunks.
        std::vector<std::size_t> bounds; // chunk end offsets
        std::size_t off = 0;
        for (std::size_t sz : pieces) {
            if (off >= all.size())
                break;
            off = std::min(all.size(), off + std::max<std::size_t>(sz, 1));
            bounds.push_back(off);
        }
        if (bounds.empty() || bounds.back() < all.size())
            bounds.push_back(all.size());
        std::size_t begin = 0;
        std::size_t si = 0;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            OutChunk ch;
            ch.due = due + Ms(gapMs) * static_cast<int>(i);
            ch.bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(begin),
                            all.begin() + static_cast<std::ptrdiff_t>(bounds[i]));
            while (si < starts.size() && (starts[si].first < bounds[i] || i + 1 == bounds.size())) {
                ch.entries.push_back(std::move(starts[si].second));
                ++si;
            }
            begin = bounds[i];
            if (ch.bytes.empty() && ch.entries.empty())
                continue;
            lastDue = ch.due;
            out.push_back(std::move(ch));
        }
        if (r.hangUp) {
            OutChunk ch;
            ch.due = std::max(due, lastDue);
            ch.hangUp = true;
            lastDue = ch.due;
            out.push_back(std::move(ch));
        }
        cv.notify_all();
    }

    void enqueueText(const std::string &text, std::uint16_t arg, int delay)
    {
        Reply r;
        r.text(text, arg);
        enqueue(r, {}, delay);
    }

    void flushOutput(Clock::time_point now)
    {
        while (!out.empty()) {
            OutChunk &ch = out.front();
            if (ch.due > now)
                break;
            if (ch.hangUp) {
                out.pop_front();
                doHangUp("hang-up (scripted)");
                return;
            }
            if (!ch.started) {
                ch.started = true;
                const bool ok = deliverable();
                for (auto &e : ch.entries) {
                    if (!ok)
                        e.note += e.note.empty() ? "[dropped: port not open]" : " [dropped: port not open]";
                    record(std::move(e));
                }
                ch.entries.clear();
                if (!ok) {
                    out.pop_front();
                    continue;
                }
            }
            if (ch.written >= ch.bytes.size()) {
                out.pop_front();
                continue;
            }
            ssize_t w = ::write(master, ch.bytes.data() + ch.written, ch.bytes.size() - ch.written);
            if (w > 0) {
                ch.written += static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break; // poll for POLLOUT
            if (w < 0 && errno == EINTR)
                continue;
            event(std::string("write failed: ") + std::strerror(errno));
            out.pop_front();
        }
        cv.notify_all();
    }

    void dropQueuedOutput(const char *why)
    {
        std::size_t n = 0;
        for (auto &ch : out) {
            if (!ch.started && !ch.hangUp)
                ++n;
        }
        const bool hadHang = std::any_of(out.begin(), out.end(), [](const OutChunk &c) { return c.hangUp; });
        out.clear();
        lastDue = Clock::time_point{};
        if (n)
            event(std::to_string(n) + " queued output chunk(s) discarded: " + why);
        if (hadHang)
            event(std::string("queued hang-up cancelled: ") + why);
        cv.notify_all();
    }

    void doHangUp(const std::string &why)
    {
        if (hung)
            return;
        dropQueuedOutput("hang-up");
        closeFd(master);
        closeFd(slave);
        closeFd(ino);
        trackOpens = false;
        openCount = 0;
        hung = true;
        hangRequested = false;
        event(why);
        cv.notify_all();
    }

    // ------------------------------------------------------------------ port events
    void handleInotify()
    {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            ssize_t n = ::read(ino, buf, sizeof buf);
            if (n <= 0)
                break;
            for (char *p = buf; p < buf + n;) {
                auto *e = reinterpret_cast<inotify_event *>(p);
                if (e->mask & IN_OPEN) {
                    ++openCount;
                    ++opens;
                    event("client opened the port");
                }
                if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                    if (openCount > 0)
                        --openCount;
                    event("client closed the port");
                    if (openCount == 0)
                        lastClientClosed();
                }
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                    trackOpens = false;
                }
                p += sizeof(inotify_event) + e->len;
            }
        }
        cv.notify_all();
    }

    void lastClientClosed()
    {
        // What was sent but not read is lost with the port, as is a reply
        // still queued; exclusive use ends with the last close.
        if (slave >= 0) {
            ::tcflush(slave, TCIFLUSH);
            ::ioctl(slave, TIOCNXCL);
        }
        dropQueuedOutput("port closed");
        if (parser.held() > 0 || inFlashBlock) {
            TranscriptEntry e;
            e.dir = Direction::FromHost;
            e.kind = TranscriptEntry::Kind::Raw;
            e.bytes = parser.take(parser.held());
            e.note = inFlashBlock ? "incomplete flash block dropped: port closed"
                                  : "incomplete frame dropped: port closed";
            parser.clear();
            inFlashBlock = false;
            record(std::move(e));
        }
        if (mode != Mode::Firmware) {
            mode = Mode::Firmware;
            event("instrument reset into firmware mode (port closed outside firmware mode)");
        }
    }

    // ------------------------------------------------------------------ input
    void readMaster(Clock::time_point now)
    {
        std::uint8_t buf[4096];
        for (;;) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                parser.feed(buf, static_cast<std::size_t>(n));
                lastRx = now;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // EAGAIN, or EIO while no slave is open (cannot happen: we hold one)
        }
    }

    void processInput(std::unique_lock<std::mutex> &lk, Clock::time_point now)
    {
        const bool stale = now - lastRx >= kInterByte;
        for (;;) {
            if (stop || hung)
                return;
            if (inFlashBlock) {
                if (parser.held() >= 8) {
                    const std::uint32_t n = be32(parser.peek() + 4);
                    if (n > kMaxReadableFlashBlock) {
                        TranscriptEntry e;
                        e.dir = Direction::FromHost;
                        e.kind = TranscriptEntry::Kind::Raw;
                        e.bytes = parser.take(8);
                        e.note = "flash block header with length " + std::to_string(n) + ": not followed";
                        record(std::move(e));
                        inFlashBlock = false;
                        dispatch(lk, Cmd::BOOT_FLASH_WRITE, flashFrame, Bytes{});
                        continue;
                    }
                    if (parser.held() >= 12 + n) {
                        Bytes block = parser.take(12 + n);
                        inFlashBlock = false;
                        TranscriptEntry e;
                        e.dir = Direction::FromHost;
                        e.kind = TranscriptEntry::Kind::Raw;
                        e.note = describeFlashBlock(block);
                        e.bytes = block;
                        record(std::move(e));
                        dispatch(lk, Cmd::BOOT_FLASH_WRITE, flashFrame, block);
                        continue;
                    }
                }
                if (stale) {
                    if (parser.held() > 0) {
                        TranscriptEntry e;
                        e.dir = Direction::FromHost;
                        e.kind = TranscriptEntry::Kind::Raw;
                        e.bytes = parser.take(parser.held());
                        e.note = "incomplete flash block dropped (no more bytes)";
                        record(std::move(e));
                    } else {
                        event("no flash block followed BOOT_FLASH_WRITE");
                    }
                    inFlashBlock = false;
                    continue;
                }
                return;
            }
            wire::FrameParser::Item item;
            if (parser.next(item)) {
                if (item.kind == wire::FrameParser::Kind::Garbage) {
                    TranscriptEntry e;
                    e.dir = Direction::FromHost;
                    e.kind = TranscriptEntry::Kind::Raw;
                    e.bytes = std::move(item.bytes);
                    e.note = "not a frame: dropped";
                    record(std::move(e));
                } else {
                    handleFrame(lk, item.bytes);
                }
                continue;
            }
            if (stale && parser.held() > 0) {
                parser.dropOne();
                continue;
            }
            return;
        }
    }

    static std::string describeFlashBlock(const Bytes &b)
    {
        if (b.size() < 12)
            return "flash block (short)";
        const std::uint32_t addr = be32(b.data());
        const std::uint32_t n = be32(b.data() + 4);
        const std::uint32_t sent = be32(b.data() + 8 + n);
        const std::uint16_t crc = wire::crc16(b.data() + 8, n);
        char buf[128];
        std::snprintf(buf, sizeof buf, "flash block address 0x%X, %u bytes, CRC %04X %s", addr, n,
                      static_cast<unsigned>(sent), sent == crc ? "ok" : "WRONG");
        if (sent != crc) {
            char more[32];
            std::snprintf(more, sizeof more, " (expected %04X)", crc);
            return std::string(buf) + more;
        }
        return buf;
    }

    static std::optional<Cmd> classify(const Bytes &p)
    {
        if (p.empty())
            return std::nullopt;
        if (p[0] == wire::kFrameTypeCommand) {
            if (p.size() < 2)
                return std::nullopt;
            return typedCmd(p[1]);
        }
        if (p[0] == wire::kFrameTypeText)
            return std::nullopt;
        return untypedCmd(p[0]);
    }

    void handleFrame(std::unique_lock<std::mutex> &lk, const Bytes &frame)
    {
        const Bytes payload = wire::payloadOf(frame);
        const auto c = classify(payload);
        TranscriptEntry e;
        e.dir = Direction::FromHost;
        e.kind = TranscriptEntry::Kind::Frame;
        e.bytes = frame;
        e.note = c ? cmdName(*c) : payload.empty() ? "empty frame: ignored" : "not a command: ignored";
        record(std::move(e));
        if (!c)
            return;
        if (*c == Cmd::BOOT_FLASH_WRITE && payload.size() == 1 && mode != Mode::Firmware) {
            inFlashBlock = true;
            flashFrame = payload;
            return;
        }
        dispatch(lk, *c, payload, Bytes{});
    }

    // ------------------------------------------------------------------ dispatch
    template <class R>
    static std::vector<R *> matching(std::vector<R> &rules, Cmd c)
    {
        // Every rule of the command counts the occurrence; the ones ready to
        // apply are returned in the order they were added.
        std::vector<R *> ready;
        for (auto &r : rules) {
            if (r.cmd != c && r.cmd != Cmd::ANY)
                continue;
            if (r.step())
                ready.push_back(&r);
        }
        return ready;
    }

    template <class R>
    static void consume(std::vector<R> &rules, R *r)
    {
        if (!r->forever && --r->remaining == 0)
            rules.erase(rules.begin() + (r - rules.data()));
    }

    void dispatch(std::unique_lock<std::mutex> &lk, Cmd c, const Bytes &payload, const Bytes &block)
    {
        const unsigned occ = ++counts[static_cast<std::uint16_t>(c)];
        cv.notify_all();

        std::optional<Fault> fault;
        {
            auto ready = matching(faults, c);
            if (!ready.empty()) {
                fault = ready.front()->fault;
                consume(faults, ready.front());
            }
        }
        std::vector<std::pair<std::string, std::uint16_t>> before, after;
        {
            auto ready = matching(texts, c);
            // Consume from the back so that pointers stay valid.
            for (auto it = ready.rbegin(); it != ready.rend(); ++it) {
                auto &list = (*it)->when == When::BeforeReply ? before : after;
                list.emplace(list.begin(), (*it)->text, (*it)->arg);
                consume(texts, *it);
            }
        }

        const bool exec = fault ? fault->executes() : true;
        Reply r;
        if (exec) {
            Handler h;
            auto hi = handlers.find(static_cast<std::uint16_t>(c));
            if (hi == handlers.end())
                hi = handlers.find(static_cast<std::uint16_t>(Cmd::ANY));
            if (hi != handlers.end())
                h = hi->second;
            if (h) {
                Request req;
                req.cmd = c;
                req.payload = payload;
                req.args = isTyped(c) ? Bytes(payload.begin() + 2, payload.end())
                                      : Bytes(payload.begin() + 1, payload.end());
                req.occurrence = occ;
                req.flashBlock = block;
                lk.unlock();
                try {
                    r = h(req);
                } catch (const std::exception &ex) {
                    r = Reply::silence();
                    lk.lock();
                    event(std::string("handler threw: ") + ex.what());
                    lk.unlock();
                } catch (...) {
                    r = Reply::silence();
                }
                lk.lock();
                if (stop || hung)
                    return;
                if (r.fallThrough) {
                    auto keepFault = r.fault;
                    r = builtin(c, payload, block);
                    if (keepFault)
                        r.fault = keepFault;
                }
            } else {
                r = builtin(c, payload, block);
            }
        } else {
            r = Reply::silence();
        }

        if (!fault && r.fault)
            fault = r.fault;
        std::string note;
        std::vector<std::size_t> pieces;
        int gap = 0;
        int delay = 0;
        if (fault)
            applyFault(r, *fault, c, note, pieces, gap, delay);

        if (!before.empty() || !after.empty()) {
            std::vector<Reply::Item> items;
            for (auto &t : before)
                items.push_back(Reply::Item{true, wire::textPayload(t.first, t.second)});
            items.insert(items.end(), r.items.begin(), r.items.end());
            for (auto &t : after)
                items.push_back(Reply::Item{true, wire::textPayload(t.first, t.second)});
            r.items = std::move(items);
        }
        if (r.items.empty() && !r.hangUp) {
            if (!note.empty())
                event("no reply to " + cmdName(c) + ":" + note);
            return;
        }
        enqueue(r, note, delay, pieces, gap);
    }

    void applyFault(Reply &r, const Fault &f, Cmd c, std::string &note,
                    std::vector<std::size_t> &pieces, int &gap, int &delay)
    {
        const bool typed = isTyped(c);
        switch (f.reply) {
        case Fault::Reply::Normal:
            break;
        case Fault::Reply::Nack:
            r.items.clear();
            r.items.push_back(Reply::Item{true, typed ? Bytes{wire::kFrameTypeCommand, wire::kNack}
                                                      : Bytes{wire::kNack}});
            note += " [fault: NACK]";
            break;
        case Fault::Reply::WrongCode: {
            Reply::Item *target = nullptr;
            for (auto &it : r.items) {
                if (!it.framed || it.bytes.empty())
                    continue;
                if (typed ? (it.bytes.size() >= 2 && it.bytes[0] == wire::kFrameTypeCommand)
                          : it.bytes[0] != wire::kFrameTypeText)
                    target = &it;
            }
            if (target)
                target->bytes[typed ? 1 : 0] = f.code;
            else
                r.items.push_back(Reply::Item{true, typed ? Bytes{wire::kFrameTypeCommand, f.code}
                                                          : Bytes{f.code}});
            char buf[48];
            std::snprintf(buf, sizeof buf, " [fault: wrong code %02X]", f.code);
            note += buf;
            break;
        }
        case Fault::Reply::Silence:
            r.items.clear();
            note += " [fault: silence]";
            break;
        case Fault::Reply::HangUp:
            r.items.clear();
            r.hangUp = true;
            note += " [fault: hang-up]";
            break;
        }
        if (f.corruptChecksum) {
            // The checksum is corrupted at framing time: turn the last framed
            // item into raw bytes with a wrong checksum.
            for (auto it = r.items.rbegin(); it != r.items.rend(); ++it) {
                if (it->framed && it->bytes.size() <= wire::kMaxPayload) {
                    Bytes fr = wire::encode(it->bytes);
                    fr.back() = static_cast<std::uint8_t>(fr.back() + 1);
                    it->framed = false;
                    it->bytes = std::move(fr);
                    break;
                }
            }
            note += " [fault: bad checksum]";
        }
        if (!f.prefix.empty()) {
            r.items.insert(r.items.begin(), Reply::Item{false, f.prefix});
            note += " [fault: " + std::to_string(f.prefix.size()) + " bytes before the reply]";
        }
        if (f.delayMs > 0) {
            delay += f.delayMs;
            note += " [fault: delayed " + std::to_string(f.delayMs) + " ms]";
        }
        if (!f.pieces.empty()) {
            pieces = f.pieces;
            gap = f.gapMs;
            std::string s;
            for (auto p : pieces)
                s += (s.empty() ? "" : "+") + std::to_string(p);
            note += " [fault: split " + s + "+rest, " + std::to_string(gap) + " ms apart]";
        }
    }

    // ------------------------------------------------------------------ behaviour
    static Reply bootAck() { return Reply::untyped({wire::kAck}); }
    static Reply bootNack() { return Reply::untyped({wire::kNack}); }

    // args checked for an exact length; in lenient mode they are padded.
    bool needLen(Bytes &args, std::size_t n, Cmd c)
    {
        if (args.size() == n)
            return true;
        if (strict) {
            event(cmdName(c) + ": " + std::to_string(args.size()) + " argument bytes, expected " +
                  std::to_string(n) + ": refused");
            return false;
        }
        args.resize(n, 0);
        return true;
    }

    Reply refuse(const std::string &why)
    {
        event(why);
        return Reply::nack();
    }

    Reply builtin(Cmd c, const Bytes &p, const Bytes &block)
    {
        if (isTyped(c)) {
            if (mode != Mode::Firmware) {
                event(cmdName(c) + " ignored: the instrument is in its boot loader");
                return Reply::silence();
            }
            Bytes args(p.begin() + 2, p.end());
            return command(c, args);
        }
        return untypedFrame(c, p, block);
    }

    Reply command(Cmd c, Bytes &args)
    {
        switch (c) {
        case Cmd::QUERY_FW_VER1: {
            if (!needLen(args, 0, c))
                return Reply::nack();
            Bytes v(version.begin(), version.end());
            v.resize(3, '0');
            return Reply::data(codeOf(c), v);
        }
        case Cmd::CMD_START_TEST: {
            if (!needLen(args, 18, c))
                return Reply::nack();
            StartedTest st{args[0], Bytes(args.begin() + 1, args.end())};
            started.push_back(st);
            curTest = st.id;
            auto it = scripts.find(st.id);
            const auto &script = it != scripts.end() ? it->second : defaultScript;
            remaining.assign(script.begin(), script.end());
            pending.reset();
            last.reset();
            char buf[64];
            std::snprintf(buf, sizeof buf, "test %u (0x%02X) started, %zu scripted result(s)", st.id,
                          st.id, remaining.size());
            event(buf);
            return Reply::ack();
        }
        case Cmd::QUERY_TEST_RESULT: {
            if (!needLen(args, 0, c))
                return Reply::nack();
            if (!curTest)
                return refuse("QUERY_TEST_RESULT: no test was started: refused");
            ResultStep step;
            if (pending) {
                step = *pending;
            } else if (!remaining.empty()) {
                step = std::move(remaining.front());
                remaining.pop_front();
                appendLogBytes(step.log);
                if (step.logOverflow)
                    overflow = true;
                for (auto &t : step.texts)
                    enqueueText(t.first, t.second, 0);
                if (step.result.code >= 4 && step.result.code <= 7)
                    pending = step;
                last = step;
            } else if (last) {
                step = *last;
            } else {
                return refuse("QUERY_TEST_RESULT: the test's script is empty: refused");
            }
            const auto rec = step.result.bytes();
            Reply r = Reply::data(codeOf(c), Bytes(rec.begin(), rec.end()));
            r.delayMs = step.delayMs;
            return r;
        }
        case Cmd::QUERY_LOG_SIZE: {
            if (!needLen(args, 0, c))
                return Reply::nack();
            const std::size_t rem = std::min<std::size_t>(log.size() - readPos, 0xFFFF);
            return Reply::data(codeOf(c), {static_cast<std::uint8_t>(rem >> 8),
                                           static_cast<std::uint8_t>(rem & 0xFF),
                                           static_cast<std::uint8_t>(overflow ? 1 : 0)});
        }
        case Cmd::QUERY_LOG_DATA: {
            if (!needLen(args, 1, c))
                return Reply::nack();
            const std::size_t n = args[0];
            if (n > wire::kMaxPayload - 2)
                return refuse("QUERY_LOG_DATA: more bytes than a frame holds: refused");
            const std::size_t k = std::min(n, log.size() - readPos);
            Bytes d(log.begin() + static_cast<std::ptrdiff_t>(readPos),
                    log.begin() + static_cast<std::ptrdiff_t>(readPos + k));
            readPos += k;
            return Reply::data(codeOf(c), std::move(d));
        }
        case Cmd::CMD_CLEAR_LOG:
            if (!needLen(args, 0, c))
                return Reply::nack();
            log.clear();
            readPos = 0;
            overflow = false;
            return Reply::ack();
        case Cmd::QUERY_EDID: {
            if (!needLen(args, 3, c))
                return Reply::nack();
            const std::size_t addr = args[0] * 256u + args[1];
            const std::size_t n = args[2];
            if (n > wire::kMaxPayload - 2)
                return refuse("QUERY_EDID: more bytes than a frame holds: refused");
            if (addr + n > edid.size())
                return refuse("QUERY_EDID: beyond the " + std::to_string(edid.size() / 128) +
                              " EDID block(s): refused");
            return Reply::data(codeOf(c), Bytes(edid.begin() + static_cast<std::ptrdiff_t>(addr),
                                                edid.begin() + static_cast<std::ptrdiff_t>(addr + n)));
        }
        case Cmd::CMD_WRITE_EDID: {
            if (!needLen(args, 3 + 128, c))
                return Reply::nack();
            if (args[2] != 0x80)
                return refuse("CMD_WRITE_EDID: length byte is not 80: refused");
            if (args[1] % 128 != 0)
                return refuse("CMD_WRITE_EDID: offset is not a block boundary: refused");
            const std::size_t addr = args[0] * 256u + args[1];
            if (edid.size() < addr + 128)
                edid.resize(addr + 128, 0);
            std::copy(args.begin() + 3, args.end(), edid.begin() + static_cast<std::ptrdiff_t>(addr));
            return Reply::ack();
        }
        case Cmd::CMD_PERFORM_LT: {
            if (!needLen(args, 5, c))
                return Reply::nack();
            LinkTraining t{};
            std::copy(args.begin(), args.end(), t.params.begin());
            trainings.push_back(t);
            applyTraining(t);
            return Reply::ack();
        }
        case Cmd::QUERY_LINK_STATUS:
            if (!needLen(args, 0, c))
                return Reply::nack();
            return Reply::data(codeOf(c), Bytes(link.begin(), link.end()));
        case Cmd::CMD_DPCD_READ: {
            if (!needLen(args, 2, c))
                return Reply::nack();
            const std::uint32_t a = (args[0] << 8) | args[1];
            return Reply::data(codeOf(c), {dpcd[a]});
        }
        case Cmd::CMD_DPCD_WRITE: {
            if (!needLen(args, 3, c))
                return Reply::nack();
            const std::uint32_t a = (args[0] << 8) | args[1];
            dpcd[a] = args[2];
            return Reply::ack();
        }
        case Cmd::CMD_GUI_RESULT: {
            if (!needLen(args, 1, c))
                return Reply::nack();
            const std::uint8_t a = args[0];
            answers.push_back(a);
            if (pending) {
                ResultStep q = std::move(*pending);
                pending.reset();
                if (q.expectAnswer && *q.expectAnswer != a) {
                    ++mismatches;
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "operator answer %u, the script expected %u%s", a,
                                  *q.expectAnswer,
                                  q.otherwise.empty() ? "" : ": the script goes on with its other branch");
                    event(buf);
                    if (!q.otherwise.empty())
                        remaining.assign(q.otherwise.begin(), q.otherwise.end());
                }
            } else {
                event("operator answer " + std::to_string(a) + " without a pending question");
            }
            return Reply::ack();
        }
        case Cmd::CMD_COLORIMETRY1: {
            if (args.size() < 2) {
                if (!needLen(args, 2, c))
                    return Reply::nack();
            }
            const std::size_t count = args[1];
            if (args.size() != 2 + count && !needLen(args, 2 + count, c))
                return Reply::nack();
            colors.push_back(ColorFormats{args[0], Bytes(args.begin() + 2, args.begin() + 2 + static_cast<std::ptrdiff_t>(count))});
            return Reply::ack();
        }
        case Cmd::CMD_DEVICE_ID_DATA: {
            if (!needLen(args, 12, c))
                return Reply::nack();
            std::array<std::uint8_t, 12> id{};
            std::copy(args.begin(), args.end(), id.begin());
            devIds.push_back(id);
            return Reply::ack();
        }
        case Cmd::CMD_DPCD_BLOCK_READ: {
            if (!needLen(args, 4, c))
                return Reply::nack();
            const std::uint32_t a = args[0] | (args[1] << 8) | (args[2] << 16);
            const std::uint32_t n = args[3];
            if (n > 16)
                return refuse("CMD_DPCD_BLOCK_READ: more than 16 bytes: refused");
            if (a + n > kDpcdSize)
                return refuse("CMD_DPCD_BLOCK_READ: beyond the 20-bit DPCD address space: refused");
            return Reply::data(codeOf(c), Bytes(dpcd.begin() + a, dpcd.begin() + a + n));
        }
        case Cmd::CMD_DPCD_BLOCK_WRITE: {
            if (args.size() < 4 && !needLen(args, 4, c))
                return Reply::nack();
            const std::uint32_t a = args[0] | (args[1] << 8) | (args[2] << 16);
            const std::uint32_t n = args[3];
            if (n < 1 || n > 16)
                return refuse("CMD_DPCD_BLOCK_WRITE: length " + std::to_string(n) + " outside 1 to 16: refused");
            if (args.size() != 4 + n && !needLen(args, 4 + n, c))
                return Reply::nack();
            if (a + n > kDpcdSize)
                return refuse("CMD_DPCD_BLOCK_WRITE: beyond the 20-bit DPCD address space: refused");
            std::copy(args.begin() + 4, args.begin() + 4 + n, dpcd.begin() + a);
            return Reply::ack();
        }
        default:
            return refuse(cmdName(c) + ": unknown command: refused");
        }
    }

    Reply untypedFrame(Cmd c, const Bytes &p, const Bytes &block)
    {
        switch (c) {
        case Cmd::QUERY_MLFW_VER1:
            if (p.size() != 2 || p[1] != 0xA2) {
                event("frame E0 without A2: ignored");
                return Reply::silence();
            }
            if (mode != Mode::Firmware)
                return Reply::silence();
            switch (probe) {
            case LegacyProbe::Silent: return Reply::silence();
            case LegacyProbe::Answer: return Reply::untyped({0xE2, 0xA2});
            case LegacyProbe::Refuse: return Reply::untyped({wire::kNack});
            }
            return Reply::silence();
        case Cmd::BOOT_DBG_ON:
            if (p.size() != 1)
                return bootRefuse("BOOT_DBG_ON with arguments: refused");
            return bootAck();
        case Cmd::BOOT_RESET:
            if (p != Bytes{0x20, 0x00})
                return bootRefuse("BOOT_RESET other than 20 00: refused");
            mode = Mode::BootLoader;
            ram.clear();
            runAddr.reset();
            erased = false;
            event("instrument reset into its boot loader");
            return bootAck();
        case Cmd::BOOT_RAM_WRITE: {
            if (mode != Mode::BootLoader)
                return bootRefuse("BOOT_RAM_WRITE outside the boot loader: refused");
            if (p.size() < 3)
                return bootRefuse("BOOT_RAM_WRITE without address: refused");
            const std::uint16_t a = static_cast<std::uint16_t>((p[1] << 8) | p[2]);
            ram.write(a, p.data() + 3, p.size() - 3);
            return bootAck();
        }
        case Cmd::BOOT_RUN_CODE:
            if (mode != Mode::BootLoader)
                return bootRefuse("BOOT_RUN_CODE outside the boot loader: refused");
            if (p.size() != 3)
                return bootRefuse("BOOT_RUN_CODE without a 2-byte address: refused");
            if (ram.empty())
                return bootRefuse("BOOT_RUN_CODE with no RAM loader written: refused");
            runAddr = static_cast<std::uint16_t>((p[1] << 8) | p[2]);
            mode = Mode::RamLoader;
            event("RAM loader running");
            return bootAck();
        case Cmd::BOOT_ERASE:
            if (mode != Mode::RamLoader)
                return bootRefuse("BOOT_ERASE while the RAM loader does not run: refused");
            if (p != Bytes{0x19, 0xFF, 0xFF})
                return bootRefuse("BOOT_ERASE other than 19 FF FF: refused");
            flash.clear();
            erased = true;
            return bootAck();
        case Cmd::BOOT_FLASH_WRITE: {
            if (p.size() != 1)
                return bootRefuse("BOOT_FLASH_WRITE with arguments: refused");
            if (mode != Mode::RamLoader)
                return bootRefuse("BOOT_FLASH_WRITE while the RAM loader does not run: refused");
            if (block.size() < 12) {
                ++flashBad;
                return bootRefuse("BOOT_FLASH_WRITE: no readable flash block: refused");
            }
            const std::uint32_t addr = be32(block.data());
            const std::uint32_t n = be32(block.data() + 4);
            if (block.size() != 12 + n) {
                ++flashBad;
                return bootRefuse("BOOT_FLASH_WRITE: flash block of the wrong size: refused");
            }
            const std::uint32_t sent = be32(block.data() + 8 + n);
            if (sent != wire::crc16(block.data() + 8, n)) {
                ++flashBad;
                return bootRefuse("BOOT_FLASH_WRITE: CRC mismatch: refused");
            }
            if (n > kMaxFlashBlock) {
                ++flashBad;
                return bootRefuse("BOOT_FLASH_WRITE: block above 500 bytes: refused");
            }
            if (!erased) {
                ++flashBad;
                return bootRefuse("BOOT_FLASH_WRITE before BOOT_ERASE: refused");
            }
            flash.write(addr, block.data() + 8, n);
            ++flashOk;
            return bootAck();
        }
        default:
            event(cmdName(c) + ": unknown frame: ignored");
            return Reply::silence();
        }
    }

    Reply bootRefuse(const std::string &why)
    {
        event(why);
        return bootNack();
    }

    void appendLogBytes(const Bytes &b)
    {
        if (b.empty())
            return;
        const std::size_t room = log.size() < logCap ? logCap - log.size() : 0;
        const std::size_t k = std::min(room, b.size());
        log.insert(log.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(k));
        if (k < b.size()) {
            overflow = true;
            event("log overflow: " + std::to_string(b.size() - k) + " byte(s) lost");
        }
    }

    void applyTraining(const LinkTraining &t)
    {
        const unsigned lanes = std::min<unsigned>(t.params[1], 4);
        link.fill(0);
        dpcd[0x100] = t.params[0];
        dpcd[0x101] = static_cast<std::uint8_t>(t.params[1] | (dpcd[0x002] & 0x80));
        dpcd[0x202] = dpcd[0x203] = dpcd[0x204] = 0;
        if (!ltOk)
            return;
        for (unsigned l = 0; l < lanes; ++l) {
            link[l] = link[4 + l] = link[8 + l] = 1;
            dpcd[0x202 + l / 2] |= static_cast<std::uint8_t>(0x7 << ((l % 2) * 4));
        }
        if (lanes > 0)
            dpcd[0x204] = 0x01;
    }

    // ------------------------------------------------------------------ thread
    void run()
    {
        std::unique_lock<std::mutex> lk(m);
        while (!stop) {
            auto now = Clock::now();
            std::optional<Clock::time_point> deadline;
            bool wantOut = false;
            if (!out.empty()) {
                if (out.front().due <= now)
                    wantOut = true;
                else
                    deadline = out.front().due;
            }
            if (parser.held() > 0 || inFlashBlock) {
                auto d = lastRx + kInterByte;
                deadline = deadline ? std::min(*deadline, d) : d;
            }
            int timeout = -1;
            if (deadline) {
                auto left = std::chrono::ceil<Ms>(*deadline - now).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
            }
            if (wantOut && master >= 0 && out.front().started)
                ; // blocked on a full buffer: POLLOUT below
            else if (wantOut)
                timeout = 0; // ready chunk not started yet: handle it at once
            pollfd fds[3];
            int nf = 0;
            fds[nf++] = pollfd{wakeR, POLLIN, 0};
            const int mi = master >= 0 ? nf : -1;
            if (master >= 0)
                fds[nf++] = pollfd{master, static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0)), 0};
            const int ii = ino >= 0 ? nf : -1;
            if (ino >= 0)
                fds[nf++] = pollfd{ino, POLLIN, 0};
            lk.unlock();
            int pr = ::poll(fds, static_cast<nfds_t>(nf), timeout);
            lk.lock();
            if (stop)
                break;
            now = Clock::now();
            if (pr > 0 && (fds[0].revents & POLLIN)) {
                char buf[64];
                while (::read(wakeR, buf, sizeof buf) > 0) {
                }
            }
            if (pr > 0 && ii >= 0 && ino >= 0 && (fds[ii].revents & POLLIN))
                handleInotify();
            if (pr > 0 && mi >= 0 && master >= 0) {
                if (fds[mi].revents & POLLIN)
                    readMaster(now);
                // The master only hangs up when no device-side handle is
                // open, and the simulator keeps one: treat it as a failure
                // rather than poll it again and again.
                if ((fds[mi].revents & (POLLERR | POLLNVAL | POLLHUP)) && !(fds[mi].revents & POLLIN))
                    doHangUp("the pseudo-terminal failed");
            }
            if (hangRequested)
                doHangUp("hang-up");
            if (!hung) {
                processInput(lk, now);
                if (stop)
                    break;
                flushOutput(Clock::now());
            }
        }
    }
};

// ====================================================================== Instrument

Instrument::Instrument() : d_(std::make_unique<Impl>())
{
    Impl &d = *d_;
    d.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d.master < 0)
        throw std::runtime_error(std::string("sim::Instrument: posix_openpt: ") + std::strerror(errno));
    char name[128];
    if (::grantpt(d.master) != 0 || ::unlockpt(d.master) != 0 ||
        ::ptsname_r(d.master, name, sizeof name) != 0) {
        const int e = errno;
        closeFd(d.master);
        throw std::runtime_error(std::string("sim::Instrument: pseudo-terminal setup: ") + std::strerror(e));
    }
    d.path = name;
    path_ = name;
    d.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (d.slave < 0) {
        const int e = errno;
        closeFd(d.master);
        throw std::runtime_error(std::string("sim::Instrument: open ") + name + ": " + std::strerror(e));
    }
    makeRaw(d.slave);
    makeRaw(d.master);
    ::fcntl(d.master, F_SETFL, ::fcntl(d.master, F_GETFL) | O_NONBLOCK);
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int e = errno;
        closeFd(d.master);
        closeFd(d.slave);
        throw std::runtime_error(std::string("sim::Instrument: pipe: ") + std::strerror(e));
    }
    d.wakeR = p[0];
    d.wakeW = p[1];
    d.ino = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d.ino >= 0 && ::inotify_add_watch(d.ino, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) >= 0)
        d.trackOpens = true;
    else
        closeFd(d.ino);

    d.edid = defaultEdid();
    d.dpcd.assign(kDpcdSize, 0);
    const std::uint8_t caps[] = {0x12, 0x0A, 0x84, 0x01, 0x01, 0x00, 0x01, 0x00,
                                 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(caps), std::end(caps), d.dpcd.begin());
    d.dpcd[0x200] = 0x01;                     // SINK_COUNT
    d.dpcd[0x600] = 0x01;                     // SET_POWER: D0
    d.applyTraining(LinkTraining{{0x0A, 4, 0, 1, 0}}); // trained: 2.7 Gbit/s, 4 lanes
    d.lastRx = Clock::now();
    d.event("instrument ready on " + d.path + (d.trackOpens ? "" : " (port opens not tracked)"));
    d.thread = std::thread([this] { d_->run(); });
}

Instrument::~Instrument()
{
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->stop = true;
        d_->wake();
    }
    if (d_->thread.joinable())
        d_->thread.join();
    closeFd(d_->master);
    closeFd(d_->slave);
    closeFd(d_->ino);
    closeFd(d_->wakeR);
    closeFd(d_->wakeW);
    if (d_->tfile)
        std::fclose(d_->tfile);
}

Bytes Instrument::defaultEdid()
{
    Bytes e = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, // header
        0x2E, 0xCE,                                     // manufacturer "KVN"
        0x39, 0x03,                                     // product 0x0339
        0x01, 0x00, 0x00, 0x00,                         // serial 1
        0x01, 0x22,                                     // week 1, 2024
        0x01, 0x04,                                     // EDID 1.4
        0xA5, 0x3C, 0x22, 0x78, 0x06,                   // digital 8 bpc DisplayPort, 60x34 cm, gamma 2.2, features
        0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54, // chromaticity (sRGB)
        0x21, 0x08, 0x00,                               // 640x480@60, 800x600@60, 1024x768@60
        0xD1, 0xC0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, // standard timings: 1920x1080@60
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        // detailed timing: 1920x1080@60, 148.5 MHz, 600x340 mm
        0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x58, 0x54, 0x21, 0x00, 0x00, 0x1E,
        // range limits: 56-75 Hz, 30-83 kHz, 170 MHz
        0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4B, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
        // monitor name "Korvane Sim"
        0x00, 0x00, 0x00, 0xFC, 0x00, 'K', 'o', 'r', 'v', 'a', 'n', 'e', ' ', 'S', 'i', 'm', 0x0A, 0x20,
        // dummy descriptor
        0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, // extension count
        0x00, // checksum (below)
    };
    e.back() = wire::checksum(e.data(), 127);
    return e;
}

// --- state -----------------------------------------------------------------

#define SIM_LOCK std::lock_guard<std::mutex> lk_(d_->m)

void Instrument::setFirmwareVersion(const std::string &three) { SIM_LOCK; d_->version = three.substr(0, 3); }
void Instrument::setLegacyProbe(LegacyProbe p) { SIM_LOCK; d_->probe = p; }
void Instrument::setStrictLengths(bool on) { SIM_LOCK; d_->strict = on; }
void Instrument::setLatency(int ms) { SIM_LOCK; d_->latency = std::max(0, ms); }

void Instrument::setEdid(const Bytes &blocks)
{
    SIM_LOCK;
    d_->edid.assign(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 128 * 128));
}
void Instrument::setEdidBlock(std::size_t index, const Bytes &block128)
{
    SIM_LOCK;
    const std::size_t at = index * 128;
    if (d_->edid.size() < at + 128)
        d_->edid.resize(at + 128, 0);
    for (std::size_t i = 0; i < 128; ++i)
        d_->edid[at + i] = i < block128.size() ? block128[i] : 0;
}
Bytes Instrument::edid() const { SIM_LOCK; return d_->edid; }

void Instrument::setDpcd(std::uint32_t address, const Bytes &bytes)
{
    SIM_LOCK;
    for (std::size_t i = 0; i < bytes.size() && address + i < kDpcdSize; ++i)
        d_->dpcd[address + i] = bytes[i];
}
Bytes Instrument::dpcd(std::uint32_t address, std::size_t n) const
{
    SIM_LOCK;
    Bytes out;
    for (std::size_t i = 0; i < n && address + i < kDpcdSize; ++i)
        out.push_back(d_->dpcd[address + i]);
    return out;
}
std::uint8_t Instrument::dpcdByte(std::uint32_t address) const
{
    SIM_LOCK;
    return address < kDpcdSize ? d_->dpcd[address] : 0;
}

void Instrument::setLinkStatus(const std::array<std::uint8_t, 28> &s) { SIM_LOCK; d_->link = s; }
std::array<std::uint8_t, 28> Instrument::linkStatus() const { SIM_LOCK; return d_->link; }
void Instrument::setLinkTrainingSucceeds(bool ok) { SIM_LOCK; d_->ltOk = ok; }
std::vector<LinkTraining> Instrument::linkTrainings() const { SIM_LOCK; return d_->trainings; }

void Instrument::setTestScript(std::uint8_t id, std::vector<ResultStep> steps) { SIM_LOCK; d_->scripts[id] = std::move(steps); }
void Instrument::setDefaultTestScript(std::vector<ResultStep> steps) { SIM_LOCK; d_->defaultScript = std::move(steps); }
void Instrument::clearTestScripts() { SIM_LOCK; d_->scripts.clear(); }

void Instrument::setLog(const Bytes &bytes, bool overflow)
{
    SIM_LOCK;
    d_->log.clear();
    d_->readPos = 0;
    d_->overflow = overflow;
    d_->appendLogBytes(bytes);
}
void Instrument::appendLog(const Bytes &bytes) { SIM_LOCK; d_->appendLogBytes(bytes); }
Bytes Instrument::log() const { SIM_LOCK; return d_->log; }
std::size_t Instrument::logReadPosition() const { SIM_LOCK; return d_->readPos; }
bool Instrument::logOverflow() const { SIM_LOCK; return d_->overflow; }
void Instrument::setLogCapacity(std::size_t bytes) { SIM_LOCK; d_->logCap = bytes; }

std::vector<StartedTest> Instrument::startedTests() const { SIM_LOCK; return d_->started; }
Bytes Instrument::guiAnswers() const { SIM_LOCK; return d_->answers; }
unsigned Instrument::answerMismatches() const { SIM_LOCK; return d_->mismatches; }
std::vector<ColorFormats> Instrument::colorFormats() const { SIM_LOCK; return d_->colors; }
std::vector<std::array<std::uint8_t, 12>> Instrument::deviceIds() const { SIM_LOCK; return d_->devIds; }
unsigned Instrument::commandCount(Cmd c) const
{
    SIM_LOCK;
    auto it = d_->counts.find(static_cast<std::uint16_t>(c));
    return it == d_->counts.end() ? 0 : it->second;
}

// --- scripting ---------------------------------------------------------------

void Instrument::addFault(Cmd c, Fault f, unsigned nth, unsigned times)
{
    SIM_LOCK;
    FaultRule r;
    r.cmd = c;
    r.skip = nth > 0 ? nth - 1 : 0;
    r.remaining = times;
    r.forever = times == 0;
    r.fault = std::move(f);
    d_->faults.push_back(std::move(r));
}
void Instrument::clearFaults() { SIM_LOCK; d_->faults.clear(); }
void Instrument::setHandler(Cmd c, Handler h) { SIM_LOCK; d_->handlers[static_cast<std::uint16_t>(c)] = std::move(h); }
void Instrument::clearHandler(Cmd c) { SIM_LOCK; d_->handlers.erase(static_cast<std::uint16_t>(c)); }

void Instrument::sendText(const std::string &text, std::uint16_t arg, int delayMs)
{
    SIM_LOCK;
    d_->enqueueText(text, arg, delayMs);
    d_->wake();
}
void Instrument::addTextOn(Cmd c, const std::string &text, std::uint16_t arg, When when, unsigned nth,
                           unsigned times)
{
    SIM_LOCK;
    TextRule r;
    r.cmd = c;
    r.skip = nth > 0 ? nth - 1 : 0;
    r.remaining = times;
    r.forever = times == 0;
    r.text = text;
    r.arg = arg;
    r.when = when;
    d_->texts.push_back(std::move(r));
}
void Instrument::sendFrame(const Bytes &payload, int delayMs)
{
    SIM_LOCK;
    d_->enqueue(Reply::frame(payload), {}, delayMs);
    d_->wake();
}
void Instrument::sendRaw(const Bytes &bytes, int delayMs)
{
    SIM_LOCK;
    d_->enqueue(Reply::raw(bytes), {}, delayMs);
    d_->wake();
}

void Instrument::hangUp()
{
    std::unique_lock<std::mutex> lk(d_->m);
    if (d_->hung)
        return;
    if (std::this_thread::get_id() == d_->thread.get_id()) {
        d_->doHangUp("hang-up");
        return;
    }
    d_->hangRequested = true;
    d_->wake();
    d_->cv.wait(lk, [this] { return d_->hung || d_->stop; });
}
bool Instrument::isHungUp() const { SIM_LOCK; return d_->hung; }

// --- boot loader ---------------------------------------------------------------

Mode Instrument::mode() const { SIM_LOCK; return d_->mode; }
void Instrument::setMode(Mode m) { SIM_LOCK; d_->mode = m; }
MemoryImage Instrument::ramImage() const { SIM_LOCK; return d_->ram; }
MemoryImage Instrument::flashImage() const { SIM_LOCK; return d_->flash; }
bool Instrument::flashErased() const { SIM_LOCK; return d_->erased; }
std::optional<std::uint16_t> Instrument::runAddress() const { SIM_LOCK; return d_->runAddr; }
unsigned Instrument::flashBlocksAccepted() const { SIM_LOCK; return d_->flashOk; }
unsigned Instrument::flashBlocksRefused() const { SIM_LOCK; return d_->flashBad; }

bool Instrument::clientOpen() const { SIM_LOCK; return d_->openCount > 0; }
unsigned Instrument::clientOpenCount() const { SIM_LOCK; return d_->opens; }

// --- transcript ------------------------------------------------------------------

std::vector<TranscriptEntry> Instrument::transcript() const { SIM_LOCK; return d_->transcript; }
void Instrument::clearTranscript()
{
    SIM_LOCK;
    d_->transcript.clear();
    d_->hostFrames = 0;
}
std::vector<Bytes> Instrument::hostFrames() const
{
    SIM_LOCK;
    std::vector<Bytes> out;
    for (const auto &e : d_->transcript)
        if (e.dir == Direction::FromHost && e.kind == TranscriptEntry::Kind::Frame)
            out.push_back(e.payload());
    return out;
}
std::size_t Instrument::hostFrameCount() const { SIM_LOCK; return d_->hostFrames; }

bool Instrument::waitForHostFrames(std::size_t n, Ms timeout)
{
    std::unique_lock<std::mutex> lk(d_->m);
    return d_->cv.wait_for(lk, timeout, [&] { return d_->hostFrames >= n; });
}
bool Instrument::waitForCommand(Cmd c, unsigned count, Ms timeout)
{
    std::unique_lock<std::mutex> lk(d_->m);
    return d_->cv.wait_for(lk, timeout, [&] {
        auto it = d_->counts.find(static_cast<std::uint16_t>(c));
        return it != d_->counts.end() && it->second >= count;
    });
}
bool Instrument::waitUntilSent(Ms timeout)
{
    std::unique_lock<std::mutex> lk(d_->m);
    return d_->cv.wait_for(lk, timeout, [&] { return d_->out.empty(); });
}
bool Instrument::waitForClientOpen(bool open, Ms timeout)
{
    std::unique_lock<std::mutex> lk(d_->m);
    return d_->cv.wait_for(lk, timeout, [&] { return (d_->openCount > 0) == open; });
}
bool Instrument::waitForTranscript(const std::function<bool(const std::vector<TranscriptEntry> &)> &pred,
                                   Ms timeout)
{
    std::unique_lock<std::mutex> lk(d_->m);
    return d_->cv.wait_for(lk, timeout, [&] { return pred(d_->transcript); });
}

bool Instrument::writeTranscript(const std::string &path) const
{
    std::vector<TranscriptEntry> t = transcript();
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    for (const auto &e : t) {
        std::fputs(formatEntry(e).c_str(), f);
        std::fputc('\n', f);
    }
    return std::fclose(f) == 0;
}

bool Instrument::setTranscriptFile(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    SIM_LOCK;
    if (d_->tfile)
        std::fclose(d_->tfile);
    d_->tfile = f;
    for (const auto &e : d_->transcript) {
        std::fputs(formatEntry(e).c_str(), f);
        std::fputc('\n', f);
    }
    std::fflush(f);
    return true;
}

} // namespace sim
