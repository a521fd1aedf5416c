#include "link/wire_frame.h"

#include "platform/instrument_text.h"

#include <algorithm>
#include <cstring>

namespace wire {

void BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame)
{
    frame[0] = static_cast<uint8_t>(n + 2);
    uint8_t sum = frame[0];
    for (int i = 0; i < n; ++i) {
        frame[1 + i] = payload[i];
        sum = static_cast<uint8_t>(sum + payload[i]);
    }
    frame[n + 1] = static_cast<uint8_t>(0 - sum);
    *frameLength = n + 2;
}

int StripFrame(uint8_t *frame, int length)
{
    if (length < 2) {
        if (length > 0)
            std::memset(frame, 0, static_cast<size_t>(length));
        return 0;
    }
    std::memmove(frame, frame + 1, static_cast<size_t>(length - 2));
    frame[length - 2] = 0;
    frame[length - 1] = 0;
    return length - 2;
}

std::string TextFrameMessage(const uint8_t *payload, int n)
{
    if (n < 1)
        return {};
    const char *text = reinterpret_cast<const char *>(payload + 1);
    int avail = n - 1;
    int end = 0;
    while (end < avail && text[end] != '\0')
        ++end;
    auto byteAt = [&](int i) -> unsigned { return i < avail ? payload[1 + i] : 0u; };
    uint16_t arg = static_cast<uint16_t>(byteAt(end + 1) | byteAt(end + 2) << 8);
    return kv::formatInstrumentText(text, static_cast<size_t>(std::min(end, 255)), arg);
}

} // namespace wire
