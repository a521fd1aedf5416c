// The simulated instrument's own wire code: frame encoder, frame parser,
// text-frame payloads and the flash-block CRC-16.
//
// Written from the wire description of the frame and of the flash block for
// the simulator alone. It never shares code with
// link/ or console/, so that a fault in one cannot hide in the other.
//
// Frame: [L][payload: L - 2 bytes][C], L = payload length + 2 (at most 255),
// C chosen so that the 8-bit sum of all L bytes is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim::wire {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kFrameTypeCommand = 0x71; // FRAME_TYPE_COMMAND
constexpr std::uint8_t kFrameTypeText = 0x0D;    // FRAME_TYPE_TEXT
constexpr std::uint8_t kAck = 0x0C;
constexpr std::uint8_t kNack = 0x0B;
constexpr std::size_t kMaxPayload = 253;

// The checksum byte for the given bytes: 0 minus their 8-bit sum.
std::uint8_t checksum(const std::uint8_t *bytes, std::size_t n);
// True when the 8-bit sum of the bytes is 0.
bool sumIsZero(const std::uint8_t *bytes, std::size_t n);

// [n + 2][payload][C]. A payload above 253 bytes cannot be framed: throws
// std::length_error.
Bytes encode(const Bytes &payload);
// The payload of a complete frame (bytes 1 to L - 2); empty for L < 2.
Bytes payloadOf(const Bytes &frame);

// Text-frame payload: 0D, the text (cut so that the frame fits), 0, the
// 16-bit argument low byte first.
Bytes textPayload(std::string_view text, std::uint16_t arg);

// CRC-16 of a flash block's data: polynomial 0x1021, initial
// value 0x1021, most significant bit first, no reflection, no final XOR.
std::uint16_t crc16(const std::uint8_t *data, std::size_t n);

// Hex text of bytes: "04 71 1C 6F".
std::string hex(const std::uint8_t *bytes, std::size_t n);
inline std::string hex(const Bytes &b) { return hex(b.data(), b.size()); }

// Incremental frame parser for the byte stream from the host. It resynchronises
// byte by byte: zero bytes between frames are skipped, a length byte whose
// frame fails the checksum is dropped and parsing goes on one byte later, and
// a length byte below 2 is dropped at once (no frame can be that short).
// Whatever it drops it reports (as Garbage items), so that the transcript
// shows every byte.
class FrameParser
{
public:
    enum class Kind { Frame, Garbage };
    struct Item
    {
        Kind kind;
        Bytes bytes; // Frame: the whole frame, length byte to checksum
    };

    void feed(const std::uint8_t *bytes, std::size_t n);
    void feed(const Bytes &b) { feed(b.data(), b.size()); }

    // The next complete item, or false when the held bytes are empty or only
    // the start of a frame that is not complete yet.
    bool next(Item &out);

    // Bytes held (not yet returned).
    std::size_t held() const { return buf_.size() - pos_; }
    // A stalled partial frame: drop its first byte (it becomes garbage that
    // next() reports). Returns false when nothing is held.
    bool dropOne();
    // Raw access for the unframed flash block that follows a frame 03 10 ED.
    const std::uint8_t *peek() const { return buf_.data() + pos_; }
    Bytes take(std::size_t n);
    void clear();

private:
    void compact();
    Bytes buf_;
    std::size_t pos_ = 0;
    Bytes garbage_;
};

} // namespace sim::wire
