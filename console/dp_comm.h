#pragma once
// Solvard's frame transport: sends command frames through the serial port
// and runs a receiver thread that assembles frames from the port's ring,
// queues replies (type 0x71) for the command layer and texts (0x0D) for the
// message log, and calls notify once per pass while texts wait. notify
// stands in for the window message and must not block. The receiver keeps
// running while the port is closed and reopened under it; when the port
// fails (a hang-up) it calls lost once, which must not block either.
#include "console/frame_reader.h"
#include "console/object_buffer.h"
#include "platform/frame_codec.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class serialport_t;

class dpcomm_t {
public:
    // A command's payload after the frame type.
    static constexpr int kMaxPayload = wire::MaxPayload - 1;
    static constexpr size_t kMaxText = 199;

    dpcomm_t(std::function<void()> notify, serialport_t *port, std::function<void()> lost = {});
    ~dpcomm_t();
    dpcomm_t(const dpcomm_t &) = delete;
    dpcomm_t &operator=(const dpcomm_t &) = delete;

    bool start();
    void stop();

    // One command frame [n+3][71][payload][checksum]; n at most 252.
    bool send(const uint8_t *payload, int n);
    // The next reply frame, whole, into dst (256 bytes).
    bool get_reply(uint8_t *dst, unsigned timeoutMs);
    // Drops every reply queued so far.
    void flush_replies();
    // The next text frame, formatted (Windows-1252, at most 199 bytes).
    bool get_message(std::string &out);

    // Receiver passes so far (tests count them).
    unsigned passes() const { return passCount.load(); }

private:
    void receiver_thread();
    void receive_step();

    std::function<void()> notify;
    std::function<void()> lost;
    serialport_t *port;
    std::unique_ptr<bytesource_t> source;
    framereader_t reader;
    std::thread thread;
    std::atomic<bool> stopping {false};
    std::mutex stateLock;
    std::condition_variable stateCv; // start signal and stop requests
    bool started = false;
    std::atomic<unsigned> passCount {0};
    std::unique_ptr<objectbuffer_t<packet_t>> replies;
    std::unique_ptr<objectbuffer_t<packet_t>> messages;
};

// The text of a text frame, formatted with its argument; never read past
// the frame's data.
std::string formatTextFrame(const packet_t &frame, size_t maxLen = dpcomm_t::kMaxText);
