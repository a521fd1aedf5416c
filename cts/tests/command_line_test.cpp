/*
 * Checks ParseCommandLineNumber on decimal, $-hex and 0x-hex text with -1 as the default, and
 * checks that ApplyCommandLineArg sets one window bound per -x, -y, -w or -h argument.
 */
#include "cts/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, NumbersInTheirThreeForms)
{
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"100", 100}, {"$20", 32}, {"0x300", 768}, {"$fF", 255}, {"12z4", 124}, {"z", 0},
        {"1$2", -1},  {"0x10", 16}, {"1x0", -1},  {"x10", -1},  {"12a", -1},  {"", -1},
        // Beyond the int range the default holds rather than a wrapped value.
        {"2147483647", 2147483647}, {"2147483648", -1}, {"$FFFFFFFF", -1}, {"99999999999999999999", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseCommandLineNumber(c.text, -1), c.expected) << c.text;
}

TEST(CommandLine, ArgumentsSetTheirBoundAndOthersAreIgnored)
{
    WindowBounds b {1, 2, 3, 4};
    // The letter may be upper or lower case. The path, "-q5" and "x7" change nothing. "-x1$2"
    // leaves Left at the earlier 100.
    for (const char *arg : {"/usr/bin/pendrik", "-x100", "-Y$20", "-W0x300", "-h10", "-q5", "x7", "-x1$2"})
        ApplyCommandLineArg(arg, b);
    EXPECT_EQ(b.Left, 100);
    EXPECT_EQ(b.Top, 32);
    EXPECT_EQ(b.Width, 768);
    EXPECT_EQ(b.Height, 10);
}

} // namespace
