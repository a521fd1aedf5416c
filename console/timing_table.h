#pragma once
// The Main page's fixed output timings and test patterns, as data: the
// rows Solvard offers, the texts its lists show and the record that sets a
// row on the instrument. Kept out of the window so the table is checked
// without widgets.
#include "console/dp_types.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <span>

struct TimingTableEntry {
    uint8_t refresh;        // Hz
    uint8_t reducedBlanking; // 1: reduced blanking
    uint16_t hActive;
    uint16_t vActive;
    uint32_t pixelClockKHz;
    uint8_t flag;           // sent unchanged
    uint8_t hPolarity;      // 1 positive, 0 negative
    uint8_t vPolarity;
    uint16_t hTotal, hFrontPorch, hSync, hBackPorch;
    uint16_t vTotal, vFrontPorch, vSync, vBackPorch;
};

// The 75 rows in list order.
std::span<const TimingTableEntry> TimingTable();
// The 27 pattern names in list order; position + 1 is the number sent.
std::span<const char *const> PatternNames();

// "[n] HxV Hz <clock> MHz" (plus " RB"), n counting from 1; the clock in
// MHz with up to three decimals and the locale's decimal separator.
QString TimingListText(int n, const TimingTableEntry &row, const QLocale &locale = QLocale());

// MISC0 of a colour depth: 6 -> 0x00, 8 -> 0x20, otherwise (10) 0x40.
uint8_t Misc0ForBitsPerColor(uint8_t bitsPerColor);
// The record that sets the row with the given colour depth.
TimingRecord MakeTimingRecord(const TimingTableEntry &row, uint8_t bitsPerColor);
