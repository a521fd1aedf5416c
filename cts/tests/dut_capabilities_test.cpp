// The capability blocks without windows: accepted colour formats, the
// timing choices and the 12-byte device identification block.
#include "cts/dut_capabilities.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(Colorimetry, DefaultsAreTheMandatoryFormats)
{
    cts::ColorimetrySelection s;
    EXPECT_EQ(s.GetSelectedCount(), 2);
    EXPECT_EQ(s.GetFormatID(0), 0x00);
    EXPECT_EQ(s.GetFormatID(1), 0x20);
    // Index 2 is one past the two defaults and -1 is below them; both throw out_of_range with this
    // fixed message.
    for (int n : {2, -1}) {
        try {
            s.GetFormatID(n);
            ADD_FAILURE() << n;
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "GetFormatID() Out of bounds");
        }
    }
}

TEST(Colorimetry, SelectedIdsComeInTableOrder)
{
    cts::ColorimetrySelection s;
    // Ids are listed in table order, not in the order they were selected, so 0x3A comes before
    // 0x5C. 0x99 and -1 change nothing, which gives 2 + 2 = 4.
    s.SelectFormatID(0x5C); // last row
    s.SelectFormatID(0x3A); // row 8
    s.SelectFormatID(0x99); // no such format
    s.SelectFormatID(-1);
    ASSERT_EQ(s.GetSelectedCount(), 4);
    EXPECT_EQ(s.GetFormatID(2), 0x3A);
    EXPECT_EQ(s.GetFormatID(3), 0x5C);
    s.ResetToDefaults();
    EXPECT_EQ(s.GetSelectedCount(), 2);
}

TEST(Colorimetry, DepthItems)
{
    struct Case {
        int bits, item;
    } cases[] = {{6, 0}, {8, 1}, {10, 2}, {12, 3}, {16, 4}, {7, 1}, {0, 1}, {-10, 1}, {1 << 30, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(cts::ColorDepthItem(c.bits), c.item) << c.bits;
}

TEST(TimingChoices, DefaultsAndSettersWithinEachList)
{
    cts::TimingChoices t;
    EXPECT_EQ(t.GetIndex(0), 2);
    EXPECT_EQ(t.GetIndex(1), 4);
    EXPECT_EQ(t.GetIndex(2), 12);
    // SetIndex stores a position within the list, here 2 for index 13, and GetIndex maps that
    // position back to the index.
    t.SetIndex(2, 13);
    EXPECT_EQ(t.Position[2], 2);
    EXPECT_EQ(t.GetIndex(2), 13);
    // Outside the list (or far outside int range): the choice stays.
    struct Case {
        int list, index;
    } refused[] = {{0, -1}, {0, 4}, {1, 3}, {1, 11}, {2, 10}, {2, 14}, {2, INT32_MIN}, {1, INT32_MAX}};
    // Each refused pair must leave every Position exactly as the accepted calls set it.
    for (const Case &c : refused) {
        cts::TimingChoices before = t;
        t.SetIndex(c.list, c.index);
        EXPECT_EQ(t.Position, before.Position) << c.list << " " << c.index;
    }
    t.SetIndex(0, 0);
    t.SetIndex(1, 10);
    EXPECT_EQ(t.GetIndex(0), 0);
    EXPECT_EQ(t.GetIndex(1), 10);
    EXPECT_TRUE(t.AllChosen());
    // AllChosen is false as soon as any list has position -1.
    t.Position[1] = -1;
    EXPECT_FALSE(t.AllChosen());
}

TEST(DeviceIdBlock, FromTexts)
{
    using B = cts::DeviceIdBlock;
    // Block layout as the cases show it: OUI in bytes 0-2, ID characters in 3-8, then HWMajor and
    // HWMinor as one byte, then FWMajor, then FWMinor. Short texts are padded with zeros, so OUI
    // "12" gives 0x12, 0, 0 and HW "A"/"3" gives 0xA3.
    struct Case {
        cts::DeviceIdTexts texts;
        B block;
    } cases[] = {
        {{}, {0x12, 0x34, 0x56, 'A', 'B', 'C', 'D', 'E', 'F', 0x00, 0x00, 0x00}},
        {{"1", "5", "A", "3", "12", "AB"}, {0x12, 0, 0, 'A', 'B', 0, 0, 0, 0, 0xA3, 0x01, 0x05}},
        {{"ff", "Fe", "f", "E", "abcdef", "xxxxxx"},
         {0xAB, 0xCD, 0xEF, 'x', 'x', 'x', 'x', 'x', 'x', 0xFE, 0xFF, 0xFE}},
        // Empty texts: zeros, padding never reads past the text.
        {{"", "", "", "", "", ""}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Non-hex characters count as 0.
        {{"g1", "z", "?", "!", "1x3y5z", "\x96\xE9"},
         {0x10, 0x30, 0x50, 0x96, 0xE9, 0, 0, 0, 0, 0x00, 0x01, 0x00}},
        // Over-long texts: only the characters the block needs.
        {{"123", "4567", "12", "34", "1234567890", "ABCDEFGHIJ"},
         {0x12, 0x34, 0x56, 'A', 'B', 'C', 'D', 'E', 'F', 0x13, 0x12, 0x34}},
        // A one-digit major with a long minor: "0" + minor.
        {{"7", "89A", "", "", "", ""}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x89}},
    };
    for (const Case &c : cases) {
        // Names the failing case, since a block mismatch alone would not show which texts produced
        // it.
        SCOPED_TRACE(c.texts.OUI + "/" + c.texts.FWMajor + "/" + c.texts.FWMinor);
        EXPECT_EQ(cts::BuildDeviceIdBlock(c.texts), c.block);
    }
}

TEST(DeviceIdBlock, HexDigitValueOfAnyCharacter)
{
    EXPECT_EQ(cts::HexDigitValue('0'), 0);
    EXPECT_EQ(cts::HexDigitValue('9'), 9);
    EXPECT_EQ(cts::HexDigitValue('a'), 10);
    EXPECT_EQ(cts::HexDigitValue('F'), 15);
    // Every non-hex character, including NUL and bytes above 0x7F, gives 0. This is why
    // BuildDeviceIdBlock reads 'z' or '?' as a zero digit.
    for (char c : {'g', 'G', ' ', '\0', '\x96'})
        EXPECT_EQ(cts::HexDigitValue(c), 0) << int(c);
}

} // namespace
