// Feeds arbitrary bytes to the simulated instrument's frame parser, in pieces
// whose sizes come from the input, and checks that every byte comes out once:
// as a checksum-valid frame, as dropped garbage, or still held.
#include "sim/frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sim::wire::FrameParser p;
    std::size_t fed = 0, out = 0;
    std::size_t i = 0;
    while (i < size) {
        const std::size_t piece = std::min<std::size_t>(size - i, (data[i] % 17) + 1);
        p.feed(data + i, piece);
        fed += piece;
        i += piece;
        sim::wire::FrameParser::Item it;
        while (p.next(it)) {
            if (it.bytes.empty())
                std::abort();
            if (it.kind == sim::wire::FrameParser::Kind::Frame &&
                (it.bytes[0] != it.bytes.size() || !sim::wire::sumIsZero(it.bytes.data(), it.bytes.size())))
                std::abort();
            out += it.bytes.size();
        }
        if (fed != out + p.held())
            std::abort();
        // Now and then, treat what is held as stale.
        if (!(data[i - 1] & 0x80) && p.held() > 0) {
            p.dropOne();
            while (p.next(it))
                out += it.bytes.size();
        }
        if (fed != out + p.held())
            std::abort();
    }
    const auto rest = p.take(p.held());
    if (out + rest.size() != fed)
        std::abort();
    // A flash block CRC over the input never fails.
    (void)sim::wire::crc16(data, size);
    return 0;
}
