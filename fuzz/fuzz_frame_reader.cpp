// Feeds arbitrary received bytes to the frame reader, once all at once and
// once in small pieces: both must yield the same frames, each of them whole
// and checksum-valid, and every text payload must format within bounds.
#include "link/tests/byte_source.h"
#include "link/wire_frame.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
using Frames = std::vector<std::vector<uint8_t>>;

// Reads every frame the source yields now, as the link's worker does.
void drain(ByteSource &src, Frames &out)
{
    uint8_t buf[wire::MaxFrame + 1];
    for (;;) {
        int before = src.Available();
        int n = wire::ReadFrame(src, buf);
        if (n > 0) {
            if (n != buf[0] || n < 2)
                std::abort();
            uint8_t sum = 0;
            for (int i = 0; i < n; ++i)
                sum = static_cast<uint8_t>(sum + buf[i]);
            if (sum != 0)
                std::abort();
            out.emplace_back(buf, buf + n);
        } else if (src.Available() == before) {
            return;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = 1 + data[0] % 16;
    const uint8_t *bytes = data + 1;
    size_t n = size - 1;

    ByteSource whole;
    whole.Arrive(bytes, n);
    Frames all;
    drain(whole, all);

    ByteSource split;
    Frames pieces;
    for (size_t at = 0; at < n; at += piece) {
        split.Arrive(bytes + at, std::min(piece, n - at));
        drain(split, pieces);
    }
    if (all != pieces || whole.Available() != split.Available())
        std::abort();

    for (auto &f : all) {
        int len = wire::StripFrame(f.data(), static_cast<int>(f.size()));
        if (len != static_cast<int>(f.size()) - 2)
            std::abort();
        if (len > 0 && f[0] == wire::FRAME_TYPE_TEXT && wire::TextFrameMessage(f.data(), len).size() > 1024)
            std::abort();
    }
    return 0;
}
