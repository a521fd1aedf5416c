/*
 * Packs command arguments into the fixed byte layouts the payloads carry. Multi-byte values are
 * written high byte first, except the DPCD address, which goes low byte first.
 */
#include "console/dp_types.h"

namespace {
// Writes the high byte first. For example, 0x0438 becomes 04 38.
void putBig16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
} // namespace

std::array<uint8_t, 8> LinkTrainingParams::bytes() const
{
    return {linkRate, laneCount, laneSkew, scrambling, clockMode, framing, scramblerReset, edpFraming};
}

// Bytes 0 to 15 hold the eight 16-bit fields in order. Bytes 16 to 19 hold the pixel clock, high
// first: 148500 kHz, which is 0x00024414, becomes 00 02 44 14.
std::array<uint8_t, 24> TimingRecord::bytes() const
{
    std::array<uint8_t, 24> b {};
    const uint16_t fields[] = {hTotal, hSync, hBackPorch, hActive, vTotal, vSync, vBackPorch, vActive};
    for (int i = 0; i < 8; ++i)
        putBig16(&b[i * 2], fields[i]);
    b[16] = static_cast<uint8_t>(pixelClockKHz >> 24);
    b[17] = static_cast<uint8_t>(pixelClockKHz >> 16);
    b[18] = static_cast<uint8_t>(pixelClockKHz >> 8);
    b[19] = static_cast<uint8_t>(pixelClockKHz);
    b[20] = misc0;
    b[21] = flags;
    b[22] = hSyncPositive;
    b[23] = vSyncPositive;
    return b;
}

// Writes the address low byte first and keeps only the low four bits of the third byte. For
// example, 0x12345 becomes 45 23 01.
std::array<uint8_t, 3> dpcdAddressBytes(uint32_t address)
{
    return {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>((address >> 16) & 0x0F)};
}

std::array<uint8_t, 2> auxLevelBytes(uint16_t mVpp)
{
    std::array<uint8_t, 2> b {};
    putBig16(b.data(), mVpp);
    return b;
}
