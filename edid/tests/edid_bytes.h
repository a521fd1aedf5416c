// Facts about EDID blocks written out from the standard rather than taken
// from the library, so tests do not check the library against itself.
#pragma once

#include <cstdint>
#include <cstring>

namespace edid_bytes {

inline constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Byte 127 that makes the 128 bytes sum to 0 modulo 256.
inline uint8_t Checksum(const uint8_t *block)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += block[i];
    return static_cast<uint8_t>(256 - sum % 256);
}

inline bool IsBaseBlock(const uint8_t *block) { return std::memcmp(block, kHeader, 8) == 0; }

} // namespace edid_bytes
