#pragma once
// The instrument frame: [total length][payload][checksum], the byte sum of
// the whole frame 0 modulo 256. The reader works on any byte source with
// the channel's Available/Peek/Read, so it is tested and fuzzed without a
// port.
#include <cstdint>
#include <string>

namespace wire {

constexpr uint8_t FRAME_TYPE_COMMAND = 0x71;
constexpr uint8_t FRAME_TYPE_TEXT = 0x0D;
constexpr uint8_t ACK = 0x0C;
constexpr uint8_t NACK = 0x0B;

// The length byte counts itself and the checksum.
constexpr int MaxPayload = 253;
constexpr int MaxFrame = 255;

// frame must hold n + 2 bytes; n is at most MaxPayload.
void BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame);

// Moves the payload to the start of the buffer, zeroes the two bytes it
// leaves behind and returns the payload length.
int StripFrame(uint8_t *frame, int length);

// The text of a text-frame payload (type byte first) formatted with its
// 16-bit argument. The text ends at its 0 byte or at the payload's end and
// is cut to 255 characters; the argument is the two bytes after the 0 byte,
// low byte first (missing bytes read as 0).
std::string TextFrameMessage(const uint8_t *payload, int n);

// Takes one complete, checksum-valid frame from the source into frame (at
// least MaxFrame bytes) and returns its length, or 0. Never waits. Zero
// bytes between frames are skipped; a length byte whose frame does not sum
// to 0 is dropped alone, so the reader resynchronises one byte at a time;
// an incomplete frame stays where it is until the rest has arrived.
template <class Source>
int ReadFrame(Source &src, uint8_t *frame)
{
    int held = src.Available();
    while (held > 0 && src.Peek(0) == 0) {
        src.Read(frame, 1);
        --held;
    }
    if (held == 0)
        return 0;
    int length = src.Peek(0);
    if (held < length)
        return 0;
    uint8_t sum = 0;
    for (int i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum + src.Peek(i));
    if (sum != 0) {
        src.Read(frame, 1);
        return 0;
    }
    return src.Read(frame, static_cast<unsigned>(length)) == length ? length : 0;
}

} // namespace wire
