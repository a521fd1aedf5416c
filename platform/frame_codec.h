#pragma once
// The instrument frame both programs speak: [total length][payload]
// [checksum], the byte sum of the whole frame 0 modulo 256. Building a
// frame and reading a text frame are shared here; each program reads and
// resynchronises frames by its own rules.
#include <cstddef>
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

// The byte that makes the count bytes and itself sum to 0.
uint8_t Checksum(const uint8_t *bytes, int count);

// frame must hold n + 2 bytes; n is at most MaxPayload.
void BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame);

// The text of a text-frame payload (type byte first) formatted with its
// 16-bit argument, at most maxLen bytes. The text ends at its 0 byte or at
// the payload's end and is cut to 255 characters; the argument is the two
// bytes after the 0 byte, low byte first (missing bytes read as 0).
std::string TextFrameMessage(const uint8_t *payload, int n, size_t maxLen = 1024);

} // namespace wire
