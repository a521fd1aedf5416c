// The layout CEA861::Encode leaves, as plain code so that the fuzz target
// checks it too: data blocks contiguous from byte 4 up to byte 2 (0 only
// when bytes 4-126 are all zero), 18-byte descriptors right after them,
// zero padding up to byte 126, every length at most 31, a good checksum.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace cea_test {

// Empty when block (128 bytes) has the layout, else what is wrong.
inline std::string LayoutProblem(const uint8_t *b)
{
    if (b[0] != 0x02)
        return "not a CEA-861 block";
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += b[i];
    if (sum % 256 != 0)
        return "bad checksum";
    auto zero = [](uint8_t x) { return x == 0; };
    const int d = b[2];
    if (d == 0)
        return std::all_of(b + 4, b + 127, zero) ? "" : "byte 2 is 0 but bytes 4-126 are not all zero";
    if (d < 4 || d > 127)
        return "byte 2 out of range";
    int p = 4;
    while (p < d) {
        const int length = b[p] & 0x1F;
        if (length > 31)
            return "length above 31";
        p += 1 + length;
    }
    if (p != d)
        return "data blocks do not end at byte 2";
    while (p + 18 <= 127 && !std::all_of(b + p, b + p + 18, zero))
        p += 18;
    if (!std::all_of(b + p, b + 127, zero))
        return "non-zero bytes after the content (from byte " + std::to_string(p) + ")";
    return "";
}

} // namespace cea_test
