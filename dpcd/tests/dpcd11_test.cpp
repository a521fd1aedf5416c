/*
 * Checks the DPCD 1.1 mode of DPCD_Registers against exact text. Single-byte decodes are fed to
 * the shared DecodeByteText fixture, and three address groups are compared with the 1.2 mode for
 * every byte value. A table of exact titles covers each area's edges, and a sweep checks that no
 * address below 0x80000 gets the unhandled title. Cases at the same address and value appear in
 * both modes 11 and 12, so a difference between the maps shows as differing expected text. Each
 * test builds its own decoder from a mode constant, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dpcd/dpcd_registers.h"
#include "dpcd/tests/decode_case.h"

namespace {

// Bytes where the two maps differ, each decoded in both modes, so that a
// path shared by mistake shows in one of the pair.
INSTANTIATE_TEST_SUITE_P(
    Dpcd11AgainstDpcd12, DecodeByteText,
    testing::Values(
        DecodeCase{11, 0x000, 0x12, false,
                   "DPCD_REV [RO] (DPCD revision number)\r\n0x00000 := 0x12\r\n   DPCD V1.2\r\n"
                   "   Note: DPCD rev 1.1 decoder in use\r\n"},
        DecodeCase{11, 0x000, 0x11, false,
                   "DPCD_REV [RO] (DPCD revision number)\r\n0x00000 := 0x11\r\n   DPCD V1.1\r\n"},
        // 5.4 Gbit/s is unknown to this map.
        DecodeCase{11, 0x001, 0x14, false,
                   "MAX_LINK_RATE [RO] (Maximum link rate of Main Link lanes)\r\n0x00001 := 0x14\r\n"
                   "   MAX_LINK_RATE = Invalid\r\n"},
        DecodeCase{11, 0x001, 0x0A, false,
                   "MAX_LINK_RATE [RO] (Maximum link rate of Main Link lanes)\r\n0x00001 := 0x0a\r\n"
                   "   MAX_LINK_RATE = 2.7Gbps\r\n"},
        DecodeCase{11, 0x100, 0x14, false,
                   "LINK_BW_SET (Main Link Bandwidth setting)\r\n0x00100 := 0x14\r\n"
                   "   LINK_BW_SET = Invalid\r\n"},
        DecodeCase{12, 0x100, 0x14, false,
                   "LINK_BW_SET (Main Link Bandwidth setting)\r\n0x00100 := 0x14\r\n"
                   "   LINK_BW_SET = 5.4Gbps\r\n"},
        DecodeCase{11, 0x219, 0x14, false,
                   "TEST_LINK_RATE [RO]\r\n0x00219 := 0x14\r\n   TEST_LINK_RATE = Invalid\r\n"},
        DecodeCase{11, 0x002, 0x44, false,
                   "MAX_LANE_COUNT [RO] (Maximum number of lanes)\r\n0x00002 := 0x44\r\n"
                   "   MAX_LANE_COUNT = 4\r\n   ENHANCED_FRAME_CAP = 0\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x002, 0x44, false,
                   "MAX_LANE_COUNT [RO] (Maximum number of lanes)\r\n0x00002 := 0x44\r\n"
                   "   MAX_LANE_COUNT = 4\r\n   ENHANCED_FRAME_CAP = 0\r\n   TPS3_SUPPORTED = 1\r\n"},
        DecodeCase{11, 0x005, 0x11, false,
                   "DOWNSTREAMPORT_PRESENT [RO]\r\n0x00005 := 0x11\r\n   DWN_STRM_PORT_PRESENT = 1\r\n"
                   "   DWN_STRM_PORT_TYPE = 0 (DisplayPort)\r\n   Format Conversion = 0\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x005, 0x11, false,
                   "DOWNSTREAMPORT_PRESENT [RO]\r\n0x00005 := 0x11\r\n   DWN_STRM_PORT_PRESENT = 1\r\n"
                   "   DWN_STRM_PORT_TYPE = 0 (DisplayPort)\r\n   Format Conversion = 0\r\n"
                   "   DETAILED_CAP_INFO_AVAILABLE = 1\r\n"},
        DecodeCase{11, 0x00A, 0x06, false,
                   "RECEIVER_PORT1_CAP_0 [RO]\r\n0x0000a := 0x06\r\n   LOCAL_EDID_PRESENT = 1\r\n"
                   "   ASSOCIATED_TO_PRECEDING_PRT = 1\r\n"},
        DecodeCase{12, 0x00A, 0x06, false,
                   "RECEIVER_PORT1_CAP_0 [RO]\r\n0x0000a := 0x06\r\n   LOCAL_EDID_PRESENT = 1\r\n"
                   "   ASSOCIATED_TO_PRECEDING_PORT = 1\r\n"},
        // Ports: offset is the port, no attribute line, the flag unread.
        DecodeCase{11, 0x080, 0x0B, false,
                   "DWN_STRM_PORT0_CAP (DPCD 1.1)\r\n0x00080 := 0x0b\r\n   DWM_STRM_PORT0_TYPE = HDMI\r\n"
                   "   DWN_STRM_PORT0_HPD = 1\r\n"},
        DecodeCase{12, 0x080, 0x0B, false,
                   "DWM_STRM_PORT0_CAP, Byte 0 [RO] [1.2]\r\n0x00080 := 0x0b\r\n"
                   "   DWM_STRM_PORT0_TYPE = HDMI\r\n   DWN_STRM_PORT0_HPD = 1\r\n"
                   "   NON_EDID_DWN_STRM_PORT0_ATTRIBUTE = RESERVED\r\n"},
        DecodeCase{11, 0x08F, 0x05, false,
                   "DWN_STRM_PORT15_CAP (DPCD 1.1)\r\n0x0008f := 0x05\r\n"
                   "   DWM_STRM_PORT15_TYPE = RESERVED\r\n   DWN_STRM_PORT15_HPD = 0\r\n",
                   true},
        DecodeCase{11, 0x102, 0x2E, false,
                   "TRAINING_PATTERN_SET\r\n0x00102 := 0x2e\r\n   TRAINING_PATTERN_SET = 2 (Pattern 2)\r\n"
                   "   LINK_QUAL_PATTERN_SET = 3 (PRB7)\r\n   RECOVERED_CLOCK_OUT_EN = 0\r\n"
                   "   SCRAMBLING_DISABLE = 1\r\n"
                   "   SYMBOL_ERROR_COUNT_SEL = 0 (Disparity and Illegal Symbol)\r\n"},
        DecodeCase{12, 0x102, 0x2E, false,
                   "TRAINING_PATTERN_SET\r\n0x00102 := 0x2e\r\n   TRAINING_PATTERN_SET = 2 (Pattern 2)\r\n"
                   "   RECOVERED_CLOCK_OUT_EN = 0\r\n   SCRAMBLING_DISABLE = 1\r\n"
                   "   SYMBOL_ERROR_COUNT_SEL = 0 (Disparity and Illegal Symbol)\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{11, 0x102, 0x03, false,
                   "TRAINING_PATTERN_SET\r\n0x00102 := 0x03\r\n   TRAINING_PATTERN_SET = 3 (RESERVED)\r\n"
                   "   LINK_QUAL_PATTERN_SET = 0 (Not transmitted)\r\n   RECOVERED_CLOCK_OUT_EN = 0\r\n"
                   "   SCRAMBLING_DISABLE = 0\r\n"
                   "   SYMBOL_ERROR_COUNT_SEL = 0 (Disparity and Illegal Symbol)\r\n"},
        DecodeCase{11, 0x107, 0x90, false,
                   "DOWNSPREAD_CTRL (Down-spreading control)\r\n0x00107 := 0x90\r\n   SPREAD_AMP = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{11, 0x200, 0xC5, false,
                   "SINK_COUNT [RO] (Sink Device Count)\r\n0x00200 := 0xc5\r\n   SINK_COUNT = 5\r\n"
                   "   CP_READY = 1\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{11, 0x201, 0x4F, false,
                   "DEVICE_SERVICE_IRQ_VECTOR\r\n0x00201 := 0x4f\r\n"
                   "   REMOTE_CONTROL_COMMAND_PENDING = 1\r\n   AUTOMATED_TEST_REQUEST = 1\r\n"
                   "   CP_IRQ = 1\r\n   SINK_SPECIFIC_IRQ = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x201, 0x4F, false,
                   "DEVICE_SERVICE_IRQ_VECTOR\r\n0x00201 := 0x4f\r\n"
                   "   REMOTE_CONTROL_COMMAND_PENDING = 1\r\n   AUTOMATED_TEST_REQUEST = 1\r\n"
                   "   CP_IRQ = 1\r\n   MCCS_IRQ = 1\r\n   DOWN_REP_MSG_RDY = 0\r\n"
                   "   UP_REQ_MSG_RDY = 0\r\n   SINK_SPECIFIC_IRQ = 1\r\n"},
        // Four fields and a trailing CR LF; the note keeps its indent.
        DecodeCase{11, 0x218, 0x1F, false,
                   "TEST_REQUEST [RO] (Test requested by the Sink Device)\r\n0x00218 := 0x1f\r\n"
                   "   TEST_LINK_TRAINING = 1\r\n   TEST_VIDEO_PATTERN = 1\r\n   TEST_EDID_READ = 1\r\n"
                   "   PHY_TEST_PATTERN = 1\r\n\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x218, 0x1F, false,
                   "TEST_REQUEST [RO] (Test requested by the Sink Device)\r\n0x00218 := 0x1f\r\n"
                   "   TEST_LINK_TRAINING = 1\r\n   TEST_VIDEO_PATTERN = 1\r\n   TEST_EDID_READ = 1\r\n"
                   "   PHY_TEST_PATTERN = 1\r\n   FAUX_TEST_PATTERN = 1\r\n"},
        DecodeCase{11, 0x248, 0x07, false,
                   "PHY_TEST_PATTERN [RO] (DPCD 1.1)\r\n 0x00248 := 0x07\r\n"
                   "   PHY_TEST_PATTERN = 3 (PRBS7)\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x248, 0x07, false,
                   "PHY_TEST_PATTERN [RO] (DPCD 1.1)\r\n0x00248 := 0x07\r\n"
                   "   PHY_TEST_PATTERN = 7 (RESERVED)\r\n"},
        DecodeCase{11, 0x270, 0xB1, false,
                   "TEST_SINK\r\n0x00270 := 0xb1\r\n   TEST_SINK_START = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{11, 0x302, 0x1B, false,
                   "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n"
                   "0x00302 := 0x1b\r\n   SOURCE_IEEE_OUI Hex digits 5 and 6 = 0x1b (27)\r\n"},
        DecodeCase{11, 0x600, 0x05, false,
                   "SET_POWER (DPCD 1.1)\r\n0x00600 := 0x05\r\n   SET_POWER_STATE = 1 (D0, Normal Op)\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        // Audio test registers at their older place; the 1.2 place is
        // test automation here, and the older place is reserved in 1.2.
        DecodeCase{11, 0x290, 0x26, false,
                   "TEST_AUDIO_MODE [RO] [Obsolete location]\r\n0x00290 := 0x26\r\n"
                   "   TEST_AUDIO_SAMPLING_RATE = 192 kHz\r\n   TEST_AUDIO_CHANNEL_COUNT = 3 Channel\r\n"},
        DecodeCase{12, 0x290, 0x26, false,
                   "RESERVED (reads zero)\r\n0x00290 := 0x26\r\n   <Cannot decode>\r\n"
                   "   Warning: Reserved address\r\n\r\n"},
        DecodeCase{11, 0x291, 0x00, false,
                   "TEST_AUDIO_PATTERN_TYPE [RO] [Obsolete location]\r\n0x00291 := 0x00\r\n"
                   "   TEST_AUDIO_PATTERN_TYPE = Operator defined\r\n"},
        DecodeCase{11, 0x299, 0x1A, false,
                   "TEST_AUDIO_PERIOD_CH_8 [RO] [Obsolete location]\r\n0x00299 := 0x1a\r\n"
                   "   TEST_AUDIO_PERIOD_CH8 = 1536 Samples\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{11, 0x271, 0x26, false,
                   "RESERVED (test automation extensions)\r\n0x00271\r\n := 0x26\r\n"
                   "   <Cannot decode>\r\n"},
        DecodeCase{11, 0x27A, 0x1A, false,
                   "RESERVED (test automation extensions)\r\n0x0027a\r\n := 0x1a\r\n"
                   "   <Cannot decode>\r\n"},
        // EDID data: reserved title, field line, no warning even on write.
        DecodeCase{11, 0x050, 0x12, true,
                   "RESERVED (reads zero)\r\n0x00050 := 0x12\r\n   EDID Data 0x12\r\n"},
        // Registers only the 1.2 map decodes.
        DecodeCase{11, 0x030, 0xAB, false,
                   "RESERVED (reads zero)\r\n0x00030 := 0xab\r\n   <Cannot decode>\r\n"
                   "   Warning: Reserved address\r\n"},
        DecodeCase{11, 0x20C, 0xE4, false,
                   "RESERVED (reads zero)\r\n0x0020c := 0xe4\r\n   <Cannot decode>\r\n"},
        DecodeCase{11, 0x2C1, 0x10, false,
                   "RESERVED (reads zero)\r\n0x002c1 := 0x10\r\n   <Cannot decode>\r\n"},
        DecodeCase{11, 0x303, 0x41, false,
                   "RESERVED (Source Device specific usage)\r\n0x00303 := 0x41\r\n"
                   "   <Cannot decode>\r\n   Warning: Unknown access mode (Vendor specific)\r\n"},
        DecodeCase{11, 0x1000, 0x01, true,
                   "RESERVED (reads zero)\r\n0x01000 := 0x01\r\n   <Cannot decode>\r\n"
                   "   ERROR: Write READ ONLY register\r\n"},
        DecodeCase{11, 0x80000, 0x00, false,
                   "Unhandled NATIVE address\r\n80000 := 0x00\r\n   <Cannot decode>\r\n"},
        // Rows read the same in both maps.
        DecodeCase{11, 0x003, 0x00, false,
                   "MAX_DOWNSPREAD [RO]\r\n0x00003 := 0x00\r\n   MAX_DOWNSPREAD = 0.0%\r\n"
                   "   NO_AUX_HANDSHAKE_LINK_TRAINING = 0\r\n"
                   "   MAX_DOWNSPREAD must be '0.5%' for DP V1.1 Sinks\r\n"},
        DecodeCase{11, 0x202, 0x08, true,
                   "LANE0_1_STATUS [RO] (Lane0 and Lane1 Status)\r\n0x00202 := 0x08\r\n"
                   "   LANE0_CR_DONE = 0\r\n   LANE0_CHANNEL_EQ_DONE = 0\r\n   LANE0_SYMBOL_LOCKED = 0\r\n"
                   "   LANE1_CR_DONE = 0\r\n   LANE1_CHANNEL_EQ_DONE = 0\r\n   LANE1_SYMBOL_LOCKED = 0\r\n"
                   "\r\nInvalid - Reserved bits should be zero\r\n   ERROR: Write READ ONLY register\r\n"},
        DecodeCase{11, 0x233, 0x05, false,
                   "TEST_MISC [RO]\r\n0x00233 := 0x05\r\n   TEST_REFRESH_DENOMINATOR = 1.001000\r\n"
                   "   TEST_INTERLACED = 0\r\nInvalid - Reserved bits should be zero\r\n"}));

// The three groups that the 1.1 map takes from the 1.2 map explain every
// value alike in both (their titles agree too).
TEST(Dpcd11Fields, SharedGroupsMatchDpcd12)
{
    // One decoder per mode; each call below asks both the same question, and any difference in
    // their text fails the test.
    DPCD_Registers map11(DPCD_Registers::ModeDpcd11);
    DPCD_Registers map12(DPCD_Registers::ModeDpcd12);
    // The ranges are inclusive: 0x210 to 0x217 is 8 addresses, 0x222 to 0x231 is 16 and 0x240 to
    // 0x245 is 6, so 30 addresses and 7680 comparisons in all.
    for (const auto &[low, high] : {std::pair{0x210, 0x217}, {0x222, 0x231}, {0x240, 0x245}}) {
        for (int32_t a = low; a <= high; ++a) {
            // The counter is an int because a uint8_t counter could never reach the bound of 256;
            // the value is narrowed afterwards.
            for (int v = 0; v < 256; ++v) {
                const uint8_t value = static_cast<uint8_t>(v);
                // Only the read direction is compared. ASSERT stops at the first mismatch, so one
                // broken group reports a single address and value rather than thousands. Because
                // std::hex stays set on the stream, both numbers print in hex.
                ASSERT_EQ(map11.DecodeByte(a, value, false), map12.DecodeByte(a, value, false))
                    << std::hex << a << " " << v;
            }
        }
    }
}

// An empty fixture that takes its address and expected title from GetParam. The TitleCase PrintTo
// prints only the address, so a failing case is named by its address in hex.
class Dpcd11Title : public testing::TestWithParam<TitleCase> {};

// The cases pair each area's first and last address with the neighbour just outside, for example
// 0x20B with its name and 0x20C reserved. A shifted range bound therefore changes at least one
// expected string.
TEST_P(Dpcd11Title, IsExact)
{
    // A fresh 1.1-mode decoder per case, so no case depends on another's calls.
    DPCD_Registers decoder(DPCD_Registers::ModeDpcd11);
    // As the cases expect, each title is followed by CR LF and the address in five hex digits with
    // a 0x prefix. At 0x80000 and above the expected text has no prefix, and the test-automation
    // titles carry one more CR LF.
    EXPECT_EQ(decoder.GetRegisterTitle(GetParam().address), GetParam().title);
}

// Each area's first and last address and its neighbours outside, rule by
// rule, and the single registers whose titles carry quirks.
INSTANTIATE_TEST_SUITE_P(
    Areas, Dpcd11Title,
    testing::Values(
        TitleCase{0x00B, "RECEIVER_PORT1_CAP_1 [RO]\r\n0x0000b"},
        TitleCase{0x00C, "RESERVED (reads zero)\r\n0x0000c"},
        // Reserved comes before the EDID and port names.
        TitleCase{0x050, "RESERVED (reads zero)\r\n0x00050"},
        TitleCase{0x060, "RESERVED (reads zero)\r\n0x00060"},
        TitleCase{0x07F, "RESERVED (reads zero)\r\n0x0007f"},
        TitleCase{0x080, "DWN_STRM_PORT0_CAP (DPCD 1.1)\r\n0x00080"},
        TitleCase{0x08F, "DWN_STRM_PORT15_CAP (DPCD 1.1)\r\n0x0008f"},
        TitleCase{0x090, "RESERVED (support 127 downstream devices / branch) (reads zero)\r\n0x00090"},
        TitleCase{0x0FF, "RESERVED (support 127 downstream devices / branch) (reads zero)\r\n0x000ff"},
        TitleCase{0x100, "LINK_BW_SET (Main Link Bandwidth setting)\r\n0x00100"},
        TitleCase{0x108, "MAIN_LINK_CHANNEL_CODING_SET \r\n0x00108"},
        TitleCase{0x109, "RESERVED (reads zero)\r\n0x00109"},
        TitleCase{0x1FF, "RESERVED (reads zero)\r\n0x001ff"},
        TitleCase{0x200, "SINK_COUNT [RO] (Sink Device Count)\r\n0x00200"},
        TitleCase{0x20B, "TRAINING_SCORE_LANE3 [RO] (Sink Device Specific)\r\n0x0020b"},
        TitleCase{0x20C, "RESERVED (reads zero)\r\n0x0020c"},
        TitleCase{0x20F, "RESERVED (reads zero)\r\n0x0020f"},
        TitleCase{0x210, "SYMBOL_ERROR_COUNT_LANE0 [RO] (Low 8 bits of 15, symbol error count Lane 0)\r\n0x00210"},
        TitleCase{0x219, "TEST_LINK_RATE [RO]\r\n0x00219"},
        TitleCase{0x21A, "RESERVED (reads zero)\r\n0x0021a"},
        TitleCase{0x21F, "RESERVED (reads zero)\r\n0x0021f"},
        TitleCase{0x220, "TEST_LANE_COUNT [RO]\r\n0x00220"},
        TitleCase{0x234, "TEST_REFRESH_RATE_NUMERATOR [RO] (Refresh rate requested by Sink)\r\n0x00234"},
        // Test-automation titles end with a further CR LF.
        TitleCase{0x235, "RESERVED (test automation extensions)\r\n0x00235\r\n"},
        TitleCase{0x23F, "RESERVED (test automation extensions)\r\n0x0023f\r\n"},
        TitleCase{0x240, "TEST_CRC_R_Cr [RO] (16 bit CRC of R/Cr, Lower 8 bits)\r\n0x00240"},
        TitleCase{0x246, "TEST_SINK_MISC [RO]\r\n0x00246"},
        TitleCase{0x247, "RESERVED (test automation extensions)\r\n0x00247\r\n"},
        TitleCase{0x248, "PHY_TEST_PATTERN [RO] (DPCD 1.1)\r\n 0x00248"},
        TitleCase{0x249, "RESERVED (test automation extensions)\r\n0x00249\r\n"},
        TitleCase{0x25F, "RESERVED (test automation extensions)\r\n0x0025f\r\n"},
        TitleCase{0x260, "TEST_RESPONSE\r\n0x00260"},
        TitleCase{0x261, "TEST_EDID_CHECKSUM\r\n0x00261"},
        TitleCase{0x262, "RESERVED (test automation extensions)\r\n0x00262\r\n"},
        TitleCase{0x26F, "RESERVED (test automation extensions)\r\n0x0026f\r\n"},
        TitleCase{0x270, "TEST_SINK\r\n0x00270"},
        TitleCase{0x271, "RESERVED (test automation extensions)\r\n0x00271\r\n"},
        TitleCase{0x27F, "RESERVED (test automation extensions)\r\n0x0027f\r\n"},
        TitleCase{0x280, "RESERVED (reads zero)\r\n0x00280"},
        TitleCase{0x28F, "RESERVED (reads zero)\r\n0x0028f"},
        TitleCase{0x290, "TEST_AUDIO_MODE [RO] [Obsolete location]\r\n0x00290"},
        TitleCase{0x292, "TEST_AUDIO_PERIOD_CH_1 [RO] [Obsolete location]\r\n0x00292"},
        TitleCase{0x299, "TEST_AUDIO_PERIOD_CH_8 [RO] [Obsolete location]\r\n0x00299"},
        TitleCase{0x29A, "RESERVED (reads zero)\r\n0x0029a"},
        TitleCase{0x2FF, "RESERVED (reads zero)\r\n0x002ff"},
        TitleCase{0x300, "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 1 and 2)\r\n0x00300"},
        TitleCase{0x302, "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n0x00302"},
        TitleCase{0x303, "RESERVED (Source Device specific usage)\r\n0x00303"},
        TitleCase{0x3FF, "RESERVED (Source Device specific usage)\r\n0x003ff"},
        TitleCase{0x400, "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 1 and 2)\r\n0x00400"},
        TitleCase{0x402, "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n0x00402"},
        TitleCase{0x403, "RESERVED (Sink Device specific usage)\r\n0x00403"},
        TitleCase{0x4FF, "RESERVED (Sink Device specific usage)\r\n0x004ff"},
        TitleCase{0x500, "BRANCH_IEEE_OUI [RO] (Branch vendor 24 bit IEEE OUI, Digits 1 and 2)\r\n0x00500"},
        TitleCase{0x502, "BRANCH_IEEE_OUI [RO] (Branch vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n0x00502"},
        TitleCase{0x503, "RESERVED (Branch Device specific usage)\r\n0x00503"},
        TitleCase{0x5FF, "RESERVED (Branch Device specific usage)\r\n0x005ff"},
        TitleCase{0x600, "SET_POWER (DPCD 1.1)\r\n0x00600"},
        TitleCase{0x601, "RESERVED (reads zero)\r\n0x00601"},
        TitleCase{0x67FFF, "RESERVED (reads zero)\r\n0x67fff"},
        TitleCase{0x68000, "Bksv [RO] (HDCP receiver KSV)\r\n0x68000"},
        TitleCase{0x68FFF, "RESERVED (HDCP specification)\r\n0x68fff"},
        TitleCase{0x69000, "RESERVED (reads zero)\r\n0x69000"},
        TitleCase{0x6FFFF, "RESERVED (reads zero)\r\n0x6ffff"},
        TitleCase{0x70000, "RESERVED [RO] (DPCD specification)\r\n0x70000"},
        TitleCase{0x77FFF, "RESERVED [RO] (DPCD specification)\r\n0x77fff"},
        TitleCase{0x78000, "RESERVED (DPCD specification)\r\n0x78000"},
        TitleCase{0x7FFFF, "RESERVED (DPCD specification)\r\n0x7ffff"},
        TitleCase{0x80000, "Unhandled NATIVE address\r\n80000"},
        TitleCase{0xFFFFF, "Unhandled NATIVE address\r\nfffff"}));

// The rules leave no gap below 0x80000.
TEST(Dpcd11Titles, EveryAddressBelow80000HasATitle)
{
    // Uses GetRegisterTitle11 directly, so the sweep checks the 1.1 rules themselves.
    DPCD_Registers decoder(DPCD_Registers::ModeDpcd11);
    // Covers all 0x80000 addresses, 524288 calls, from 0 up to 0x7FFFF, the last address the Areas
    // table expects a named or reserved title for.
    for (int32_t a = 0; a < 0x80000; ++a) {
        // Any title containing the unhandled text means no 1.1 rule matched. FAIL() ends the test
        // at the first such address and prints it in hex.
        if (decoder.GetRegisterTitle11(a).find("Unhandled NATIVE address") != std::string::npos)
            FAIL() << "address 0x" << std::hex << a;
    }
}

} // namespace
