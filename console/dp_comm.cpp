/*
 * Runs a receiver thread that reads frames from a serial port through a byte-source adapter and
 * sorts them: command frames go to a reply queue and text frames to a message queue. Callers send
 * framed commands and take replies with a time-out. start must succeed before get_reply or
 * get_message return anything. stop joins the thread, then drops both queues. The thread calls
 * notify on each pass while messages wait, and calls lost on the first hard read failure.
 */
#include "console/dp_comm.h"

#include "console/serial_port.h"

#include <chrono>
#include <cstring>
#include <system_error>

namespace {
// start waits at most this long for the receiver to report that it is running.
constexpr auto kStartWait = std::chrono::milliseconds(2000);
// After a read failure other than a time-out (a port gone away), the
// receiver rests this long so it never spins.
constexpr auto kFailurePause = std::chrono::milliseconds(100);

// Adapts serialport_t to the bytesource_t the frame reader uses; it holds the port without owning
// it.
class PortSource : public bytesource_t {
public:
    explicit PortSource(serialport_t *p) : port(p) {}
    bool read(uint8_t *data, int count, int *got, unsigned timeoutMs) override
    {
        return port->read(data, count, got, timeoutMs);
    }
    int get_error() override { return port->get_error(); }

private:
    serialport_t *port;
};
} // namespace

std::string formatTextFrame(const packet_t &frame, size_t maxLen)
{
    const int len = frame.length();
    // Starts at the second byte and takes two fewer than the length; length 7 gives 5 bytes from
    // data[1], and frames under 3 bytes give an empty body.
    return wire::TextFrameMessage(frame.data + 1, len >= 3 ? len - 2 : 0, maxLen);
}

dpcomm_t::dpcomm_t(std::function<void()> n, serialport_t *p, std::function<void()> l)
    : notify(std::move(n)), lost(std::move(l)), port(p), source(std::make_unique<PortSource>(p))
{
}

dpcomm_t::~dpcomm_t() { stop(); }

bool dpcomm_t::start()
{
    // A second start while the thread runs succeeds without doing anything.
    if (thread.joinable())
        return true;
    // New queues for each start, so frames from an earlier run are not carried over.
    replies = std::make_unique<objectbuffer_t<packet_t>>();
    messages = std::make_unique<objectbuffer_t<packet_t>>();
    stopping = false;
    started = false;
    try {
        thread = std::thread([this] { receiver_thread(); });
    } catch (const std::system_error &) {
        replies.reset();
        messages.reset();
        return false;
    }
    bool ok;
    {
        std::unique_lock<std::mutex> g(stateLock);
        // The predicate covers a notify sent before this wait began.
        ok = stateCv.wait_for(g, kStartWait, [this] { return started; });
    }
    if (!ok) {
        stop(); // joins a late thread before the queues go
        return false;
    }
    return true;
}

void dpcomm_t::stop()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(stateLock);
        // Set under stateLock so the receiver's failure pause wakes at once; the join comes before
        // the reset because the thread writes into the queues.
        stopping = true;
    }
    stateCv.notify_all();
    thread.join();
    replies.reset();
    messages.reset();
}

bool dpcomm_t::send(const uint8_t *payload, int n)
{
    if (!payload || n < 0 || n > kMaxPayload)
        return false;
    // The command type byte goes first, so typed holds n+1 bytes.
    uint8_t typed[wire::MaxPayload] = {wire::FRAME_TYPE_COMMAND};
    std::memcpy(typed + 1, payload, static_cast<size_t>(n));
    uint8_t frame[wire::MaxFrame];
    int length = 0;
    wire::BuildFrame(typed, n + 1, &length, frame);
    return port->write(frame, length, nullptr);
}

bool dpcomm_t::get_reply(uint8_t *dst, unsigned timeoutMs)
{
    std::unique_ptr<packet_t> p;
    // Fails when not started (no queue) or when no reply arrives in time; on success the whole
    // frame is copied, so dst must hold p->length() bytes.
    if (!dst || !replies || !replies->get(p, timeoutMs))
        return false;
    std::memcpy(dst, p->data, p->length());
    return true;
}

void dpcomm_t::flush_replies()
{
    if (replies)
        replies->clear();
}

bool dpcomm_t::get_message(std::string &out)
{
    std::unique_ptr<packet_t> p;
    // A zero time-out makes this a poll that never blocks.
    if (!messages || !messages->get(p, 0))
        return false;
    out = formatTextFrame(*p);
    return true;
}

void dpcomm_t::receiver_thread()
{
    {
        std::lock_guard<std::mutex> g(stateLock);
        started = true;
    }
    stateCv.notify_all();
    bool told = false;
    while (!stopping.load()) {
        ++passCount;
        if (messages->count() > 0 && notify)
            notify();
        receive_step();
        if (reader.hardFailure()) {
            // told is local to this run, so lost fires once per run however long the failure
            // lasts.
            if (!told && lost)
                lost();
            told = true;
            std::unique_lock<std::mutex> g(stateLock);
            stateCv.wait_for(g, kFailurePause, [this] { return stopping.load(); });
        }
    }
}

void dpcomm_t::receive_step()
{
    auto p = std::make_unique<packet_t>();
    // Frames of any other type are dropped.
    if (!reader.read_frame(*source, *p))
        return;
    if (p->type() == wire::FRAME_TYPE_TEXT)
        messages->put(std::move(p));
    else if (p->type() == wire::FRAME_TYPE_COMMAND)
        replies->put(std::move(p));
}
