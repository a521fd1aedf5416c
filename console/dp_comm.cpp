#include "console/dp_comm.h"

#include "console/serial_port.h"
#include "platform/instrument_text.h"

#include <chrono>
#include <cstring>
#include <system_error>

namespace {
constexpr auto kStartWait = std::chrono::milliseconds(2000);
// After a read failure other than a time-out (a port gone away), the
// receiver rests this long so it never spins.
constexpr auto kFailurePause = std::chrono::milliseconds(100);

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
    const int textEnd = len >= 3 ? len - 1 : 2; // the checksum is not text
    const char *text = reinterpret_cast<const char *>(frame.data + 2);
    int n = 0;
    while (2 + n < textEnd && text[n] != '\0')
        ++n;
    uint16_t arg = 0;
    if (std::memchr(text, '%', static_cast<size_t>(n))) {
        int at = 2 + n + 1;
        uint8_t lo = at < textEnd ? frame.data[at] : 0;
        uint8_t hi = at + 1 < textEnd ? frame.data[at + 1] : 0;
        arg = static_cast<uint16_t>(lo | (hi << 8));
    }
    return kv::formatInstrumentText(text, static_cast<size_t>(n), arg, maxLen);
}

dpcomm_t::dpcomm_t(std::function<void()> n, serialport_t *p)
    : notify(std::move(n)), port(p), source(std::make_unique<PortSource>(p))
{
}

dpcomm_t::~dpcomm_t() { stop(); }

bool dpcomm_t::start()
{
    if (thread.joinable())
        return true;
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
    uint8_t frame[256];
    frame[0] = static_cast<uint8_t>(n + 3);
    frame[1] = kTypeCommand;
    std::memcpy(frame + 2, payload, static_cast<size_t>(n));
    frame[n + 2] = checksum(frame, n + 2);
    return port->write(frame, n + 3, nullptr);
}

bool dpcomm_t::get_reply(uint8_t *dst, unsigned timeoutMs)
{
    std::unique_ptr<packet_t> p;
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
    while (!stopping.load()) {
        ++passCount;
        if (messages->count() > 0 && notify)
            notify();
        receive_step();
        if (reader.hardFailure()) {
            std::unique_lock<std::mutex> g(stateLock);
            stateCv.wait_for(g, kFailurePause, [this] { return stopping.load(); });
        }
    }
}

void dpcomm_t::receive_step()
{
    auto p = std::make_unique<packet_t>();
    if (!reader.read_frame(*source, *p))
        return;
    if (p->type() == kTypeText)
        messages->put(std::move(p));
    else if (p->type() == kTypeCommand)
        replies->put(std::move(p));
}
