// The output timing table as data: its rows add up, its clocks fit its
// totals, and its list texts read as the operator sees them.
#include "console/timing_table.h"

#include <gtest/gtest.h>

TEST(TimingTable, RowsAddUpAndClocksFitTheirTotals)
{
    const auto rows = TimingTable();
    ASSERT_EQ(rows.size(), 75u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TimingTableEntry &r = rows[i];
        SCOPED_TRACE(i + 1);
        // Rows 4 and 5 count 8-pixel and 8-line borders on each side.
        const int border = (i == 3 || i == 4) ? 16 : 0;
        EXPECT_EQ(r.hTotal, r.hActive + r.hFrontPorch + r.hSync + r.hBackPorch + border);
        EXPECT_EQ(r.vTotal, r.vActive + r.vFrontPorch + r.vSync + r.vBackPorch + border);
        // Total pixels x refresh is the clock within 1.5 % (the refresh is
        // rounded: row 5 runs at 72.8 Hz).
        const double kHz = double(r.hTotal) * r.vTotal * r.refresh / 1000.0;
        EXPECT_NEAR(kHz, r.pixelClockKHz, r.pixelClockKHz * 0.015);
        EXPECT_EQ(r.flag, 0);
        EXPECT_LE(r.hPolarity, 1);
        EXPECT_LE(r.vPolarity, 1);
        EXPECT_LE(r.reducedBlanking, 1);
    }
}

TEST(TimingTable, ListTexts)
{
    const auto rows = TimingTable();
    const QLocale c(QLocale::C);
    EXPECT_EQ(TimingListText(1, rows[0], c), "[1] 640x350 85 Hz 31.5 MHz");
    EXPECT_EQ(TimingListText(4, rows[3], c), "[4] 640x480 60 Hz 25.175 MHz");
    EXPECT_EQ(TimingListText(13, rows[12], c), "[13] 800x600 120 Hz 73.25 MHz RB");
    EXPECT_EQ(TimingListText(20, rows[19], c), "[20] 1152x864 75 Hz 108 MHz");
    EXPECT_EQ(TimingListText(4, rows[3], QLocale(QLocale::German)), "[4] 640x480 60 Hz 25,175 MHz");
    EXPECT_EQ(TimingListText(75, rows[74], QLocale(QLocale::German)), "[75] 2560x1600 60 Hz 268,5 MHz RB");
}

TEST(TimingTable, PatternsAndRecord)
{
    const auto patterns = PatternNames();
    ASSERT_EQ(patterns.size(), 27u);
    for (size_t i = 0; i < patterns.size(); ++i)
        EXPECT_TRUE(QString::fromLatin1(patterns[i]).startsWith(QStringLiteral("[%1] ").arg(i + 1))) << patterns[i];
    EXPECT_STREQ(patterns[6], "[7] Red vertical stripes (2 pixels red, 2 pixel black)");

    EXPECT_EQ(Misc0ForBitsPerColor(6), 0x00);
    EXPECT_EQ(Misc0ForBitsPerColor(8), 0x20);
    EXPECT_EQ(Misc0ForBitsPerColor(10), 0x40);
    const auto bytes = MakeTimingRecord(TimingTable()[20], 10).bytes();
    const std::array<uint8_t, 24> expected = {0x06, 0x72, 0x00, 0x28, 0x00, 0xDC, 0x05, 0x00, 0x02, 0xEE, 0x00, 0x05,
                                              0x00, 0x14, 0x02, 0xD0, 0x00, 0x01, 0x22, 0x0A, 0x40, 0x00, 0x01, 0x01};
    EXPECT_EQ(bytes, expected);
}
