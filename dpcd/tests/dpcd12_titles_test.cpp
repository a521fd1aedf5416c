/*
 * Pins the exact title text that the 1.2 register map gives for addresses across the 20-bit DPCD
 * space, and checks that the low area leaves no address without a title. A title is the register
 * name with its flags and note, then CR LF and the address as "0x" plus five lowercase hex digits,
 * so 0x02D reads "0x0002d". The cases show the exceptions the map keeps: GUID bytes have no
 * address line, test-automation reserved titles end with a further CR LF, and unhandled addresses
 * print five digits without "0x", so 0x1800 reads "01800". Indexed names count from their block
 * base, so 0x2FF is VC_PAYLOAD_ID_SLOT_63, since 0x2FF - 0x2C0 = 63.
 */
#include <gtest/gtest.h>

#include <string>

#include "dpcd/dpcd_registers.h"
#include "dpcd/tests/decode_case.h"

namespace {

// Parameterized fixture with no state of its own; each TitleCase supplies an address and its whole
// expected title, and the instantiation below feeds it the area boundaries of the 1.2 map.
class Dpcd12Title : public testing::TestWithParam<TitleCase> {};

// Each listed case runs as its own test instance, so one wrong boundary is reported alone while
// the other cases still run.
TEST_P(Dpcd12Title, IsExact)
{
    // A fresh decoder per case, built straight into ModeDpcd12, so no setting from another case
    // reaches the lookup.
    DPCD_Registers decoder(DPCD_Registers::ModeDpcd12);
    // The comparison covers the whole string, so a changed flag, space or line ending fails the
    // case; 0x108, for example, keeps a space before its CR LF, and 0x1234 must read UP_REP_52
    // because 0x1234 - 0x1200 = 0x34 = 52.
    EXPECT_EQ(decoder.GetRegisterTitle12(GetParam().address), GetParam().title);
}

// Area boundaries, in rule order, and registers whose names carry quirks
// that must survive as they are.
INSTANTIATE_TEST_SUITE_P(
    Areas, Dpcd12Title,
    testing::Values(
        TitleCase{0x000, "DPCD_REV [RO] (DPCD revision number)\r\n0x00000"},
        TitleCase{0x00F, "ADAPTER_CAP [RO] [1.2]\r\n0x0000f"},
        // Reserved ranges come before the single registers.
        TitleCase{0x010, "RESERVED (reads zero)\r\n0x00010"},
        TitleCase{0x01F, "RESERVED (reads zero)\r\n0x0001f"},
        TitleCase{0x020, "FAUX_CAP [RO] [1.2]\r\n0x00020"},
        TitleCase{0x02D, "AV_SYNC_DATA_BLOCK (AUD_DEL_INS) [23:16] [RO] [1.2]\r\n0x0002d"},
        TitleCase{0x02E, "RESERVED (reads zero)\r\n0x0002e"},
        // GUID titles have no address line.
        TitleCase{0x030, "GUID (Byte 0, 0 = MSB) [1.2]"},
        TitleCase{0x035, "GUID (Byte 5, 0 = MSB) [1.2]"},
        TitleCase{0x03F, "GUID (Byte 15, 0 = MSB) [1.2]"},
        TitleCase{0x040, "RESERVED (reads zero)\r\n0x00040"},
        TitleCase{0x053, "RESERVED (reads zero)\r\n0x00053"},
        TitleCase{0x054, "RX_GTC_VALUE [7:0] [RO] [1.2]\r\n0x00054"},
        TitleCase{0x05A, "RESERVED (reads zero)\r\n0x0005a"},
        TitleCase{0x07F, "RESERVED (reads zero)\r\n0x0007f"},
        TitleCase{0x080, "DWM_STRM_PORT0_CAP, Byte 0 [RO] [1.2]\r\n0x00080"},
        TitleCase{0x08F, "DWM_STRM_PORT3_CAP, Byte 3 [RO] [1.2]\r\n0x0008f"},
        TitleCase{0x090, "RESERVED (support 127 downstream devices / branch) (reads zero)\r\n0x00090"},
        TitleCase{0x0FF, "RESERVED (support 127 downstream devices / branch) (reads zero)\r\n0x000ff"},
        TitleCase{0x108, "MAIN_LINK_CHANNEL_CODING_SET \r\n0x00108"},
        TitleCase{0x10B, "LINK_QUAL_LANE0_SET [1.2]\r\n0x0010b"},
        TitleCase{0x114, "AUDIO_DELAY [23:16] [1.2]\r\n0x00114"},
        TitleCase{0x115, "RESERVED (reads zero)\r\n0x00115"},
        TitleCase{0x118, "UPSTREAM_DEVICE_DP_PWR_NEED [1.2]\r\n0x00118"},
        TitleCase{0x125, "FAUX_BACK_CHANNEL_TRAINING_PATTERN_TIME [1.2}\r\n0x00125"},
        TitleCase{0x126, "RESERVED (reads zero)\r\n0x00126"},
        TitleCase{0x1C2, "PAYLOAD_ALLOCATE_TIME_SLOT_COUNT [1.2]\r\n0x001c2"},
        TitleCase{0x1C3, "RESERVED (reads zero)\r\n0x001c3"},
        TitleCase{0x20C, "ADJUST_REQUEST_PORT_CURSOR2 [RO] [1.2]\r\n0x0020c"},
        TitleCase{0x20D, "RESERVED (reads zero)\r\n0x0020d"},
        TitleCase{0x21A, "RESERVED (reads zero)\r\n0x0021a"},
        TitleCase{0x234, "TEST_REFRESH_RATE_NUMERATOR [RO] (Refresh rate requested by Sink)\r\n0x00234"},
        // Test-automation titles end with a further CR LF.
        TitleCase{0x235, "RESERVED (test automation extensions)\r\n0x00235\r\n"},
        TitleCase{0x23F, "RESERVED (test automation extensions)\r\n0x0023f\r\n"},
        TitleCase{0x240, "TEST_CRC_R_Cr [RO] (16 bit CRC of R/Cr, Lower 8 bits)\r\n0x00240"},
        TitleCase{0x247, "RESERVED (test automation extensions)\r\n0x00247\r\n"},
        TitleCase{0x24B, "HRB2_COMPLIANCE_SCRAMBLER_RESET [15:8] [1.2]\r\n0x0024b"},
        TitleCase{0x24C, "RESERVED (test automation extensions)\r\n0x0024c\r\n"},
        TitleCase{0x25A, "RESERVED (test automation extensions)\r\n0x0025a\r\n"},
        TitleCase{0x262, "TEST_FAUX_BACK_CHANNEL_TEST_PATTERN [1.2]\r\n0x00262"},
        TitleCase{0x263, "RESERVED (test automation extensions)\r\n0x00263\r\n"},
        TitleCase{0x26F, "RESERVED (test automation extensions)\r\n0x0026f\r\n"},
        TitleCase{0x27A, "TEST_AUDIO_PERIOD_CH_8 [RO]\r\n0x0027a"},
        TitleCase{0x27B, "RESERVED (test automation extensions)\r\n0x0027b\r\n"},
        TitleCase{0x27F, "RESERVED (test automation extensions)\r\n0x0027f\r\n"},
        TitleCase{0x282, "FAUX_BACK_CHANNEL_SYMBOL_ERROR_COUNT_CONTROL [1.2]\r\n0x00282"},
        TitleCase{0x283, "RESERVED (reads zero)\r\n0x00283"},
        TitleCase{0x2C0, "PAYLOAD_TABLE_UPDATE_STATUS [1.2]\r\n0x002c0"},
        TitleCase{0x2C1, "VC_PAYLOAD_ID_SLOT_1 [RO] [1.2]\r\n0x002c1"},
        TitleCase{0x2C5, "VC_PAYLOAD_ID_SLOT_5 [RO] [1.2]\r\n0x002c5"},
        TitleCase{0x2FF, "VC_PAYLOAD_ID_SLOT_63 [RO] [1.2]\r\n0x002ff"},
        TitleCase{0x30B, "SOURCE_FIRMWARE_MINOR_VERSION [1.2]\r\n0x0030b"},
        TitleCase{0x30C, "RESERVED (Source Device specific usage)\r\n0x0030c"},
        TitleCase{0x3FF, "RESERVED (Source Device specific usage)\r\n0x003ff"},
        TitleCase{0x400, "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 1 and 2)\r\n0x00400"},
        TitleCase{0x40C, "RESERVED (Sink Device specific usage)\r\n0x0040c"},
        TitleCase{0x50B, "BRANCH_FIRMWARE_MINOR_VERSION [1.2]\r\n0x0050b"},
        TitleCase{0x50C, "RESERVED (Branch Device specific usage)\r\n0x0050c"},
        TitleCase{0x5FF, "RESERVED (Branch Device specific usage)\r\n0x005ff"},
        TitleCase{0x600, "SET_POWER [1.2]\r\n0x00600"},
        TitleCase{0x601, "RESERVED (reads zero)\r\n0x00601"},
        TitleCase{0x6FF, "RESERVED (reads zero)\r\n0x006ff"},
        TitleCase{0x700, "RESERVED for eDP\r\n0x00700"},
        TitleCase{0x7FF, "RESERVED for eDP\r\n0x007ff"},
        TitleCase{0x800, "RESERVED (reads zero)\r\n0x00800"},
        TitleCase{0xFFF, "RESERVED (reads zero)\r\n0x00fff"},
        // Sideband message boxes.
        TitleCase{0x1000, "DOWN_REQ_0 [1.2]\r\n0x01000"},
        TitleCase{0x11FF, "DOWN_REQ_511 [1.2]\r\n0x011ff"},
        TitleCase{0x1200, "UP_REP_0 [1.2]\r\n0x01200"},
        TitleCase{0x1234, "UP_REP_52 [1.2]\r\n0x01234"},
        TitleCase{0x1400, "DOWN_REP_0 [RO] [1.2]\r\n0x01400"},
        TitleCase{0x15FF, "DOWN_REP_511 [RO] [1.2]\r\n0x015ff"},
        TitleCase{0x1600, "UP_REQ_0 [RO] [1.2]\r\n0x01600"},
        TitleCase{0x17FF, "UP_REQ_511 [RO] [1.2]\r\n0x017ff"},
        TitleCase{0x1800, "Unhandled NATIVE address\r\n01800"},
        TitleCase{0x1FFF, "Unhandled NATIVE address\r\n01fff"},
        TitleCase{0x2000, "RESERVED for USB-over-AUX (reads zero)\r\n0x02000"},
        TitleCase{0x2005, "LINK_SERVICE_IRQ_VECTOR_ESI0 [CLR] [1.2]\r\n0x02005"},
        TitleCase{0x2006, "RESERVED (reads zero)\r\n0x02006"},
        TitleCase{0x200B, "RESERVED (reads zero)\r\n0x0200b"},
        TitleCase{0x200C, "LANE0_1_STATUS_ESI [RO] [1.2]\r\n0x0200c"},
        TitleCase{0x200F, "SKIN_STATUS_ESI [RO] [1.2]\r\n0x0200f"},
        TitleCase{0x2010, "RESERVED (reads zero)\r\n0x02010"},
        TitleCase{0x67FFF, "RESERVED (reads zero)\r\n0x67fff"},
        // HDCP block.
        TitleCase{0x68000, "Bksv [RO] (HDCP receiver KSV)\r\n0x68000"},
        TitleCase{0x68005, "R0' [RO] (First part of authentication protocol)\r\n0x68005"},
        TitleCase{0x6800B, "Aksv [WR] (HDCP Transmitter KSV)\r\n0x6800b"},
        TitleCase{0x6800C, "An [WR] (Session random number)\r\n0x6800c"},
        TitleCase{0x68014, "V'H0 [RO] (H0/SHA-1, second part authentication)\r\n0x68014"},
        TitleCase{0x6801F, "V'H2 [RO] (H2/SHA-1, hash V')\r\n0x6801f"},
        TitleCase{0x68020, "V'H3 [RO] (H3/SHA-1, hash V')\r\n0x68020"},
        TitleCase{0x6802A, "Binfo [RO]\r\n0x6802a"},
        TitleCase{0x6802C, "KSV FIFO [RO] (Key selection vector FIFO)\r\n0x6802c"},
        TitleCase{0x6803B, "RESERVED (HDCP specification)\r\n0x6803b"},
        TitleCase{0x680BF, "RESERVED (HDCP specification)\r\n0x680bf"},
        TitleCase{0x680C0, "dbg (Debug registers)\r\n0x680c0"},
        TitleCase{0x680FF, "dbg (Debug registers)\r\n0x680ff"},
        TitleCase{0x68100, "RESERVED (HDCP specification)\r\n0x68100"},
        TitleCase{0x68FFF, "RESERVED (HDCP specification)\r\n0x68fff"},
        TitleCase{0x69000, "Unhandled NATIVE address\r\n69000"},
        TitleCase{0x6FFFF, "Unhandled NATIVE address\r\n6ffff"},
        TitleCase{0x70000, "RESERVED [RO] (DPCD specification)\r\n0x70000"},
        TitleCase{0x77FFF, "RESERVED [RO] (DPCD specification)\r\n0x77fff"},
        TitleCase{0x78000, "RESERVED (DPCD specification)\r\n0x78000"},
        TitleCase{0x7FFFF, "RESERVED (DPCD specification)\r\n0x7ffff"},
        TitleCase{0x80000, "Unhandled NATIVE address\r\n80000"},
        TitleCase{0xFFFFF, "Unhandled NATIVE address\r\nfffff"}));

// Every address from 0x000 to 0x7FF outside the special areas has either a
// listed name or the reserved title; a gap would show as "Unhandled".
TEST(Dpcd12Titles, LowAreaHasNoGaps)
{
    // One decoder serves every lookup of both loops, 2,064 in all: 2,048 low addresses plus 16 in
    // the ESI block.
    DPCD_Registers decoder(DPCD_Registers::ModeDpcd12);
    // The bound is inclusive, so 0x7FF, the last eDP-reserved byte, is checked too; 0x800 to 0xFFF
    // and the sideband boxes from 0x1000 are left to the boundary cases above.
    for (int32_t a = 0; a <= 0x7FF; ++a) {
        // The title is kept as a std::string so find can search it; the address line is searched
        // as well, but hex digits and "0x" cannot spell "Unhandled".
        const std::string title = decoder.GetRegisterTitle12(a);
        // EXPECT rather than ASSERT lets the loop go on and report every gap, not only the first;
        // the address is streamed in hex so a failure names it as the tables list it, for example
        // 5a rather than 90.
        EXPECT_EQ(title.find("Unhandled"), std::string::npos) << std::hex << a;
    }
    // The ESI block from 0x2000 to 0x200F mixes named registers with reserved bytes such as 0x2006
    // to 0x200B, so it gets the same check; the reserved run from 0x2010 onward is covered by its
    // boundary cases above.
    for (int32_t a = 0x2000; a <= 0x200F; ++a)
        EXPECT_EQ(decoder.GetRegisterTitle12(a).find("Unhandled"), std::string::npos)
            << std::hex << a;
}

} // namespace
