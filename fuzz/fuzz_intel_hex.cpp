// Feeds arbitrary text to the Intel HEX reader and walks every segment it
// returns, one byte past the end included.
#include "link/intel_hex_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        IntelHexDecoder hex(std::string_view(reinterpret_cast<const char *>(data), size));
        long total = 0;
        for (int i = 0; i < hex.GetSegmentCount(); ++i) {
            const uint32_t n = hex.GetSegmentSize(i);
            // Empty segments are never kept.
            if (n == 0 || hex.GetSegmentData(i).size() != n)
                std::abort();
            for (uint32_t p = 0; p < n; ++p)
                total += hex.GetSegmentByte(i, p);
            try {
                hex.GetSegmentByte(i, n);
                std::abort();
            } catch (const std::runtime_error &) {
            }
        }
        (void)total;
    } catch (const std::runtime_error &) {
    }
    return 0;
}
