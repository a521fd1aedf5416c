/*
 * Checks the value-name tables that label DPCD bit fields. Compile-time asserts tie each table's
 * size to the width of the field that indexes it. Runtime checks cover three things: the boundary
 * between the last named value and the reserved tail, the "N (" prefix of each faux test pattern
 * label, texts kept verbatim, and how Label answers for indices past the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "dpcd/dpcd_value_names.h"

namespace {

using namespace DpcdValueNames;

TEST(DpcdValueNames, EveryFieldValueHasALabel)
{
    // Each list spans the whole range of the bit field that indexes it.
    static_assert(FauxTestPatternNames.size() == 8);
    static_assert(AudioSampleRateNames.size() == 16);
    static_assert(AudioChannelCountNames.size() == 16);
    static_assert(AudioPeriodNames.size() == 16);
    static_assert(HpdEventNames.size() == 2 && DynamicRangeNames.size() == 2 &&
                  CoefficientNames.size() == 2);
    static_assert(LinkQualPatternNames12.size() == 8 && PhyTestPatternNames12.size() == 8 &&
                  SetPowerNames12.size() == 8 && BitDepthNames.size() == 8);

    // Each pair probes the last named entry and the first reserved one, so a shift of the boundary
    // in either direction fails.
    EXPECT_STREQ(AudioSampleRateNames[6], "192 kHz");
    EXPECT_STREQ(AudioSampleRateNames[7], "RESERVED");
    EXPECT_STREQ(AudioSampleRateNames[15], "RESERVED");
    EXPECT_STREQ(AudioChannelCountNames[0], "1 Channel");
    EXPECT_STREQ(AudioChannelCountNames[7], "8 Channel");
    EXPECT_STREQ(AudioChannelCountNames[8], "RESERVED");
    EXPECT_STREQ(AudioPeriodNames[10], "1536 Samples");
    EXPECT_STREQ(AudioPeriodNames[11], "RESERVED");
}

TEST(DpcdValueNames, FauxTestPatternShowsTheValueItsLabelNames)
{
    // The named set skips 2: no value may borrow its neighbour's label.
    for (unsigned v = 0; v < 8; ++v) {
        // rfind with position 0 can match only at index 0, so this is a prefix test. For v = 4 the
        // label must begin with "4 (".
        const std::string label = Label(FauxTestPatternNames, v);
        EXPECT_EQ(label.rfind(std::to_string(v) + " (", 0), 0u) << label;
    }
    EXPECT_STREQ(FauxTestPatternNames[3], "3 (Symbol Error Measurement)");
    EXPECT_STREQ(FauxTestPatternNames[4], "4 (PRBS7)");
}

TEST(DpcdValueNames, TextsKeptAsWritten)
{
    // These texts are compared character for character, so any change to their wording fails here.
    EXPECT_STREQ(LinkQualPatternNames12[5], "5 (HBR2 Compiance EYE pattern");
    EXPECT_STREQ(PhyTestPatternNames12[5], "5 (HBR2 Compliance EYE patter)");
    EXPECT_STREQ(LinkQualPatternNames11[3], "3 (PRB7)");
    EXPECT_STREQ(PortTypeNames[1], "1 (VGA, Or analog over DVI-I)");
    EXPECT_STREQ(TestPatternNames[2], "2 (B&W Vertical lines)");
}

TEST(DpcdValueNames, LookupPastTheEndIsReserved)
{
    EXPECT_STREQ(Label(HpdEventNames, 1), "IRQ_HPD");
    // A two-entry list indexed by 2 is past its end and gives the reserved label rather than
    // reading out of bounds.
    EXPECT_STREQ(Label(HpdEventNames, 2), "RESERVED");
    // An empty list has no valid index, so even 0 falls back to the reserved label.
    EXPECT_STREQ(Label(List{}, 0), "RESERVED");
}

} // namespace
