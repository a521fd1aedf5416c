// sim::Instrument, device side: the pseudo-terminal and its reopen watch,
// reading and framing what the host sends, the output queue, the serving thread.
#include "sim/instrument_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace sim {

namespace {

// Puts a terminal into raw mode so binary payloads pass unchanged in both directions, at 115200
// baud both ways. If tcgetattr fails, the terminal is left as it was and nothing is reported.
void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    // These flags are cleared explicitly, on top of cfmakeraw, so XON/XOFF bytes are never taken
    // as flow control and CR/LF bytes are never translated, dropped or stripped to seven bits.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    // VMIN 1 with VTIME 0 makes a blocking read return as soon as one byte is there, with no
    // inter-byte timer; the timing of partial frames is handled by kInterByte instead.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
}

} // namespace

// Creates the pseudo-terminal pair, keeps its own handle on the device side, the wake pipe and the
// open/close watch. Any failure before the watch closes what was already opened and throws
// std::runtime_error. A failed watch is tolerated: trackOpens stays false, and deliverable() then
// treats the port as open whenever the master is.
void Instrument::Impl::openDevice()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        throw std::runtime_error(std::string("sim::Instrument: posix_openpt: ") + std::strerror(errno));
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        // errno is saved first because closeFd calls close, which may overwrite it before the
        // message is built.
        const int e = errno;
        closeFd(master);
        throw std::runtime_error(std::string("sim::Instrument: pseudo-terminal setup: ") + std::strerror(e));
    }
    path = name;
    // The simulator holds this device-side handle for its whole life. As run() notes, the master
    // hangs up only when no such handle is open, so clients can come and go without the master
    // failing.
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave < 0) {
        const int e = errno;
        closeFd(master);
        throw std::runtime_error(std::string("sim::Instrument: open ") + name + ": " + std::strerror(e));
    }
    makeRaw(slave);
    makeRaw(master);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    int p[2];
    // wake() writes one byte to wakeW so that another thread can cut run()'s poll short. Both ends
    // are non-blocking, so wake never blocks and run's drain loop ends.
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int e = errno;
        closeFd(master);
        closeFd(slave);
        throw std::runtime_error(std::string("sim::Instrument: pipe: ") + std::strerror(e));
    }
    wakeR = p[0];
    wakeW = p[1];
    // The watch is added after the simulator's own open of the device, so that open is not
    // counted. openCount therefore counts only client opens.
    ino = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (ino >= 0 && ::inotify_add_watch(ino, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) >= 0)
        trackOpens = true;
    else
        closeFd(ino);
}

// closeFd sets each descriptor to -1, so a second call, or a descriptor that was never opened,
// does nothing.
void Instrument::Impl::closeDevice()
{
    closeFd(master);
    closeFd(slave);
    closeFd(heldAfterHangUp);
    closeFd(ino);
    closeFd(wakeR);
    closeFd(wakeW);
}

// Turns each reply item into wire bytes plus a transcript entry. It joins all the bytes into one
// stream and cuts the stream into chunks with `pieces`; chunk i is due at due + i·gapMs. Entries
// are not recorded here: they ride with their chunk and are recorded by flushOutput when that
// chunk starts.
void Instrument::Impl::enqueue(const Reply &r, const std::string &faultNote, int extraDelay,
                               const std::vector<std::size_t> &pieces, int gapMs, std::optional<Cmd> replyTo)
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
    // Fault notes are built with a leading space, as in " [fault: NACK]". The note goes on the
    // last framed part, or on the last part if none is framed; on an empty note the space is
    // dropped, giving "[fault: NACK]".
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
    // Due times along the queue never decrease, so the front chunk is always the earliest.
    // Example: latency 10, the last chunk due at now+50, and a reply with no delay: it becomes due
    // at now+50, not now+10.
    Clock::time_point due = std::max(now + Ms(latency + extraDelay + r.delayMs), lastDue);

    Bytes all;
    std::vector<std::pair<std::size_t, TranscriptEntry>> starts;
    for (auto &p : parts) {
        starts.emplace_back(all.size(), std::move(p.entry));
        all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    }
    // Cut into chunks.
    std::vector<std::size_t> bounds; // chunk end offsets
    // Example: 10 bytes with pieces {3,4} give bounds 3, 7 and then 10, so chunks [0,3), [3,7) and
    // [7,10). A piece of 0 counts as 1. Pieces {8,8} give bounds 8 and 10, and nothing more is
    // appended.
    std::size_t off = 0;
    for (std::size_t sz : pieces) {
        if (off >= all.size())
            break;
        off = std::min(all.size(), off + std::max<std::size_t>(sz, 1));
        bounds.push_back(off);
    }
    // With no bytes at all, this adds the single bound 0, and the resulting empty chunk is then
    // skipped.
    if (bounds.empty() || bounds.back() < all.size())
        bounds.push_back(all.size());
    std::size_t begin = 0;
    std::size_t si = 0;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        OutChunk ch;
        ch.due = due + Ms(gapMs) * static_cast<int>(i);
        ch.bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(begin),
                        all.begin() + static_cast<std::ptrdiff_t>(bounds[i]));
        // An entry goes with the chunk that holds its first byte, and the last chunk takes
        // whatever is left. Example: entries starting at 0 and 5, with bounds 3, 7 and 10, go to
        // chunks 0 and 1.
        while (si < starts.size() && (starts[si].first < bounds[i] || i + 1 == bounds.size())) {
            ch.entries.push_back(std::move(starts[si].second));
            ++si;
        }
        begin = bounds[i];
        if (ch.bytes.empty() && ch.entries.empty())
            continue;
        ch.replyTo = replyTo;
        lastDue = ch.due;
        out.push_back(std::move(ch));
    }
    // The hang-up chunk is due no earlier than the last data chunk, so every byte is written
    // before the port hangs up.
    if (r.hangUp) {
        OutChunk ch;
        ch.due = std::max(due, lastDue);
        ch.hangUp = true;
        lastDue = ch.due;
        out.push_back(std::move(ch));
    }
    cv.notify_all();
}

// A delay of zero or less goes straight to the queue. Otherwise the reply waits in `timed` until
// releaseTimed moves it; its due time is then computed from the release time, so latency is added
// on top of delayMs.
void Instrument::Impl::schedule(const Reply &r, int delayMs)
{
    if (delayMs <= 0) {
        enqueue(r, {}, 0);
        return;
    }
    timed.emplace(Clock::now() + Ms(delayMs), r);
    cv.notify_all();
}

void Instrument::Impl::releaseTimed(Clock::time_point now)
{
    // The multimap gives time order, and replies with equal times come out in the order they were
    // scheduled.
    while (!timed.empty() && timed.begin()->first <= now) {
        enqueue(timed.begin()->second, {}, 0);
        timed.erase(timed.begin());
    }
}

// Returns the command of the first queued chunk that has replyTo set and still has bytes to write.
// Chunks that were dropped or fully written no longer count.
std::optional<Cmd> Instrument::Impl::owedReply() const
{
    for (const auto &ch : out)
        if (ch.replyTo && ch.written < ch.bytes.size())
            return ch.replyTo;
    return std::nullopt;
}

// Works only on the front chunk, so output keeps its queue order. A chunk is written in as many
// partial writes as the terminal takes. When the buffer is full, control goes back to run(), which
// polls for POLLOUT.
void Instrument::Impl::flushOutput(Clock::time_point now)
{
    while (!out.empty()) {
        OutChunk &ch = out.front();
        if (ch.due > now)
            break;
        // doHangUp clears the whole queue, so the loop must not touch `out` again after it; hence
        // the return.
        if (ch.hangUp) {
            out.pop_front();
            doHangUp("hang-up (scripted)");
            return;
        }
        if (!ch.started) {
            ch.started = true;
            // Delivery is decided once, when the chunk starts. Without an open client, the chunk's
            // entries are still recorded, marked as dropped, and its bytes are discarded without
            // being written.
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

// Only chunks that have not started, other than hang-ups, are counted: started chunks are already
// in the transcript. Resetting lastDue lets the next reply be timed from now rather than from the
// discarded schedule. `timed` is left as it is.
void Instrument::Impl::dropQueuedOutput(const char *why)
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

// The `hung` flag makes a second call do nothing. The device-side handle moves to heldAfterHangUp,
// and closing the watch ends open tracking. From then on run() neither reads nor writes, and
// master is -1, so it is not polled. Clearing hangRequested stops run() from acting on the request
// again, and notify_all wakes a waiting hangUp().
void Instrument::Impl::doHangUp(const std::string &why)
{
    if (hung)
        return;
    dropQueuedOutput("hang-up");
    timed.clear();
    closeFd(master);
    heldAfterHangUp = slave;
    slave = -1;
    closeFd(ino);
    trackOpens = false;
    openCount = 0;
    hung = true;
    hangRequested = false;
    event(why);
    cv.notify_all();
}

void Instrument::Impl::handleInotify()
{
    // The alignment lets the buffer be read as inotify_event records.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        // The descriptor is non-blocking, so this reads until the pending events run out.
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
                // The count never goes below zero, so a close without a counted open (such as a
                // client that opened before the watch) still reaches zero and resets the port.
                if (openCount > 0)
                    --openCount;
                event("client closed the port");
                if (openCount == 0)
                    lastClientClosed();
            }
            // Once the watch is gone, opens can no longer be seen, and deliverable() falls back to
            // checking only the master.
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                trackOpens = false;
            }
            // Each record is a fixed header followed by e->len name bytes.
            p += sizeof(inotify_event) + e->len;
        }
    }
    cv.notify_all();
}

// Discards the instrument's unread output, clears any exclusive mode a client set, drops queued
// replies and any partly received input, and returns the instrument to firmware mode.
void Instrument::Impl::lastClientClosed()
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

void Instrument::Impl::readMaster(Clock::time_point now)
{
    std::uint8_t buf[4096];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            parser.feed(buf, static_cast<std::size_t>(n));
            // lastRx is the clock that processInput uses to decide when a partial frame has gone
            // stale.
            lastRx = now;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, or EIO while no slave is open (cannot happen: we hold one)
    }
}

void Instrument::Impl::processInput(std::unique_lock<std::mutex> &lk, Clock::time_point now)
{
    // Computed once, at entry. Right after readMaster has received bytes with the same `now`,
    // stale is false.
    const bool stale = now - lastRx >= kInterByte;
    for (;;) {
        // dispatch releases the lock while a handler runs, so a stop or a hang-up may happen
        // inside this loop.
        if (stop || hung)
            return;
        if (inFlashBlock) {
            if (parser.held() >= 8) {
                // A flash block is 12 + n bytes, with n stored big-endian at offset 4. Example:
                // bytes 4 to 7 of 00 00 01 F4 give n = 500, so the block is taken once 512 bytes
                // are held.
                const std::uint32_t n = be32(parser.peek() + 4);
                // An implausible length is not waited for. The 8 header bytes are recorded, and
                // the command is dispatched with an empty block.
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
                // n is at most kMaxReadableFlashBlock here, so 12 + n cannot overflow.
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
            // No more bytes came within kInterByte, so the partial block is given up and the input
            // goes back to frame parsing.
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
        // Dropping one stale byte at a time and parsing again still finds a frame that starts
        // after the noise.
        if (stale && parser.held() > 0) {
            parser.dropOne();
            continue;
        }
        return;
    }
}

// A typed payload carries its code in the second byte and an untyped one in the first. Text
// frames, empty payloads and a typed marker without a code are not commands.
std::optional<Cmd> Instrument::Impl::classify(const Bytes &p)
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

void Instrument::Impl::handleFrame(std::unique_lock<std::mutex> &lk, const Bytes &frame)
{
    const Bytes payload = wire::payloadOf(frame);
    const auto c = classify(payload);
    TranscriptEntry e;
    e.dir = Direction::FromHost;
    e.kind = TranscriptEntry::Kind::Frame;
    e.bytes = frame;
    // Every frame is recorded, commands or not, before anything acts on it.
    e.note = c ? cmdName(*c) : payload.empty() ? "empty frame: ignored" : "not a command: ignored";
    record(std::move(e));
    if (!c)
        return;
    if (const auto owed = owedReply()) {
        ++overlaps;
        event("overlap: " + cmdName(*c) + " arrived while the reply to " + cmdName(*owed) +
              " was still owed");
    }
    // A one-byte BOOT_FLASH_WRITE outside firmware mode means raw block bytes follow. The frame is
    // kept, and dispatch waits until processInput has the whole block.
    if (*c == Cmd::BOOT_FLASH_WRITE && payload.size() == 1 && mode != Mode::Firmware) {
        inFlashBlock = true;
        flashFrame = payload;
        return;
    }
    dispatch(lk, *c, payload, Bytes{});
}

// The serving thread's loop holds the mutex except during poll and handler calls. Its timeout is
// the earliest of three times: the front chunk's due time, when partial input goes stale, and the
// next timed release. The timeout is clamped to 0–60000 ms, or -1 when nothing is pending.
void Instrument::Impl::run()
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
        if (!timed.empty()) {
            auto d = timed.begin()->first;
            deadline = deadline ? std::min(*deadline, d) : d;
        }
        int timeout = -1;
        if (deadline) {
            // Rounding up keeps poll from waking just before the deadline and spinning. Example:
            // 0.3 ms left becomes a 1 ms timeout.
            auto left = std::chrono::ceil<Ms>(*deadline - now).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        // A started chunk is waiting for buffer space. A timeout of 0 here would spin, so it waits
        // for POLLOUT instead.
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
            // Draining the pipe keeps the next poll from returning at once for the same wake.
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
        // A hang-up asked for by another thread is carried out here, on the serving thread.
        if (hangRequested)
            doHangUp("hang-up");
        if (!hung) {
            processInput(lk, now);
            if (stop)
                break;
            // The time is read again because handlers run in processInput may have taken a while.
            releaseTimed(Clock::now());
            flushOutput(Clock::now());
        }
    }
}

// Called on the serving thread, for example from a handler, it hangs up directly, since waiting
// there would block the only thread that can act. Other threads set the request, wake the loop and
// wait until the hang-up or a stop has happened.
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

} // namespace sim
