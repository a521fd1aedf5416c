#include "console/frame_reader.h"

#include "platform/frame_codec.h"

#include <algorithm>
#include <cstring>

void framereader_t::dropFirst()
{
    if (count > 0) {
        std::memmove(buf, buf + 1, static_cast<size_t>(count - 1));
        --count;
    }
}

// Adds up to most bytes from the source; false when it failed for another
// reason than a short read.
bool framereader_t::take(bytesource_t &source, unsigned timeoutMs, int most)
{
    most = std::min(most, static_cast<int>(sizeof buf) - count);
    if (most <= 0)
        return true;
    int got = 0;
    const bool ok = source.read(buf + count, most, &got, timeoutMs);
    const int error = ok ? 0 : source.get_error();
    if (got > 0 && got <= most) {
        count += got;
        lastArrival = source.now();
    }
    if (!ok && error != bytesource_t::kShortRead) {
        hard = true;
        return false;
    }
    return true;
}

bool framereader_t::extract(packet_t &packet, Clock::time_point now)
{
    const bool stalled = now - lastArrival >= kFrameStall;
    while (count > 0) {
        const int need = buf[0];
        if (need < 3) {
            dropFirst();
            continue;
        }
        if (need > count) {
            // Only replies and texts are worth waiting for.
            const bool wanted = count < 2 || buf[1] == wire::FRAME_TYPE_COMMAND || buf[1] == wire::FRAME_TYPE_TEXT;
            if (wanted && !stalled)
                return false;
            dropFirst();
            continue;
        }
        if (wire::Checksum(buf, need - 1) != buf[need - 1]) {
            dropFirst();
            continue;
        }
        std::memcpy(packet.data, buf, static_cast<size_t>(need));
        count -= need;
        std::memmove(buf, buf + need, static_cast<size_t>(count));
        return true;
    }
    return false;
}

bool framereader_t::read_frame(bytesource_t &source, packet_t &packet)
{
    hard = false;
    // What has arrived already, without waiting.
    if (!take(source, 0, static_cast<int>(sizeof buf)))
        return false;
    if (extract(packet, source.now()))
        return true;
    // One wait: for the first byte on an idle line, or for the rest of a
    // frame until it counts as stalled.
    unsigned waitMs = kIdleWaitMs;
    if (count > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastArrival + kFrameStall - source.now());
        waitMs = static_cast<unsigned>(std::clamp<long long>(left.count(), 1, kIdleWaitMs));
    }
    if (!take(source, waitMs, 1) || !take(source, 0, static_cast<int>(sizeof buf)))
        return false;
    return extract(packet, source.now());
}
