#include "console/dp_scheduler.h"

#include "console/dp_protocol.h"

#include <chrono>

dpscheduler_t::dpscheduler_t(dpprotocol_t *protocol, std::function<void(uint16_t)> on_status)
    : protocol(protocol), on_status(std::move(on_status)), worker([this] { execute(); })
{
}

dpscheduler_t::~dpscheduler_t()
{
    {
        std::lock_guard<std::mutex> g(waitLock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void dpscheduler_t::execute()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> g(waitLock);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIntervalMs);
            if (wake.wait_until(g, until, [this] { return stopping; }))
                return;
        }
        poll_hdcp();
    }
}

void dpscheduler_t::poll_hdcp()
{
    if (!enabled.load())
        return;
    uint16_t word = 0;
    // Takes the command mutex like any command; quiet, so a failure only
    // shows as the word 0.
    if (!protocol->get_hdcp_status(&word))
        word = 0;
    bool publish;
    {
        // Switching off clears `enabled` under this lock: a poll that ends
        // after that leaves the 0 in place.
        std::lock_guard<std::mutex> g(statusLock);
        publish = enabled.load();
        if (publish)
            status = word;
    }
    ++polls;
    if (publish && on_status)
        on_status(word);
}

void dpscheduler_t::set_enabled(bool on)
{
    {
        std::lock_guard<std::mutex> g(statusLock);
        enabled.store(on);
        if (!on)
            status = 0;
    }
    if (!on && on_status)
        on_status(0);
}

uint16_t dpscheduler_t::get_status() const
{
    std::lock_guard<std::mutex> g(statusLock);
    return status;
}
