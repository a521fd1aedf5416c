#include "platform/instrument_text.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>

namespace {
std::string fmt(const char *t, uint16_t arg) { return kv::formatInstrumentText(t, std::strlen(t) + 1, arg); }
} // namespace

TEST(InstrumentText, FormatsTheFirstIntegerConversionOnly)
{
    struct Case {
        const char *text;
        uint16_t arg;
        const char *expected;
    } cases[] = {
        {"Lane count %d", 2, "Lane count 2"},
        {"plain", 7, "plain"},
        {"%u%%", 65535, "65535%"},
        {"%d", 65535, "65535"},     // zero-extended
        {"%hd", 65535, "-1"},       // short as asked
        {"0x%04X", 0xBEEF, "0xBEEF"},
        {"%-5d|", 12, "12   |"},
        {"%+.3i", 5, "+005"},
        {"%lx", 0x1F, "1f"},
        {"%o", 8, "10"},
        {"[%c]", 0x41, "[A]"},
        {"%d and %d", 3, "3 and %d"},          // the second has no argument
        {"%s%s%n", 1, "%s%s%n"},               // never reads or writes through pointers
        {"%s%n%p %d %d", 7, "%s%n%p 7 %d"},
        {"%s %n %p %*d", 5, "%s %n %p %*d"},
        {"%-5.3hx|%%|%c", 0x41, "041  |%|%c"},  // flags, precision and size kept
        {"%*d", 4, "%*d"},                     // no argument for a star width
        {"%f %d", 9, "%f 9"},
        {"%p", 9, "%p"},
        {"100%", 1, "100%"},                   // a lone % at the end
        {"%ld %hd", 1, "1 %hd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.text, c.arg), c.expected) << c.text;
}

TEST(InstrumentText, StopsAtTheEndOfTheFrameAndBoundsTheResult)
{
    const char noNul[] = {'a', 'b', '%', 'd'};
    EXPECT_EQ(kv::formatInstrumentText(noNul, 2, 5), "ab");
    EXPECT_EQ(kv::formatInstrumentText(noNul, 4, 5), "ab5");
    const char cut[] = {'x', '%', '0', '5'}; // conversion cut off by the frame end
    EXPECT_EQ(kv::formatInstrumentText(cut, sizeof cut, 5), "x%05");
    EXPECT_EQ(kv::formatInstrumentText(nullptr, 10, 5), "");

    EXPECT_EQ(fmt("%999999999d", 1).size(), 255u); // width is clamped
    std::string longText(5000, 'y');
    EXPECT_EQ(kv::formatInstrumentText(longText.c_str(), longText.size(), 0, 300).size(), 300u);
}
