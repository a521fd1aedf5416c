// Feeds arbitrary bytes to the instrument log decoder, both as a whole log
// and as a single compacted record.
#include "cts/test_log_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    for (const auto &line : cts::DecodeTestLog(bytes)) {
        // A line never carries the entry terminator.
        if (std::memchr(line.data(), 0, line.size()))
            std::abort();
    }
    cts::DecodeCompactedString(bytes);
    return 0;
}
