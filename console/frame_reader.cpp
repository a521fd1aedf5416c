#include "console/frame_reader.h"

#include "platform/frame_codec.h"

#include <cstring>

void framereader_t::dropFirst()
{
    if (count > 0) {
        std::memmove(buf, buf + 1, static_cast<size_t>(count - 1));
        --count;
    }
}

bool framereader_t::read_frame(bytesource_t &source, packet_t &packet)
{
    hard = false;
    int need = 0;
    int retries = 3;
    for (;;) {
        int toRead = 0;
        if (count < 3)
            toRead = 3 - count;
        if (count + toRead < need)
            toRead = need - count;
        if (toRead > 0) {
            int got = 0;
            if (!source.read(buf + count, toRead, &got, kByteTimeoutMs) && source.get_error() != 14) {
                hard = true;
                return false;
            }
            if (got < 0 || got > toRead)
                got = 0;
            count += got;
            if (count < 3)
                return false;
            if (got < toRead) {
                --retries;
                if (got > 0)
                    retries = 1;
                if (retries == 0)
                    return false;
                if (retries == 1) {
                    dropFirst();
                    need = 0;
                    continue;
                }
            }
        }
        need = buf[0];
        if (need > count)
            continue;
        if (need < 3 || wire::Checksum(buf, need - 1) != buf[need - 1]) {
            dropFirst();
            need = 0;
            continue;
        }
        std::memcpy(packet.data, buf, static_cast<size_t>(need));
        count -= need;
        std::memmove(buf, buf + need, static_cast<size_t>(count));
        return true;
    }
}
