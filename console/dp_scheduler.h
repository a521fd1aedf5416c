#pragma once
// The HDCP status poller: a worker thread that, while switched on, asks the
// instrument for its HDCP status word every 700 ms (counted from the end of
// the last poll) and hands the word to its owner. The notice never waits for
// the owner: a window passes it on with a queued call. A poll that ends after
// the poller was switched off publishes nothing, so the status stays 0.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class dpprotocol_t;

class dpscheduler_t {
public:
    static constexpr unsigned kIntervalMs = 700;

    // protocol: not owned, attached to a transport for the poller's life.
    // on_status: called with the new word, on the poller's thread after a
    // poll and on the caller's thread when switched off; it must not block.
    dpscheduler_t(dpprotocol_t *protocol, std::function<void(uint16_t)> on_status);
    // Stops, wakes and joins the worker: returns within one poll's reply
    // time-out.
    ~dpscheduler_t();
    dpscheduler_t(const dpscheduler_t &) = delete;
    dpscheduler_t &operator=(const dpscheduler_t &) = delete;

    // Switching off sets the status to 0 and notifies before returning.
    void set_enabled(bool on);
    bool get_enabled() const { return enabled.load(); }
    uint16_t get_status() const;
    // Polls that have finished, published or not.
    unsigned polls_done() const { return polls.load(); }

private:
    void execute();
    void poll_hdcp();

    std::atomic<bool> enabled {false};
    std::atomic<unsigned> polls {0};
    mutable std::mutex statusLock; // status; orders it with `enabled` going off
    uint16_t status = 0;
    dpprotocol_t *protocol;
    const std::function<void(uint16_t)> on_status;

    std::mutex waitLock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread worker; // last: starts once everything above is set
};
