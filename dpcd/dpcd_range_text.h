#pragma once
// The DPCD page's range edits: hex text to number, and the check that a
// range stays inside the 20-bit DPCD space. No widgets, so it is tested
// headless.
#include <cstdint>
#include <stdexcept>
#include <string_view>

// The message every refused range entry shows.
inline constexpr char kInvalidHexValue[] = "Invalid HEX value";

class DpcdHexError : public std::runtime_error {
public:
    DpcdHexError() : std::runtime_error(kInvalidHexValue) {}
};

// Hex digits (either case) to a number; an empty text gives 0. Eight
// significant digits from 80000000 up read as negative, as the 32-bit value
// they are. Throws DpcdHexError for any other character and for a value
// that needs more than 32 bits (leading zeros do not count).
int32_t DpcdParseHex(std::string_view text);

// Size of the DPCD address space: addresses 0 to 0xFFFFF.
inline constexpr int32_t kDpcdSpaceSize = 0x100000;

// Start inside the space, Length not negative, and the whole range inside
// the space (so no read can ask for more than the space holds or wrap).
bool DpcdRangeFits(int32_t start, int32_t length);
