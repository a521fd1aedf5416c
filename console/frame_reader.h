#pragma once
// Assembles instrument frames [length][type][payload][checksum] from a byte
// source, resynchronising one byte at a time: a length below 3, a bad
// checksum or a frame whose bytes stop coming for longer than the per-byte
// time-out costs its first byte. Bytes that follow a frame stay in the
// assembly buffer for the next call.
#include <cstdint>

// One received frame, from its length byte to its checksum; the rest is 0.
struct packet_t {
    uint8_t data[256] = {};
    uint8_t length() const { return data[0]; }
    uint8_t type() const { return data[1]; }
};

// Where frame bytes come from: the serial port, or a fuzzer's buffer.
class bytesource_t {
public:
    virtual ~bytesource_t() = default;
    // Takes count bytes, waiting up to timeoutMs per byte; got is what came.
    virtual bool read(uint8_t *data, int count, int *got, unsigned timeoutMs) = 0;
    // 14 when the last read simply got fewer bytes than asked.
    virtual int get_error() = 0;
};

class framereader_t {
public:
    static constexpr unsigned kByteTimeoutMs = 100;

    // True with a checksum-valid frame in packet. False when none was found
    // this time; hardFailure then tells whether the source failed for
    // another reason than a time-out.
    bool read_frame(bytesource_t &source, packet_t &packet);
    bool hardFailure() const { return hard; }

private:
    void dropFirst();

    uint8_t buf[256] = {};
    int count = 0;
    bool hard = false;
};
