// Feeds arbitrary received bytes to Solvard's frame reader through its byte
// source, in pieces of varying size with time-outs in between: every frame
// it yields must be whole and checksum-valid, every text must format within
// its bound, and the reader must come to rest when the bytes run out.
#include "console/dp_comm.h"
#include "console/frame_reader.h"

#include <algorithm>
#include <cstdlib>

namespace {
class FuzzSource : public bytesource_t {
public:
    FuzzSource(const uint8_t *d, size_t n) : data(d), size(n) {}
    bool read(uint8_t *dst, int count, int *got, unsigned) override
    {
        // The first byte of the input picks the piece sizes, so stalls fall
        // at different places.
        size_t piece = 1 + (size ? data[0] % 7 : 0);
        size_t n = std::min({static_cast<size_t>(count), size - pos, piece});
        std::copy(data + pos, data + pos + n, dst);
        pos += n;
        if (got)
            *got = static_cast<int>(n);
        short_ = static_cast<int>(n) < count;
        return !short_;
    }
    int get_error() override { return short_ ? kShortRead : 0; }
    bool exhausted() const { return pos >= size; }

private:
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool short_ = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSource source(data, size);
    framereader_t reader;
    int idle = 0;
    for (int calls = 0; calls < 100000 && idle < 4; ++calls) {
        packet_t p;
        if (!reader.read_frame(source, p)) {
            if (source.exhausted())
                ++idle;
            continue;
        }
        const int n = p.length();
        if (n < 3 || wire::Checksum(p.data, n - 1) != p.data[n - 1])
            std::abort();
        for (int i = n; i < 256; ++i)
            if (p.data[i] != 0)
                std::abort();
        if (formatTextFrame(p).size() > dpcomm_t::kMaxText)
            std::abort();
    }
    if (!source.exhausted())
        std::abort(); // the reader stopped taking bytes
    return 0;
}
