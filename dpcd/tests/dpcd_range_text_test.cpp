/*
 * Pins two helpers for address-range text: DpcdParseHex turns a bare hex string into an int32_t or
 * throws DpcdHexError, and DpcdRangeFits tells whether a start and a length stay within 0 to
 * 0xFFFFF.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dpcd/dpcd_range_text.h"

namespace {

TEST(DpcdParseHex, ReadsHexDigitsOfEitherCase)
{
    const struct {
        const char *text;
        int32_t value;
    } cases[] = {{"", 0},
                 {"0", 0},
                 {"10", 0x10},
                 {"aBcD", 0xABCD},
                 {"FFFFF", 0xFFFFF},
                 {"000000000010", 0x10}, // leading zeros are not significant
                 {"7fffffff", INT32_MAX},
                 {"80000000", INT32_MIN}, // eight digits from 8 up read negative
                 {"FFFFFFFF", -1}};
    // The empty string reads 0 rather than throwing.
    for (const auto &c : cases)
        EXPECT_EQ(DpcdParseHex(c.text), c.value) << '"' << c.text << '"';
}

TEST(DpcdParseHex, RefusesOtherCharactersAndValuesPast32Bits)
{
    // Nine significant digits are refused although twelve with leading zeros are accepted;
    // prefixes, signs, spaces and any non-hex byte all throw.
    for (const char *text : {"1G", "123456789", "100000000", " 10", "10 ", "-1", "0x10", "+5", "\xe9"}) {
        try {
            DpcdParseHex(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const DpcdHexError &e) {
            EXPECT_STREQ(e.what(), "Invalid HEX value") << text;
        }
    }
}

TEST(DpcdRangeFits, KeepsTheRangeInsideTheDpcdSpace)
{
    const struct {
        int32_t start, length;
        bool fits;
    } cases[] = {{0, 16, true},          {0, 0, true},
                 {0xFFFFF, 1, true},     {0xFFFFF, 2, false},
                 {0xFFFF0, 16, true},    {0xFFFF1, 16, false},
                 {0x100000, 0, false},   {-1, 1, false},
                 {0, 0x100000, true},    {0, 0x100001, false},
                 {0, -1, false},         {INT32_MIN, 0, false},
                 {0x7FFFFFFF, 0x7FFFFFFF, false}, {0x10, INT32_MAX, false}};
    // The last two cases would overflow int32_t if added, yet must come out false; a zero length
    // fits only when the start itself lies inside the space.
    for (const auto &c : cases)
        EXPECT_EQ(DpcdRangeFits(c.start, c.length), c.fits) << std::hex << c.start << " " << c.length;
}

} // namespace
