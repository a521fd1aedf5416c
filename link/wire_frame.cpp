/*
 * Strips a frame to its payload: the payload moves to the front, the two trailing bytes are
 * zeroed, and the payload length is returned.
 */
#include "link/wire_frame.h"

#include <cstring>

namespace wire {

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

} // namespace wire
