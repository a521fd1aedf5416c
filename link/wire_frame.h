#pragma once
// Pendrik's side of the instrument frame (platform/frame_codec.h): its
// reader and the payload stripper. The reader works on any byte source with
// the channel's Available/Peek/Read, so it is tested and fuzzed without a
// port.
#include "platform/frame_codec.h"

#include <cstdint>

namespace wire {

// Moves the payload to the start of the buffer, zeroes the two bytes it
// leaves behind and returns the payload length.
int StripFrame(uint8_t *frame, int length);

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
