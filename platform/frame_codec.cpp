/*
 * Builds outgoing frames and splits a text frame's payload into its text and argument; the
 * formatting itself is done by formatInstrumentText.
 */
#include "platform/frame_codec.h"

#include "platform/instrument_text.h"

#include <algorithm>

namespace wire {

uint8_t Checksum(const uint8_t *bytes, int count)
{
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    // Two's complement of the sum: bytes 03 71 sum to 0x74, so the checksum is 0x8C, and 03 71 8C
    // sums to 0x100.
    return static_cast<uint8_t>(0 - sum);
}

void BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame)
{
    frame[0] = static_cast<uint8_t>(n + 2);
    for (int i = 0; i < n; ++i)
        frame[1 + i] = payload[i];
    frame[n + 1] = Checksum(frame, n + 1);
    *frameLength = n + 2;
}

std::string TextFrameMessage(const uint8_t *payload, int n, size_t maxLen)
{
    if (n < 1)
        return {};
    const char *text = reinterpret_cast<const char *>(payload + 1);
    int avail = n - 1;
    int end = 0;
    while (end < avail && text[end] != '\0')
        ++end;
    auto byteAt = [&](int i) -> unsigned { return i < avail ? payload[1 + i] : 0u; };
    // Payload 0D 'H' 'i' 00 05 01 gives the text "Hi" and the argument 0x0105.
    uint16_t arg = static_cast<uint16_t>(byteAt(end + 1) | byteAt(end + 2) << 8);
    return kv::formatInstrumentText(text, static_cast<size_t>(std::min(end, 255)), arg, maxLen);
}

} // namespace wire
