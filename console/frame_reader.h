#pragma once
// Assembles instrument frames [length][type][payload][checksum] from a byte
// source. A byte that cannot start a frame (a length below 3, or a type
// that is neither a reply nor a text, seen before the frame is complete) is
// dropped at once; a complete frame whose checksum fails loses its first
// byte; an incomplete frame whose bytes stop coming for longer than a full
// frame takes on the wire loses its first byte too, and so does every
// incomplete start behind it. A frame already complete is never held back
// by a wait. Bytes that follow a frame stay for the next call.
#include <chrono>
#include <cstdint>

// One received frame, from its length byte to its checksum; the rest is 0.
struct packet_t {
    uint8_t data[256] = {};
    uint8_t length() const { return data[0]; }
    uint8_t type() const { return data[1]; }
};

// Where frame bytes come from: the serial port, a fuzzer's buffer or a
// test's script.
class bytesource_t {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~bytesource_t() = default;
    // The time the reader measures a stall by; a scripted source keeps its
    // own, so its waits cost no real time.
    virtual Clock::time_point now() { return Clock::now(); }
    // Takes count bytes, waiting up to timeoutMs per byte; got is what came.
    virtual bool read(uint8_t *data, int count, int *got, unsigned timeoutMs) = 0;
    // The error of a read that simply got fewer bytes than asked (the serial
    // port's code for it).
    static constexpr int kShortRead = 14;
    // kShortRead when the last read got fewer bytes than asked; any other
    // code is a failure of the source.
    virtual int get_error() = 0;
};

class framereader_t {
public:
    using Clock = bytesource_t::Clock;
    // The longest wait on an idle line, so the caller can look at its stop
    // request between waits.
    static constexpr unsigned kIdleWaitMs = 100;
    // Longer than 255 bytes take at 115200 baud, with room for a loaded
    // machine.
    static constexpr auto kFrameStall = std::chrono::milliseconds(50);

    // True with a checksum-valid frame in packet. False when none was found
    // this time (after at most one wait); hardFailure then tells whether the
    // source failed for another reason than a time-out.
    bool read_frame(bytesource_t &source, packet_t &packet);
    bool hardFailure() const { return hard; }

private:
    bool take(bytesource_t &source, unsigned timeoutMs, int most);
    bool extract(packet_t &packet, Clock::time_point now);
    void dropFirst();

    uint8_t buf[256] = {};
    int count = 0;
    Clock::time_point lastArrival {};
    bool hard = false;
};
