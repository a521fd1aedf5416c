/*
 * Turns the DPCD page's hex range text into a 32-bit number and checks that a start and length
 * stay inside the DPCD address space.
 */
#include "dpcd/dpcd_range_text.h"

#include "platform/hex_digit.h"

int32_t DpcdParseHex(std::string_view text)
{
    uint32_t value = 0;
    for (char c : text) {
        const int digit = kv::hexDigitValue(c);
        // A nonzero top nibble means the next shift would push bits out, so a ninth significant
        // digit throws.
        if (digit < 0 || (value >> 28) != 0)
            throw DpcdHexError();
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

bool DpcdRangeFits(int32_t start, int32_t length)
{
    // Adding in 64 bits keeps start + length from overflowing; e.g. start 0xFFFF0 with length 0x10
    // ends exactly at the space size and fits.
    return start >= 0 && start < kDpcdSpaceSize && length >= 0 &&
           static_cast<int64_t>(start) + length <= kDpcdSpaceSize;
}
