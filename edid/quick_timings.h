// The ready-made detailed timings that a descriptor's Quick Config menu
// offers: VESA DMT and CEA-861 formats with their menu captions. Each
// caption is at most 31 characters and zero-filled; each row is a complete
// 18-byte detailed timing descriptor of the same index.
#pragma once

#include <cstdint>

inline constexpr int VesaQuickTimingCount = 87;
inline constexpr int CeaQuickTimingCount = 49;

extern const char VesaQuickTimingNames[VesaQuickTimingCount][32];
extern const uint8_t VesaQuickTimings[VesaQuickTimingCount][18];
extern const char CeaQuickTimingNames[CeaQuickTimingCount][32];
extern const uint8_t CeaQuickTimings[CeaQuickTimingCount][18];
