// Register titles of the DPCD 1.2 map.
#include <algorithm>
#include <array>
#include <iterator>

#include "dpcd/dpcd_registers.h"
#include "dpcd/dpcd_titles.h"
#include "platform/c_format.h"

namespace {
// One title row: a DPCD address and a static title string that RegisterName12 hands back as a
// pointer into this table.
struct NamedRegister {
    int32_t address;
    const char *name;
};

// Sorted by address for the binary search below.
constexpr NamedRegister kRegisters12[] = {
    {0x000, "DPCD_REV [RO] (DPCD revision number)"},
    {0x001, "MAX_LINK_RATE [RO] (Maximum link rate of Main Link lanes)"},
    {0x002, "MAX_LANE_COUNT [RO] (Maximum number of lanes)"},
    {0x003, "MAX_DOWNSPREAD [RO]"},
    {0x004, "NORP [RO] (Number of Receiver Ports)"},
    {0x005, "DOWNSTREAMPORT_PRESENT [RO]"},
    {0x006, "MAIN_LINK_CHANNEL_CODING [RO]"},
    {0x007, "DOWN_STREAM_PORT_COUNT [RO] (DPCD 1.1)"},
    {0x008, "RECEIVER_PORT0_CAP_0 [RO]"},
    {0x009, "RECEIVER_PORT0_CAP_1 [RO]"},
    {0x00A, "RECEIVER_PORT1_CAP_0 [RO]"},
    {0x00B, "RECEIVER_PORT1_CAP_1 [RO]"},
    {0x00C, "I2C_SPEED_CONTROL_CAPS [RO] [1.2]"},
    {0x00D, "eDP_CONFIGURATION_CAP [RO] [1.2]"},
    {0x00E, "TRAINING_AUX_RD_INTERVAL [RO] [1.2]"},
    {0x00F, "ADAPTER_CAP [RO] [1.2]"},
    {0x020, "FAUX_CAP [RO] [1.2]"},
    {0x021, "MSTM_CAP [RO] [1.2]"},
    {0x022, "NUMBER_OF_AUDIO_ENDPOINTS [RO] [1.2]"},
    {0x023, "AV_SYNC_DATA_BLOCK (AV_GRANULARITY) [RO] [1.2]"},
    {0x024, "AV_SYNC_DATA_BLOCK (AUD_DEC_LAT) [7:0] [RO] [1.2]"},
    {0x025, "AV_SYNC_DATA_BLOCK (AUD_DEC_LAT) [15:8] [RO] [1.2]"},
    {0x026, "AV_SYNC_DATA_BLOCK (AUD_PP_LAT) [7:0] [RO] [1.2]"},
    {0x027, "AV_SYNC_DATA_BLOCK (AUD_PP_LAT) [15:8] [RO] [1.2]"},
    {0x028, "AV_SYNC_DATA_BLOCK (VID_INTER_LAT) [RO] [1.2]"},
    {0x029, "AV_SYNC_DATA_BLOCK (VID_PROG_LAT) [RO] [1.2]"},
    {0x02A, "AV_SYNC_DATA_BLOCK (REP_LAT) [RO] [1.2]"},
    {0x02B, "AV_SYNC_DATA_BLOCK (AUD_DEL_INS) [7:0] [RO] [1.2]"},
    {0x02C, "AV_SYNC_DATA_BLOCK (AUD_DEL_INS) [15:8] [RO] [1.2]"},
    {0x02D, "AV_SYNC_DATA_BLOCK (AUD_DEL_INS) [23:16] [RO] [1.2]"},
    {0x054, "RX_GTC_VALUE [7:0] [RO] [1.2]"},
    {0x055, "RX_GTC_VALUE [15:8] [RO] [1.2]"},
    {0x056, "RX_GTC_VALUE [23:16] [RO] [1.2]"},
    {0x057, "RX_GTC_VALUE [31:24] [RO] [1.2]"},
    {0x058, "RX_GTC_MSTR_RQ [RO] [1.2]"},
    {0x059, "RX_GTC_FRQ_LOCK_DONE [RO] [1.2]"},
    {0x080, "DWM_STRM_PORT0_CAP, Byte 0 [RO] [1.2]"},
    {0x081, "DWM_STRM_PORT0_CAP, Byte 1 [RO] [1.2]"},
    {0x082, "DWM_STRM_PORT0_CAP, Byte 2 [RO] [1.2]"},
    {0x083, "DWM_STRM_PORT0_CAP, Byte 3 [RO] [1.2]"},
    {0x084, "DWM_STRM_PORT1_CAP, Byte 0 [RO] [1.2]"},
    {0x085, "DWM_STRM_PORT1_CAP, Byte 1 [RO] [1.2]"},
    {0x086, "DWM_STRM_PORT1_CAP, Byte 2 [RO] [1.2]"},
    {0x087, "DWM_STRM_PORT1_CAP, Byte 3 [RO] [1.2]"},
    {0x088, "DWM_STRM_PORT2_CAP, Byte 0 [RO] [1.2]"},
    {0x089, "DWM_STRM_PORT2_CAP, Byte 1 [RO] [1.2]"},
    {0x08A, "DWM_STRM_PORT2_CAP, Byte 2 [RO] [1.2]"},
    {0x08B, "DWM_STRM_PORT2_CAP, Byte 3 [RO] [1.2]"},
    {0x08C, "DWM_STRM_PORT3_CAP, Byte 0 [RO] [1.2]"},
    {0x08D, "DWM_STRM_PORT3_CAP, Byte 1 [RO] [1.2]"},
    {0x08E, "DWM_STRM_PORT3_CAP, Byte 2 [RO] [1.2]"},
    {0x08F, "DWM_STRM_PORT3_CAP, Byte 3 [RO] [1.2]"},
    {0x100, "LINK_BW_SET (Main Link Bandwidth setting)"},
    {0x101, "LANE_COUNT_SET (Main Link Lane Count)"},
    {0x102, "TRAINING_PATTERN_SET"},
    {0x103, "TRAINING_LANE0_SET (Link Training Control, Lane 0)"},
    {0x104, "TRAINING_LANE1_SET (Link Training Control, Lane 1)"},
    {0x105, "TRAINING_LANE2_SET (Link Training Control, Lane 2)"},
    {0x106, "TRAINING_LANE3_SET (Link Training Control, Lane 3)"},
    {0x107, "DOWNSPREAD_CTRL (Down-spreading control)"},
    {0x108, "MAIN_LINK_CHANNEL_CODING_SET "},
    {0x109, "I2C_SPEED_STATUS_AND_CONTROL [1.2]"},
    {0x10A, "eDP_CONFIGURATION_SET [1.2]"},
    {0x10B, "LINK_QUAL_LANE0_SET [1.2]"},
    {0x10C, "LINK_QUAL_LANE1_SET [1.2]"},
    {0x10D, "LINK_QUAL_LANE2_SET [1.2]"},
    {0x10E, "LINK_QUAL_LANE3_SET [1.2]"},
    {0x10F, "TRAINING_LANE0_1_SET2 [1.2]"},
    {0x110, "TRAINING_LANE2_3_SET2 [1.2]"},
    {0x111, "MSTM_CTRL [1.2]"},
    {0x112, "AUDIO_DELAY [7:0] [1.2]"},
    {0x113, "AUDIO_DELAY [15:8] [1.2]"},
    {0x114, "AUDIO_DELAY [23:16] [1.2]"},
    {0x118, "UPSTREAM_DEVICE_DP_PWR_NEED [1.2]"},
    {0x120, "FAUX_MODE_CTRL [1.2]"},
    {0x121, "FAUX_FORWARD_CHANNEL_DRIVER_SET [1.2]"},
    {0x122, "FAUX_BACK_CHANNEL_STATUS [1.2]"},
    {0x123, "FAUX_BACK_CHANNEL_SYMBOL_ERROR_COUNT [7:0] [1.2]"},
    {0x124, "FAUX_BACK_CHANNEL_SYMBOL_ERROR_COUNT [15:8] [1.2]"},
    {0x125, "FAUX_BACK_CHANNEL_TRAINING_PATTERN_TIME [1.2}"},
    {0x154, "TX_GTC_VALUE [7:0] [1.2]"},
    {0x155, "TX_GTC_VALUE [15:8] [1.2]"},
    {0x156, "TX_GTC_VALUE [23:16] [1.2]"},
    {0x157, "TX_GTC_VALUE [31:24] [1.2]"},
    {0x158, "RX_GET_VALUE_PHASE_SKEW_EN [1.2]"},
    {0x159, "TX_GTC_FREQ_LOCK_DONE [1.2]"},
    {0x1A0, "ADAPTER_CTRL [1.2]"},
    {0x1A1, "BRANCH_DEVICE_CTRL [1.2]"},
    {0x1C0, "PAYLOAD_ALLOCATE_SET [1.2]"},
    {0x1C1, "PAYLOAD_ALLOCATE_START_TIME_SLOT [1.2]"},
    {0x1C2, "PAYLOAD_ALLOCATE_TIME_SLOT_COUNT [1.2]"},
    {0x200, "SINK_COUNT [RO] (Sink Device Count)"},
    {0x201, "DEVICE_SERVICE_IRQ_VECTOR"},
    {0x202, "LANE0_1_STATUS [RO] (Lane0 and Lane1 Status)"},
    {0x203, "LANE2_3 STATUS [RO] (Lane2 and Lane3 Status)"},
    {0x204, "LANE_ALIGN_STATUS_UPDATED [RO]"},
    {0x205, "SINK_STATUS [RO]"},
    {0x206, "ADJUST_REQUEST_LANE0_1 [RO] (Voltage Swing and Equalization setting adjust)"},
    {0x207, "ADJUST_REQUEST_LANE2_3 [RO] (Voltage Swing and Equalization setting adjust)"},
    {0x208, "TRAINING_SCORE_LANE0 [RO] (Sink Device Specific)"},
    {0x209, "TRAINING_SCORE_LANE1 [RO] (Sink Device Specific)"},
    {0x20A, "TRAINING_SCORE_LANE2 [RO] (Sink Device Specific)"},
    {0x20B, "TRAINING_SCORE_LANE3 [RO] (Sink Device Specific)"},
    {0x20C, "ADJUST_REQUEST_PORT_CURSOR2 [RO] [1.2]"},
    {0x210, "SYMBOL_ERROR_COUNT_LANE0 [RO] (Low 8 bits of 15, symbol error count Lane 0)"},
    {0x211, "SYMBOL_ERROR_COUNT_LANE0 [RO] (High 7 bits of 15, symbol error count Lane 0)"},
    {0x212, "SYMBOL_ERROR_COUNT_LANE1 [RO] (Low 8 bits of 15, symbol error count Lane 1)"},
    {0x213, "SYMBOL_ERROR_COUNT_LANE1 [RO] (High 7 bits of 15, symbol error count Lane 1)"},
    {0x214, "SYMBOL_ERROR_COUNT_LANE2 [RO] (Low 8 bits of 15, symbol error count Lane 2)"},
    {0x215, "SYMBOL_ERROR_COUNT_LANE2 [RO] (High 7 bits of 15, symbol error count Lane 2)"},
    {0x216, "SYMBOL_ERROR_COUNT_LANE3 [RO] (Low 8 bits of 15, symbol error count Lane 3)"},
    {0x217, "SYMBOL_ERROR_COUNT_LANE3 [RO] (High 7 bits of 15, symbol error count Lane 3)"},
    {0x218, "TEST_REQUEST [RO] (Test requested by the Sink Device)"},
    {0x219, "TEST_LINK_RATE [RO]"},
    {0x220, "TEST_LANE_COUNT [RO]"},
    {0x221, "TEST_PATTERN [RO] (Test pattern requested by Sink)"},
    {0x222, "TEST_H_TOTAL [RO] (HTot, pixels, High 8 bits)"},
    {0x223, "TEST_H_TOTAL [RO] (HTot, pixels, Low 8 bits)"},
    {0x224, "TEST_V_TOTAL [RO] (VTot, lines, High 8 bits)"},
    {0x225, "TEST_V_TOTAL [RO] (VTot, lines, Low 8 bits)"},
    {0x226, "TEST_H_START [RO] (H-Active, pixels, High 8 bits)"},
    {0x227, "TEST_H_START [RO] (H-Active, pixels, Low 8 bits)"},
    {0x228, "TEST_V_START [RO] (V-Active, pixels, High 8 bits)"},
    {0x229, "TEST_V_START [RO] (V-Active, pixels, Low 8 bits)"},
    {0x22A, "TEST_HSYNC [RO] (Hsync width, pixels, High 7 bits)"},
    {0x22B, "TEST_HSYNC [RO] (Hsync width, pixels, Low 8 bits)"},
    {0x22C, "TEST_VSYNC [RO] (Vsync width, lines, High 7 bits)"},
    {0x22D, "TEST_VSYNC [RO] (Vsync width, lines, Lower 8 bits)"},
    {0x22E, "TEST_H_WIDTH [RO] (Active video width, pixels, High 8 bits)"},
    {0x22F, "TEST_H_WIDTH [RO] (Active video width, pixels, Lower 8 bits)"},
    {0x230, "TEST_V_HEIGHT [RO] (Active video height, lines, High 8 bits)"},
    {0x231, "TEST_V_HEIGHT [RO] (Active video height, lines, Lower 8 bits)"},
    {0x232, "TEST_MISC [RO]"},
    {0x233, "TEST_MISC [RO]"},
    {0x234, "TEST_REFRESH_RATE_NUMERATOR [RO] (Refresh rate requested by Sink)"},
    {0x240, "TEST_CRC_R_Cr [RO] (16 bit CRC of R/Cr, Lower 8 bits)"},
    {0x241, "TEST_CRC_R_Cr [RO] (16 bit CRC of R/Cr, High 8 bits)"},
    {0x242, "TEST_CRC_G_Y [RO] (16 bit CRC of G/Y, Lower 8 bits)"},
    {0x243, "TEST_CRC_G_Y [RO] (16 bit CRC of G/Y, High 8 bits)"},
    {0x244, "TEST_CRC_B_Cb [RO] (16 bit CRC of B/Cb, Lower 8 bits)"},
    {0x245, "TEST_CRC_B_Cb [RO] (16 bit CRC of B/Cb, High 8 bits)"},
    {0x246, "TEST_SINK_MISC [RO]"},
    {0x248, "PHY_TEST_PATTERN [RO] (DPCD 1.1)"},
    {0x249, "TEST_FAUX [1.2]"},
    {0x24A, "HBR2_COMPLIANCE_SCRAMBLER_RESET [7:0] [1.2]"},
    {0x24B, "HRB2_COMPLIANCE_SCRAMBLER_RESET [15:8] [1.2]"},
    {0x250, "TEST_80BIT_CUSTOM_PATTERN [7:0] [RO] [1.2]"},
    {0x251, "TEST_80BIT_CUSTOM_PATTERN [15:8] [RO] [1.2]"},
    {0x252, "TEST_80BIT_CUSTOM_PATTERN [23:16] [RO] [1.2]"},
    {0x253, "TEST_80BIT_CUSTOM_PATTERN [31:24] [RO] [1.2]"},
    {0x254, "TEST_80BIT_CUSTOM_PATTERN [39:32] [RO] [1.2]"},
    {0x255, "TEST_80BIT_CUSTOM_PATTERN [47:40] [RO] [1.2]"},
    {0x256, "TEST_80BIT_CUSTOM_PATTERN [55:48] [RO] [1.2]"},
    {0x257, "TEST_80BIT_CUSTOM_PATTERN [63:56] [RO] [1.2]"},
    {0x258, "TEST_80BIT_CUSTOM_PATTERN [71:64] [RO] [1.2]"},
    {0x259, "TEST_80BIT_CUSTOM_PATTERN [79:72] [RO] [1.2]"},
    {0x260, "TEST_RESPONSE"},
    {0x261, "TEST_EDID_CHECKSUM"},
    {0x262, "TEST_FAUX_BACK_CHANNEL_TEST_PATTERN [1.2]"},
    {0x270, "TEST_SINK"},
    {0x271, "TEST_AUDIO_MODE [RO]"},
    {0x272, "TEST_AUDIO_PATTERN_TYPE [RO]"},
    {0x273, "TEST_AUDIO_PERIOD_CH_1 [RO]"},
    {0x274, "TEST_AUDIO_PERIOD_CH_2 [RO]"},
    {0x275, "TEST_AUDIO_PERIOD_CH_3 [RO]"},
    {0x276, "TEST_AUDIO_PERIOD_CH_4 [RO]"},
    {0x277, "TEST_AUDIO_PERIOD_CH_5 [RO]"},
    {0x278, "TEST_AUDIO_PERIOD_CH_6 [RO]"},
    {0x279, "TEST_AUDIO_PERIOD_CH_7 [RO]"},
    {0x27A, "TEST_AUDIO_PERIOD_CH_8 [RO]"},
    {0x280, "FAUX_FORWARD_CHANNEL_STATUS [RO] [1.2]"},
    {0x281, "FAUX_BACK_CHANNEL_DRIVE_SET [RO] [1.2]"},
    {0x282, "FAUX_BACK_CHANNEL_SYMBOL_ERROR_COUNT_CONTROL [1.2]"},
    {0x2C0, "PAYLOAD_TABLE_UPDATE_STATUS [1.2]"},
    {0x300, "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 1 and 2)"},
    {0x301, "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 3 and 4)"},
    {0x302, "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 5 and 6)"},
    {0x303, "SOURCE_DEVICE_ID_STRING, Byte 0 [1.2]"},
    {0x304, "SOURCE_DEVICE_ID_STRING, Byte 1 [1.2]"},
    {0x305, "SOURCE_DEVICE_ID_STRING, Byte 2 [1.2]"},
    {0x306, "SOURCE_DEVICE_ID_STRING, Byte 3 [1.2]"},
    {0x307, "SOURCE_DEVICE_ID_STRING, Byte 4 [1.2]"},
    {0x308, "SOURCE_DEVICE_ID_STRING, Byte 5 [1.2]"},
    {0x309, "SOURCE_HARDWARE_REVISION [1.2]"},
    {0x30A, "SOURCE_FIRMWARE_MAJOR_VERSION [1.2]"},
    {0x30B, "SOURCE_FIRMWARE_MINOR_VERSION [1.2]"},
    {0x400, "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 1 and 2)"},
    {0x401, "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 3 and 4)"},
    {0x402, "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 5 and 6)"},
    {0x403, "SINK_DEVICE_ID_STRING, Byte 0 [1.2]"},
    {0x404, "SINK_DEVICE_ID_STRING, Byte 1 [1.2]"},
    {0x405, "SINK_DEVICE_ID_STRING, Byte 2 [1.2]"},
    {0x406, "SINK_DEVICE_ID_STRING, Byte 3 [1.2]"},
    {0x407, "SINK_DEVICE_ID_STRING, Byte 4 [1.2]"},
    {0x408, "SINK_DEVICE_ID_STRING, Byte 5 [1.2]"},
    {0x409, "SINK_HARDWARE_REVISION [1.2]"},
    {0x40A, "SINK_FIRMWARE_MAJOR_VERSION [1.2]"},
    {0x40B, "SINK_FIRMWARE_MINOR_VERSION [1.2]"},
    {0x500, "BRANCH_IEEE_OUI [RO] (Branch vendor 24 bit IEEE OUI, Digits 1 and 2)"},
    {0x501, "BRANCH_IEEE_OUI [RO] (Branch vendor 24 bit IEEE OUI, Digits 3 and 4)"},
    {0x502, "BRANCH_IEEE_OUI [RO] (Branch vendor 24 bit IEEE OUI, Digits 5 and 6)"},
    {0x503, "BRANCH_DEVICE_ID_STRING, Byte 0 [1.2]"},
    {0x504, "BRANCH_DEVICE_ID_STRING, Byte 1 [1.2]"},
    {0x505, "BRANCH_DEVICE_ID_STRING, Byte 2 [1.2]"},
    {0x506, "BRANCH_DEVICE_ID_STRING, Byte 3 [1.2]"},
    {0x507, "BRANCH_DEVICE_ID_STRING, Byte 4 [1.2]"},
    {0x508, "BRANCH_DEVICE_ID_STRING, Byte 5 [1.2]"},
    {0x509, "BRANCH_HARDWARE_REVISION [1.2]"},
    {0x50A, "BRANCH_FIRMWARE_MAJOR_VERSION [1.2]"},
    {0x50B, "BRANCH_FIRMWARE_MINOR_VERSION [1.2]"},
    {0x600, "SET_POWER [1.2]"},
    {0x2000, "RESERVED for USB-over-AUX (reads zero)"},
    {0x2001, "RESERVED for USB-over-AUX (reads zero)"},
    {0x2002, "SINK_COUNT_ESI [RO] [1.2]"},
    {0x2003, "DEVICE_SERVICE_IRQ_VECTOR_ESI0 [CLR] [1.2]"},
    {0x2004, "DEVICE_SERVICE_IRQ_VECTOR_ESI1 [1.2]"},
    {0x2005, "LINK_SERVICE_IRQ_VECTOR_ESI0 [CLR] [1.2]"},
    {0x200C, "LANE0_1_STATUS_ESI [RO] [1.2]"},
    {0x200D, "LANE2_3_STATUS_ESI [RO] [1.2]"},
    {0x200E, "LANE_ALIGN_STATUS_UPDATED_ESI [RO] [1.2]"},
    {0x200F, "SKIN_STATUS_ESI [RO] [1.2]"},
};

// Checked at compile time, so an entry added out of address order stops the build instead of
// making the lower_bound lookup in RegisterName12 skip rows. Running std::is_sorted in a
// static_assert needs a constexpr standard algorithm (C++20). Equal neighbouring addresses still
// pass, and the lookup would then return the first of them.
static_assert(std::is_sorted(std::begin(kRegisters12), std::end(kRegisters12),
                             [](const NamedRegister &a, const NamedRegister &b) {
                                 // Strict less-than on address, the same order used by the
                                 // lower_bound comparator in RegisterName12.
                                 return a.address < b.address;
                             }),
              "register titles must stay sorted by address");

// Inclusive at both ends: InRange(0x2FF, 0x2C1, 0x2FF) is true, and a low above high makes it
// false for every address.
bool InRange(int32_t address, int32_t low, int32_t high)
{
    return address >= low && address <= high;
}

// Title of one numbered slot or message-box offset.
std::string Numbered(const char *prefix, const char *suffix, int number, int32_t address)
{
    // Prefix, number and suffix are joined with no spaces, then CRLF and the address as 0x plus at
    // least five zero-padded hex digits; ("UP_REP_", " [1.2]", 3, 0x1203) gives "UP_REP_3
    // [1.2]\r\n0x01203". The cast to unsigned matches %x.
    return kv::formatC("%s%d%s\r\n0x%.5x", prefix, number, suffix, static_cast<unsigned>(address));
}
} // namespace

// Returns the table title on an exact address match, or nullptr when no row holds the address; the
// pointer refers into the static table.
const char *DpcdTitles::RegisterName12(int32_t address)
{
    // lower_bound finds the first row whose address is not below the key in logarithmic time over
    // the sorted table; for 0x115 it lands on the 0x118 row.
    const auto *it = std::lower_bound(
        std::begin(kRegisters12), std::end(kRegisters12), address,
        [](const NamedRegister &r, int32_t a) { return r.address < a; });
    // The equality test turns near misses into nullptr: for 0x115 the row found holds 0x118, and
    // past the last row, e.g. 0x2010, the iterator equals end.
    return it != std::end(kRegisters12) && it->address == address ? it->name : nullptr;
}

// Puts a title and its address on two CRLF-separated lines, e.g. ("SET_POWER [1.2]", 0x600) gives
// "SET_POWER [1.2]\r\n0x00600"; addresses above 0xFFFFF print more than five digits.
std::string DpcdTitles::Titled(const char *name, int32_t address)
{
    return kv::formatC("%s\r\n0x%.5x", name, static_cast<unsigned>(address));
}

// Same two-line shape as Titled, but the address line has no 0x prefix: 0x12345 gives "Unhandled
// NATIVE address\r\n12345".
std::string DpcdTitles::UnhandledTitle(int32_t address)
{
    return kv::formatC("Unhandled NATIVE address\r\n%.5x", static_cast<unsigned>(address));
}

// Tests address ranges in a fixed order, then the exact-match table, then falls back to the
// unhandled text; the first test that matches wins, so an address for which
// IsInRangeList(ReservedTitleRanges12, a) is true gets the reserved title even if kRegisters12
// also names it.
std::string DPCD_Registers::GetRegisterTitle12(int32_t a) const
{
    using namespace DpcdTitles;
    if (IsInRangeList(ReservedTitleRanges12, a))
        return Titled("RESERVED (reads zero)", a);
    // The byte index is the offset from 0x030, so 0x03F reads "GUID (Byte 15, 0 = MSB) [1.2]";
    // this title carries no address line.
    if (InRange(a, 0x030, 0x03F))
        return kv::formatC("GUID (Byte %d, 0 = MSB) [1.2]", a - 0x30);
    // These gaps sit between test registers that have table rows, e.g. 0x235-0x23F between 0x234
    // and 0x240; the title gets one trailing CRLF after Titled's two lines.
    if (InRange(a, 0x235, 0x23F) || a == 0x247 || InRange(a, 0x24C, 0x24F) ||
        InRange(a, 0x25A, 0x25F) || InRange(a, 0x263, 0x26F) || InRange(a, 0x27B, 0x27F))
        return Titled("RESERVED (test automation extensions)", a) + "\r\n";
    // kRegisters12 has no rows from 0x090 to 0x0FF, so this range never hides a table title.
    if (InRange(a, 0x090, 0x0FF))
        return Titled("RESERVED (support 127 downstream devices / branch) (reads zero)", a);
    // Starts at 0x2C1 because 0x2C0 has its own table row; slot numbers run from 1 at 0x2C1 to 63
    // at 0x2FF.
    if (InRange(a, 0x2C1, 0x2FF))
        return Numbered("VC_PAYLOAD_ID_SLOT_", " [RO] [1.2]", a - 0x2C0, a);
    // Each vendor range starts right after the 12 named rows of its block (0x300-0x30B here,
    // 0x400-0x40B and 0x500-0x50B below) and runs to the end of that 0x100 page.
    if (InRange(a, 0x30C, 0x3FF))
        return Titled("RESERVED (Source Device specific usage)", a);
    if (InRange(a, 0x40C, 0x4FF))
        return Titled("RESERVED (Sink Device specific usage)", a);
    if (InRange(a, 0x50C, 0x5FF))
        return Titled("RESERVED (Branch Device specific usage)", a);
    if (InRange(a, 0x700, 0x7FF))
        return Titled("RESERVED for eDP", a);
    // Each message box spans 0x200 addresses numbered from zero, so 0x1000 is DOWN_REQ_0 and
    // 0x11FF is DOWN_REQ_511; UP_REP_, DOWN_REP_ and UP_REQ_ below follow the same scheme from
    // their own bases.
    if (InRange(a, 0x1000, 0x11FF))
        return Numbered("DOWN_REQ_", " [1.2]", a - 0x1000, a);
    if (InRange(a, 0x1200, 0x13FF))
        return Numbered("UP_REP_", " [1.2]", a - 0x1200, a);
    if (InRange(a, 0x1400, 0x15FF))
        return Numbered("DOWN_REP_", " [RO] [1.2]", a - 0x1400, a);
    if (InRange(a, 0x1600, 0x17FF))
        return Numbered("UP_REQ_", " [RO] [1.2]", a - 0x1600, a);
    // The whole 0x68000-0x68FFF window goes to HdcpTitle, so the table is never consulted there.
    if (InRange(a, 0x68000, 0x68FFF))
        return HdcpTitle(a);
    // This range and the next differ only in the [RO] mark of their titles.
    if (InRange(a, 0x70000, 0x77FFF))
        return Titled("RESERVED [RO] (DPCD specification)", a);
    if (InRange(a, 0x78000, 0x7FFFF))
        return Titled("RESERVED (DPCD specification)", a);
    // Reached only after every range test has failed; single addresses such as 0x600 or 0x2002 get
    // their titles here.
    if (const char *name = RegisterName12(a))
        return Titled(name, a);
    // Any address left over, such as 0x115 when the reserved list does not cover it, gets the
    // unhandled text.
    return UnhandledTitle(a);
}
