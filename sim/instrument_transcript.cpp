// sim::Instrument, the transcript: every frame, unframed byte run and port
// event with its time, kept in memory and optionally written to a file.
#include "sim/instrument_impl.h"
#include "sim/program_files.h"

#include <cstdio>

namespace sim {

// Gives a readable label for a payload sent to the host, or an empty string when none fits.
// Command-type frames are named by their second byte. Text frames hold NUL-terminated text
// followed by a little-endian 16-bit argument. For example, bytes 34 12 after the NUL give arg
// 0x1234, which is 4660.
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
        // Both argument bytes must follow the NUL; otherwise the argument shows as 0.
        if (i + 2 < p.size())
            arg = p[i + 1] | (p[i + 2] << 8);
        return "text \"" + text + "\" arg " + std::to_string(arg);
    }
    // Single ACK or NACK bytes with no frame type are labelled as boot answers.
    if (p.size() == 1 && p[0] == wire::kAck)
        return "boot ACK";
    if (p.size() == 1 && p[0] == wire::kNack)
        return "boot NACK";
    if (p.size() == 2 && p[0] == 0xE2 && p[1] == 0xA2)
        return "legacy firmware answer E2 A2";
    return {};
}


// An entry without a time is stamped now, and ms is counted from t0. Each line is flushed as it is
// written, so the file stays current while the program runs. This method does not lock; it changes
// shared members directly.
void Instrument::Impl::record(TranscriptEntry e)
{
    if (e.at == Clock::time_point{})
        e.at = Clock::now();
    e.ms = std::chrono::duration_cast<Ms>(e.at - t0).count();
    if (tfile) {
        std::fputs(formatEntry(e).c_str(), tfile);
        std::fputc('\n', tfile);
        std::fflush(tfile);
    }
    // The running count lets waitForHostFrames and hostFrameCount answer without scanning the
    // transcript.
    if (e.dir == Direction::FromHost && e.kind == TranscriptEntry::Kind::Frame)
        ++hostFrames;
    transcript.push_back(std::move(e));
    // Wakes every waiter below; each rechecks its own predicate under the mutex.
    cv.notify_all();
}

void Instrument::Impl::event(const std::string &note)
{
    TranscriptEntry e;
    e.note = note;
    record(std::move(e));
}

std::vector<TranscriptEntry> Instrument::transcript() const { SIM_LOCK; return d_->transcript; }
void Instrument::clearTranscript()
{
    SIM_LOCK;
    // The counter is reset together with the entries, so hostFrameCount keeps matching
    // hostFrames().size().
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

// Each wait returns false when the timeout passes with its predicate still false.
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
    return d_->cv.wait_for(lk, timeout, [&] { return d_->out.empty() && d_->timed.empty(); });
}
bool Instrument::waitForClientOpen(bool open, Ms timeout)
{
    std::unique_lock<std::mutex> lk(d_->m);
    return d_->cv.wait_for(lk, timeout, [&] { return (d_->openCount > 0) == open; });
}

// Copies the transcript under the lock through transcript(), then writes the copy without holding
// it. The target is truncated.
bool Instrument::writeTranscript(const std::string &path, std::string *error) const
{
    std::vector<TranscriptEntry> t = transcript();
    std::FILE *f = openNoFollow(path, error);
    if (!f)
        return false;
    for (const auto &e : t) {
        std::fputs(formatEntry(e).c_str(), f);
        std::fputc('\n', f);
    }
    return std::fclose(f) == 0;
}

// The file is opened before the lock is taken. It replaces any earlier transcript file, and the
// entries recorded so far are replayed into it, so the file holds the whole transcript.
bool Instrument::setTranscriptFile(const std::string &path, std::string *error)
{
    std::FILE *f = openNoFollow(path, error);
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
