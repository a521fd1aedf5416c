/*
 * Pins the exact text the DPCD 1.2 register decoder gives for single bytes, as two parameterised
 * lists of DecodeCase values for the DecodeByteText fixture from decode_case.h, plus one direct
 * test of number formatting under a comma locale. Each case gives the decoder mode, address, byte
 * value, a write flag, the expected text and, on some downstream-port cases, a four-bytes-per-port
 * flag. The write flag's true cases end in "ERROR: Write READ ONLY register". Unflagged, 0x085
 * decodes as port 5; flagged, as port 1 byte 1 shown raw. The direct test changes the process-wide
 * LC_NUMERIC locale and restores it before its checks.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "dpcd/dpcd_registers.h"
#include "dpcd/tests/decode_case.h"

namespace {

// Capability and link-configuration registers below 0x200: one case per
// idiom of the field lines, whole texts byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Dpcd12Below200, DecodeByteText,
    testing::Values(
        // Revision: the note only when the sink is not DPCD 1.2.
        DecodeCase{12, 0x000, 0x11, false,
                   "DPCD_REV [RO] (DPCD revision number)\r\n0x00000 := 0x11\r\n   DPCD V1.1\r\n"
                   "   NOTE: DPCD rev 1.2 Decoder in use\r\n"},
        DecodeCase{12, 0x000, 0x12, false,
                   "DPCD_REV [RO] (DPCD revision number)\r\n0x00000 := 0x12\r\n   DPCD V1.2\r\n"},
        // Value switches: each branch kind.
        DecodeCase{12, 0x001, 0x14, false,
                   "MAX_LINK_RATE [RO] (Maximum link rate of Main Link lanes)\r\n0x00001 := 0x14\r\n"
                   "   MAX_LINK_RATE = 5.4Gbps\r\n"},
        DecodeCase{12, 0x100, 0x06, false,
                   "LINK_BW_SET (Main Link Bandwidth setting)\r\n0x00100 := 0x06\r\n"
                   "   LINK_BW_SET = 1.62Gbps\r\n"},
        DecodeCase{12, 0x100, 0x07, false,
                   "LINK_BW_SET (Main Link Bandwidth setting)\r\n0x00100 := 0x07\r\n"
                   "   LINK_BW_SET = Invalid\r\n"},
        DecodeCase{12, 0x00C, 0x40, false,
                   "I2C_SPEED_CONTROL_CAPS [RO] [1.2]\r\n0x0000c := 0x40\r\n   I2C Speed = RESERVED\r\n"},
        DecodeCase{12, 0x109, 0x20, false,
                   "I2C_SPEED_STATUS_AND_CONTROL [1.2]\r\n0x00109 := 0x20\r\n   I2C Speed = 1 Mbps\r\n"},
        DecodeCase{12, 0x109, 0x03, false,
                   "I2C_SPEED_STATUS_AND_CONTROL [1.2]\r\n0x00109 := 0x03\r\n   I2C Speed = INVALID\r\n"},
        DecodeCase{12, 0x023, 0x18, false,
                   "AV_SYNC_DATA_BLOCK (AV_GRANULARITY) [RO] [1.2]\r\n0x00023 := 0x18\r\n"
                   "   AG_FACTOR = RESERVED\r\n   VG_FACTOR = 2 ms (default)\r\n"},
        DecodeCase{12, 0x023, 0x57, false,
                   "AV_SYNC_DATA_BLOCK (AV_GRANULARITY) [RO] [1.2]\r\n0x00023 := 0x57\r\n"
                   "   AG_FACTOR = 1 us\r\n   VG_FACTOR = 100 us\r\n"},
        DecodeCase{12, 0x023, 0x60, false,
                   "AV_SYNC_DATA_BLOCK (AV_GRANULARITY) [RO] [1.2]\r\n0x00023 := 0x60\r\n"
                   "   AG_FACTOR = 3 ms\r\n   VG_FACTOR = RESERVED\r\n"},
        DecodeCase{12, 0x125, 0x08, false,
                   "FAUX_BACK_CHANNEL_TRAINING_PATTERN_TIME [1.2}\r\n0x00125 := 0x08\r\n"
                   "   FAUX_BACK_CHANNEL_TRAINING_PATTERH_TIME = 16 ms\r\n"},
        DecodeCase{12, 0x125, 0x14, false,
                   "FAUX_BACK_CHANNEL_TRAINING_PATTERN_TIME [1.2}\r\n0x00125 := 0x14\r\n"
                   "   FAUX_BACK_CHANNEL_TRAINING_PATTERH_TIME = RESERVED\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        // The read interval line has no indent.
        DecodeCase{12, 0x00E, 0x05, false,
                   "TRAINING_AUX_RD_INTERVAL [RO] [1.2]\r\n0x0000e := 0x05\r\n"
                   "Read interval during link training = RESERVED\r\n"},
        DecodeCase{12, 0x00E, 0x00, false,
                   "TRAINING_AUX_RD_INTERVAL [RO] [1.2]\r\n0x0000e := 0x00\r\n"
                   "Read interval during link training = 100 us and 400 us\r\n"},
        // Lane note alone, with the reserved-bit note after it, and the
        // reserved-bit note alone.
        DecodeCase{12, 0x002, 0x83, false,
                   "MAX_LANE_COUNT [RO] (Maximum number of lanes)\r\n0x00002 := 0x83\r\n"
                   "   MAX_LANE_COUNT = 3\r\n   ENHANCED_FRAME_CAP = 1\r\n   TPS3_SUPPORTED = 0\r\n"
                   "   RESERVED LANE COUNT USED\r\n"},
        DecodeCase{12, 0x002, 0xA4, false,
                   "MAX_LANE_COUNT [RO] (Maximum number of lanes)\r\n0x00002 := 0xa4\r\n"
                   "   MAX_LANE_COUNT = 4\r\n   ENHANCED_FRAME_CAP = 1\r\n   TPS3_SUPPORTED = 0\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x101, 0x60, false,
                   "LANE_COUNT_SET (Main Link Lane Count)\r\n0x00101 := 0x60\r\n"
                   "   LANE_COUNT_SET = 0\r\n   ENHANCED_FRAME_EN = 0\r\n"
                   "   RESERVED LANE COUNT USED\r\n   Invalid - Reserved bits should be zero\r\n"},
        // The register's own note, then the reserved-bit note.
        DecodeCase{12, 0x003, 0x00, false,
                   "MAX_DOWNSPREAD [RO]\r\n0x00003 := 0x00\r\n   MAX_DOWNSPREAD = 0.0%\r\n"
                   "   NO_AUX_HANDSHAKE_LINK_TRAINING = 0\r\n"
                   "   MAX_DOWNSPREAD must be '0.5%' for DP V1.1 Sinks\r\n"},
        DecodeCase{12, 0x003, 0x80, false,
                   "MAX_DOWNSPREAD [RO]\r\n0x00003 := 0x80\r\n   MAX_DOWNSPREAD = 0.0%\r\n"
                   "   NO_AUX_HANDSHAKE_LINK_TRAINING = 0\r\n"
                   "   MAX_DOWNSPREAD must be '0.5%' for DP V1.1 Sinks\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x003, 0x41, false,
                   "MAX_DOWNSPREAD [RO]\r\n0x00003 := 0x41\r\n   MAX_DOWNSPREAD = 0.5%\r\n"
                   "   NO_AUX_HANDSHAKE_LINK_TRAINING = 1\r\n"},
        DecodeCase{12, 0x005, 0x1B, false,
                   "DOWNSTREAMPORT_PRESENT [RO]\r\n0x00005 := 0x1b\r\n   DWN_STRM_PORT_PRESENT = 1\r\n"
                   "   DWN_STRM_PORT_TYPE = 1 (VGA, Or analog over DVI-I)\r\n   Format Conversion = 1\r\n"
                   "   DETAILED_CAP_INFO_AVAILABLE = 1\r\n"},
        DecodeCase{12, 0x008, 0x06, false,
                   "RECEIVER_PORT0_CAP_0 [RO]\r\n0x00008 := 0x06\r\n   LOCAL_EDID_PRESENT = 1\r\n"
                   "   ASSOCIATED_TO_PRECEDING_PORT = 1\r\n"},
        // (v + 1) * 32, at both ends of the byte.
        DecodeCase{12, 0x009, 0x03, false,
                   "RECEIVER_PORT0_CAP_1 [RO]\r\n0x00009 := 0x03\r\n"
                   "   Buffer Size = 0x0080 (128) bytes per lane\r\n"},
        DecodeCase{12, 0x00B, 0xFF, false,
                   "RECEIVER_PORT1_CAP_1 [RO]\r\n0x0000b := 0xff\r\n"
                   "   Buffer Size = 0x2000 (8192) bytes per lane\r\n"},
        DecodeCase{12, 0x00D, 0x04, false,
                   "eDP_CONFIGURATION_CAP [RO] [1.2]\r\n0x0000d := 0x04\r\n"
                   "   ALTERNATE_SCRAMBLER_RESET_CAPABLE = 0\r\n   FRAMING_CHANGE_CAPABLE = 0\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x022, 0xFF, false,
                   "NUMBER_OF_AUDIO_ENDPOINTS [RO] [1.2]\r\n0x00022 := 0xff\r\n"
                   "   Audio endpoints = 255\r\n"},
        // Byte forms, first and last of their groups.
        DecodeCase{12, 0x024, 0xC8, false,
                   "AV_SYNC_DATA_BLOCK (AUD_DEC_LAT) [7:0] [RO] [1.2]\r\n0x00024 := 0xc8\r\n"
                   "   AUD_DEC_LAT bits 7:0 = 0xc8 (200)\r\n"},
        DecodeCase{12, 0x02D, 0x01, false,
                   "AV_SYNC_DATA_BLOCK (AUD_DEL_INS) [23:16] [RO] [1.2]\r\n0x0002d := 0x01\r\n"
                   "   AUD_DEL_INS bits 23:16 = 0x01 (1)\r\n"},
        DecodeCase{12, 0x114, 0x80, false,
                   "AUDIO_DELAY [23:16] [1.2]\r\n0x00114 := 0x80\r\n"
                   "   AUDIO_DELAY bits 23:16 = 0x80 (128)\r\n"},
        DecodeCase{12, 0x123, 0x10, false,
                   "FAUX_BACK_CHANNEL_SYMBOL_ERROR_COUNT [7:0] [1.2]\r\n0x00123 := 0x10\r\n"
                   "   Symbol error count Bits 7:0 = 0x10 (16)\r\n"},
        DecodeCase{12, 0x157, 0x00, false,
                   "TX_GTC_VALUE [31:24] [1.2]\r\n0x00157 := 0x00\r\n"
                   "   TX_GTC_VALUE bits 31:24 = 0x00 (0)\r\n"},
        // GUID titles have no address line.
        DecodeCase{12, 0x030, 0xAB, false,
                   "GUID (Byte 0, 0 = MSB) [1.2] := 0xab\r\n   GUID (Byte 0) = 0xab (171)\r\n"},
        DecodeCase{12, 0x03F, 0x00, false,
                   "GUID (Byte 15, 0 = MSB) [1.2] := 0x00\r\n   GUID (Byte 15) = 0x00 (0)\r\n"},
        // EDID bytes decode inside a reserved area of this map.
        DecodeCase{12, 0x050, 0x7E, false,
                   "RESERVED (reads zero)\r\n0x00050 := 0x7e\r\n   EDID Data 0x7e\r\n"
                   "   Warning: Reserved address\r\n\r\n"},
        DecodeCase{12, 0x060, 0x02, false,
                   "RESERVED (reads zero)\r\n0x00060 := 0x02\r\n   EDID Segment number 0x02 (2)\r\n"
                   "   Warning: Reserved address\r\n\r\n"},
        DecodeCase{12, 0x058, 0x07, false,
                   "RX_GTC_MSTR_RQ [RO] [1.2]\r\n0x00058 := 0x07\r\n   RX_GTC_MSTR_REQ = 1\r\n"
                   "   TX_GTC_VALUE_PHASE_SKEW_EN = 1\r\n   Invalid - Reserved bits should be zero\r\n"},
        // Downstream ports: one byte per port, or four with the flag set.
        // The title keeps its four-bytes-per-port form either way.
        DecodeCase{12, 0x085, 0x42, false,
                   "DWM_STRM_PORT1_CAP, Byte 1 [RO] [1.2]\r\n0x00085 := 0x42\r\n"
                   "   DWM_STRM_PORT1, Byte 1 = 0x42 (66)\r\n",
                   true},
        DecodeCase{12, 0x085, 0x5B, false,
                   "DWM_STRM_PORT1_CAP, Byte 1 [RO] [1.2]\r\n0x00085 := 0x5b\r\n"
                   "   DWM_STRM_PORT5_TYPE = HDMI\r\n   DWN_STRM_PORT5_HPD = 1\r\n"
                   "   NON_EDID_DWN_STRM_PORT5_ATTRIBUTE = 1280x720p @ 60 Hz\r\n",
                   false},
        DecodeCase{12, 0x08C, 0x6C, false,
                   "DWM_STRM_PORT3_CAP, Byte 0 [RO] [1.2]\r\n0x0008c := 0x6c\r\n"
                   "   DWM_STRM_PORT3_TYPE = Others w/o EDID support\r\n   DWN_STRM_PORT3_HPD = 1\r\n"
                   "   NON_EDID_DWN_STRM_PORT3_ATTRIBUTE = 1280x720p @ 50 Hz\r\n",
                   true},
        DecodeCase{12, 0x080, 0x75, false,
                   "DWM_STRM_PORT0_CAP, Byte 0 [RO] [1.2]\r\n0x00080 := 0x75\r\n"
                   "   DWM_STRM_PORT0_TYPE = RESERVED\r\n   DWN_STRM_PORT0_HPD = 0\r\n"
                   "   NON_EDID_DWN_STRM_PORT0_ATTRIBUTE = RESERVED\r\n"},
        DecodeCase{12, 0x08F, 0x00, false,
                   "DWM_STRM_PORT3_CAP, Byte 3 [RO] [1.2]\r\n0x0008f := 0x00\r\n"
                   "   DWM_STRM_PORT15_TYPE = DisplayPort\r\n   DWN_STRM_PORT15_HPD = 0\r\n"
                   "   NON_EDID_DWN_STRM_PORT15_ATTRIBUTE = RESERVED\r\n"},
        DecodeCase{12, 0x08F, 0x11, false,
                   "DWM_STRM_PORT3_CAP, Byte 3 [RO] [1.2]\r\n0x0008f := 0x11\r\n"
                   "   DWM_STRM_PORT3, Byte 3 = 0x11 (17)\r\n",
                   true},
        // Labels.
        DecodeCase{12, 0x102, 0x4E, false,
                   "TRAINING_PATTERN_SET\r\n0x00102 := 0x4e\r\n"
                   "   TRAINING_PATTERN_SET = 2 (Pattern 2)\r\n   RECOVERED_CLOCK_OUT_EN = 0\r\n"
                   "   SCRAMBLING_DISABLE = 0\r\n   SYMBOL_ERROR_COUNT_SEL = 1 (Disparity)\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x102, 0xF3, false,
                   "TRAINING_PATTERN_SET\r\n0x00102 := 0xf3\r\n"
                   "   TRAINING_PATTERN_SET = 3 (Pattern 3)\r\n   RECOVERED_CLOCK_OUT_EN = 1\r\n"
                   "   SCRAMBLING_DISABLE = 1\r\n   SYMBOL_ERROR_COUNT_SEL = 3 (RESERVED)\r\n"},
        DecodeCase{12, 0x10E, 0x0D, false,
                   "LINK_QUAL_LANE3_SET [1.2]\r\n0x0010e := 0x0d\r\n"
                   "   LINK_QUAL_PATTERN_SET = 5 (HBR2 Compiance EYE pattern\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x120, 0x9F, false,
                   "FAUX_MODE_CTRL [1.2]\r\n0x00120 := 0x9f\r\n   FAUX_EN = 1\r\n"
                   "   FAUX_FORWARD_CHANNEL_TRAINING_PATTERN_EN = 1\r\n"
                   "   FAUX_BACK_CHANNEL_TRAINING_PATTERN_EN = 1\r\n   FAUX_SCRAMBLER_DIS = 1\r\n"
                   "   FAUX_FORWARD_CHANNEL_SQUELCH_TRAINING_EN = 1\r\n"
                   "   FAUX_FORWARD_CHANNEL_SYMBOL_ERROR_COUNT_SEL = Illegal symbol error\r\n"},
        DecodeCase{12, 0x1A1, 0x01, false,
                   "BRANCH_DEVICE_CTRL [1.2]\r\n0x001a1 := 0x01\r\n"
                   "   Plug/Unplug notify type = IRQ_HPD\r\n"},
        // The field names and indents as this decoder defines them, spelling included.
        DecodeCase{12, 0x10A, 0x81, false,
                   "eDP_CONFIGURATION_SET [1.2]\r\n0x0010a := 0x81\r\n"
                   "   ALTERNATE_SCAMBLER_RESET_ENABLE = 1\r\n   FRAMING_CHANGE_ENABLE = 0\r\n"
                   "    PANEL_SELF_TEST_ENABLE = 1\r\n"},
        // 0x121: the third line shows bit 5; bits 4:3 have no line.
        DecodeCase{12, 0x121, 0x27, false,
                   "FAUX_FORWARD_CHANNEL_DRIVER_SET [1.2]\r\n0x00121 := 0x27\r\n"
                   "   FAUX_FORWARD_CHANNEL_VOLTAGE_SWING_SET = Level 3\r\n"
                   "   FAUX_FORWARD_CHANNEL_AMX_SWING_REACHED = 1\r\n"
                   " FAUX_FORWARD_CHANNEL_MAX_PRE-EMPHASIS_REACHED = 1\r\n"},
        DecodeCase{12, 0x121, 0xD8, false,
                   "FAUX_FORWARD_CHANNEL_DRIVER_SET [1.2]\r\n0x00121 := 0xd8\r\n"
                   "   FAUX_FORWARD_CHANNEL_VOLTAGE_SWING_SET = Level 0\r\n"
                   "   FAUX_FORWARD_CHANNEL_AMX_SWING_REACHED = 0\r\n"
                   " FAUX_FORWARD_CHANNEL_MAX_PRE-EMPHASIS_REACHED = 0\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x122, 0x1F, false,
                   "FAUX_BACK_CHANNEL_STATUS [1.2]\r\n0x00122 := 0x1f\r\n"
                   "   FAUX_BACKCHANNEL_SYMBOL_LOCK_DONE = 1\r\n"
                   "   FAUX_BACK_CHANNEL_VOLTAGE_SWING_AJD_REQ = Level 3\r\n"
                   "   FAUX_BACK_CHANNEL_PRE-EMPHASIS_ADJ_REQ = Level 3\r\n"},
        DecodeCase{12, 0x158, 0x01, false,
                   "RX_GET_VALUE_PHASE_SKEW_EN [1.2]\r\n0x00158 := 0x01\r\n"
                   "   RC_GTC_VALUE_PHASE_SKEW_EN = 1\r\n"},
        // Bit fields at their widest.
        DecodeCase{12, 0x103, 0x3B, false,
                   "TRAINING_LANE0_SET (Link Training Control, Lane 0)\r\n0x00103 := 0x3b\r\n"
                   "   VOLTAGE_SWING_SET = level 3\r\n   MAX_SWING_REACHED = 0\r\n"
                   "   PRE_EMPHASIS_SET = level 3\r\n   MAX_PRE-EMPHASIS_REACHED = 1\r\n"},
        DecodeCase{12, 0x107, 0x90, false,
                   "DOWNSPREAD_CTRL (Down-spreading control)\r\n0x00107 := 0x90\r\n"
                   "   SPREAD_AMP = 1\r\n   MSA_TIMING_PAR_IGNORE_EN = 1\r\n"},
        DecodeCase{12, 0x110, 0x77, false,
                   "TRAINING_LANE2_3_SET2 [1.2]\r\n0x00110 := 0x77\r\n"
                   "   LANE2_POST_CURSOR2_SET = 3\r\n   LANE2_MAX_POST_CURSOR2_REACHED = 1\r\n"
                   "   LANE3_POST_CURSOR2_SET = 3\r\n   LANE3_MAX_POST_CURSOR2_REACHED = 1\r\n"},
        DecodeCase{12, 0x111, 0x07, false,
                   "MSTM_CTRL [1.2]\r\n0x00111 := 0x07\r\n   MST_EN = 1\r\n   UP_REQ_EN = 1\r\n"
                   "   UPSTREAM_IS_SRC = 1\r\n"},
        DecodeCase{12, 0x1C0, 0xFF, false,
                   "PAYLOAD_ALLOCATE_SET [1.2]\r\n0x001c0 := 0xff\r\n"
                   "   VC Payload ID = 0x7f (127)\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x1C2, 0x3F, false,
                   "PAYLOAD_ALLOCATE_TIME_SLOT_COUNT [1.2]\r\n0x001c2 := 0x3f\r\n"
                   "   Time slot count of VC Payload ID = 0x3f (63)\r\n"},
        // The write error follows the field lines.
        DecodeCase{12, 0x002, 0x84, true,
                   "MAX_LANE_COUNT [RO] (Maximum number of lanes)\r\n0x00002 := 0x84\r\n"
                   "   MAX_LANE_COUNT = 4\r\n   ENHANCED_FRAME_CAP = 1\r\n   TPS3_SUPPORTED = 0\r\n"
                   "   ERROR: Write READ ONLY register\r\n\r\n"}));

// Status, test, vendor, power and ESI registers from 0x200 on, the VC
// payload slots and the sideband message boxes.
INSTANTIATE_TEST_SUITE_P(
    Dpcd12From200, DecodeByteText,
    testing::Values(
        // Bit 7 is bit 6 of the count here; not so in the ESI copy.
        DecodeCase{12, 0x200, 0xC5, false,
                   "SINK_COUNT [RO] (Sink Device Count)\r\n0x00200 := 0xc5\r\n   SINK_COUNT = 69\r\n"
                   "   CP_READY = 1\r\n"},
        DecodeCase{12, 0x2002, 0xC5, false,
                   "SINK_COUNT_ESI [RO] [1.2]\r\n0x02002 := 0xc5\r\n   SINK_COUNT = 5\r\n"
                   "   CP_READY = 1\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x201, 0xAA, false,
                   "DEVICE_SERVICE_IRQ_VECTOR\r\n0x00201 := 0xaa\r\n"
                   "   REMOTE_CONTROL_COMMAND_PENDING = 0\r\n   AUTOMATED_TEST_REQUEST = 1\r\n"
                   "   CP_IRQ = 0\r\n   MCCS_IRQ = 1\r\n   DOWN_REP_MSG_RDY = 0\r\n"
                   "   UP_REQ_MSG_RDY = 1\r\n   SINK_SPECIFIC_IRQ = 0\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x2003, 0x41, false,
                   "DEVICE_SERVICE_IRQ_VECTOR_ESI0 [CLR] [1.2]\r\n0x02003 := 0x41\r\n"
                   "   (Reserved) REMOTE_CONTOL_COMMAND_PENDING = 1\r\n   AUTOMATED_TEST_REQUEST = 0\r\n"
                   "   CP_IRQ = 0\r\n   MCCS_IRQ = 0\r\n   DOWN_REP_MSG_RDY = 0\r\n"
                   "   UP_REQ_MSG_RDY = 0\r\n   SINK_SPECIFIC_IRQ = 1\r\n"},
        // Formats ending in CR LF leave an empty line; the note has no
        // indent on 0x202 and 0x200C, and keeps it on 0x203 and 0x200D.
        DecodeCase{12, 0x202, 0x77, false,
                   "LANE0_1_STATUS [RO] (Lane0 and Lane1 Status)\r\n0x00202 := 0x77\r\n"
                   "   LANE0_CR_DONE = 1\r\n   LANE0_CHANNEL_EQ_DONE = 1\r\n   LANE0_SYMBOL_LOCKED = 1\r\n"
                   "   LANE1_CR_DONE = 1\r\n   LANE1_CHANNEL_EQ_DONE = 1\r\n   LANE1_SYMBOL_LOCKED = 1\r\n"
                   "\r\n"},
        DecodeCase{12, 0x202, 0x08, false,
                   "LANE0_1_STATUS [RO] (Lane0 and Lane1 Status)\r\n0x00202 := 0x08\r\n"
                   "   LANE0_CR_DONE = 0\r\n   LANE0_CHANNEL_EQ_DONE = 0\r\n   LANE0_SYMBOL_LOCKED = 0\r\n"
                   "   LANE1_CR_DONE = 0\r\n   LANE1_CHANNEL_EQ_DONE = 0\r\n   LANE1_SYMBOL_LOCKED = 0\r\n"
                   "\r\nInvalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x203, 0x80, false,
                   "LANE2_3 STATUS [RO] (Lane2 and Lane3 Status)\r\n0x00203 := 0x80\r\n"
                   "   LANE2_CR_DONE = 0\r\n   LANE2_CHANNEL_EQ_DONE = 0\r\n   LANE2_SYMBOL_LOCKED = 0\r\n"
                   "   LANE3_CR_DONE = 0\r\n   LANE3_CHANNEL_EQ_DONE = 0\r\n   LANE3_SYMBOL_LOCKED = 0\r\n"
                   "\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x200C, 0x88, false,
                   "LANE0_1_STATUS_ESI [RO] [1.2]\r\n0x0200c := 0x88\r\n"
                   "   LANE0_CR_DONE = 0\r\n   LANE0_CHANNEL_EQ_DONE = 0\r\n   LANE0_SYMBOL_LOCKED = 0\r\n"
                   "   LANE1_CR_DONE = 0\r\n   LANE1_CHANNEL_EQ_DONE = 0\r\n   LANE1_SYMBOL_LOCKED = 0\r\n"
                   "\r\nInvalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x200D, 0x01, false,
                   "LANE2_3_STATUS_ESI [RO] [1.2]\r\n0x0200d := 0x01\r\n"
                   "   LANE2_CR_DONE = 1\r\n   LANE2_CHANNEL_EQ_DONE = 0\r\n   LANE2_SYMBOL_LOCKED = 0\r\n"
                   "   LANE3_CR_DONE = 0\r\n   LANE3_CHANNEL_EQ_DONE = 0\r\n   LANE3_SYMBOL_LOCKED = 0\r\n"
                   "\r\n"},
        DecodeCase{12, 0x204, 0xC1, false,
                   "LANE_ALIGN_STATUS_UPDATED [RO]\r\n0x00204 := 0xc1\r\n   INTERLANE_ALIGN_DONE = 1\r\n"
                   "   DOWNSTREAM_PORT_STATUS_CHANGED = 1\r\n   LINK_STATUS_UPDATED = 1\r\n"},
        DecodeCase{12, 0x200F, 0x03, false,
                   "SKIN_STATUS_ESI [RO] [1.2]\r\n0x0200f := 0x03\r\n   RECEIVE_PORT_0_STATUS = 1\r\n"
                   "   RECEIVE_PORT_1_STATUS = 1\r\n"},
        // A write to a read-only register whose format ends in CR LF: the
        // error follows an empty line.
        DecodeCase{12, 0x206, 0xE4, true,
                   "ADJUST_REQUEST_LANE0_1 [RO] (Voltage Swing and Equalization setting adjust)\r\n"
                   "0x00206 := 0xe4\r\n   VOLTAGE_SWING_LANE0 = level 0\r\n   PRE-EMPHASIS_LANE0 = level 1\r\n"
                   "   VOLTAGE_SWING_LANE1 = level 2\r\n   PRE-EMPHASIS_LANE1 = level 3\r\n\r\n"
                   "   ERROR: Write READ ONLY register\r\n\r\n"},
        DecodeCase{12, 0x20A, 0x33, false,
                   "TRAINING_SCORE_LANE2 [RO] (Sink Device Specific)\r\n0x0020a := 0x33\r\n"
                   "   Usage is Sink Device implementation specific\r\n"},
        DecodeCase{12, 0x20C, 0xE4, false,
                   "ADJUST_REQUEST_PORT_CURSOR2 [RO] [1.2]\r\n0x0020c := 0xe4\r\n"
                   "   POST_CURSOR2_LANE0 = Level 0\r\n   POST_CURSOR2_LANE1 = Level 1\r\n"
                   "   POST_CURSOR2_LANE2 = Level 2\r\n   POST_CURSOR2_LANE3 = Level 3\r\n"},
        // Field lines under the reserved title, with the reserved warning.
        DecodeCase{12, 0x20D, 0x10, false,
                   "RESERVED (reads zero)\r\n0x0020d := 0x10\r\n"
                   "   AUX lane symbol error count (bits 7:0) = 0x10 (16)\r\n"
                   "   Warning: Reserved address\r\n\r\n"},
        DecodeCase{12, 0x20E, 0x85, false,
                   "RESERVED (reads zero)\r\n0x0020e := 0x85\r\n"
                   "   AUX lane symbol error count (bits 14:8) = 0x05 (5)\r\n"
                   "   AUX Lane symbol error count valid = 1\r\n   Warning: Reserved address\r\n\r\n"},
        DecodeCase{12, 0x211, 0xFF, false,
                   "SYMBOL_ERROR_COUNT_LANE0 [RO] (High 7 bits of 15, symbol error count Lane 0)\r\n"
                   "0x00211 := 0xff\r\n   SYMBOL_ERROR_COUNT_LANE0 Bits 14:8 = 0x7f (127)\r\n"
                   "   ERROR_COUNT_VALID = 1\r\n"},
        DecodeCase{12, 0x216, 0x2A, false,
                   "SYMBOL_ERROR_COUNT_LANE3 [RO] (Low 8 bits of 15, symbol error count Lane 3)\r\n"
                   "0x00216 := 0x2a\r\n   SYMBOL_ERROR_COUNT_LANE3 Bits 7:0 = 0x2a (42)\r\n"},
        DecodeCase{12, 0x218, 0x3F, false,
                   "TEST_REQUEST [RO] (Test requested by the Sink Device)\r\n0x00218 := 0x3f\r\n"
                   "   TEST_LINK_TRAINING = 1\r\n   TEST_VIDEO_PATTERN = 1\r\n   TEST_EDID_READ = 1\r\n"
                   "   PHY_TEST_PATTERN = 1\r\n   FAUX_TEST_PATTERN = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x219, 0x14, false,
                   "TEST_LINK_RATE [RO]\r\n0x00219 := 0x14\r\n   TEST_LINK_RATE = 5.4Gbps\r\n"},
        DecodeCase{12, 0x220, 0x02, false,
                   "TEST_LANE_COUNT [RO]\r\n0x00220 := 0x02\r\n   TEST_LANE_COUNT = 2\r\n"},
        DecodeCase{12, 0x221, 0x06, false,
                   "TEST_PATTERN [RO] (Test pattern requested by Sink)\r\n0x00221 := 0x06\r\n"
                   "   TEST_PATTERN = 2 (B&W Vertical lines)\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x222, 0x04, false,
                   "TEST_H_TOTAL [RO] (HTot, pixels, High 8 bits)\r\n0x00222 := 0x04\r\n"
                   "   TEST_H_TOTAL bits 15:8 = 0x04 (4)\r\n"},
        // The polarity bit follows "0x" as a decimal digit: the fixed format of this line.
        DecodeCase{12, 0x22A, 0x85, false,
                   "TEST_HSYNC [RO] (Hsync width, pixels, High 7 bits)\r\n0x0022a := 0x85\r\n"
                   "   TEST_HSYNC_POLARITY = 0x1\r\n   TEST_HSYNC_WIDTH Bits 14:8 = 0x05 (5)\r\n"},
        DecodeCase{12, 0x22C, 0x85, false,
                   "TEST_VSYNC [RO] (Vsync width, lines, High 7 bits)\r\n0x0022c := 0x85\r\n"
                   "   TEST_VSYNC_POLARITY = 1\r\n   TEST_VSYNC_WIDTH Bits 14:8 = 0x05 (5)\r\n"},
        DecodeCase{12, 0x231, 0x38, false,
                   "TEST_V_HEIGHT [RO] (Active video height, lines, Lower 8 bits)\r\n0x00231 := 0x38\r\n"
                   "   TEST_V_HEIGHT bits 7:0 = 0x38 (56)\r\n"},
        DecodeCase{12, 0x232, 0x3B, false,
                   "TEST_MISC [RO]\r\n0x00232 := 0x3b\r\n   TEST_SYNCHRONOUS_CLOCK = 1\r\n"
                   "   TEST_COLOR_FORMAT = 1 (YCbCr 4:2:2)\r\n   TEST_DYNAMIC_RANGE = CEA\r\n"
                   "   TEST_YCbCr_COEFFICIENTS = ITU709\r\n   TEST_BIT_DEPTH = 1 (8 bits)\r\n"},
        DecodeCase{12, 0x233, 0x07, false,
                   "TEST_MISC [RO]\r\n0x00233 := 0x07\r\n   TEST_REFRESH_DENOMINATOR = 1.001000\r\n"
                   "   TEST_INTERLACED = 1\r\nInvalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x233, 0x00, false,
                   "TEST_MISC [RO]\r\n0x00233 := 0x00\r\n   TEST_REFRESH_DENOMINATOR = 1.000000\r\n"
                   "   TEST_INTERLACED = 0\r\n"},
        DecodeCase{12, 0x234, 0x3C, false,
                   "TEST_REFRESH_RATE_NUMERATOR [RO] (Refresh rate requested by Sink)\r\n"
                   "0x00234 := 0x3c\r\n   TEST_REFRESH_NOMINATOR = 0x3c (60)\r\n"},
        DecodeCase{12, 0x245, 0xEE, false,
                   "TEST_CRC_B_Cb [RO] (16 bit CRC of B/Cb, High 8 bits)\r\n0x00245 := 0xee\r\n"
                   "   TEST_CRC_B_Cb bits 15:8 = 0xee (238)\r\n"},
        DecodeCase{12, 0x246, 0x2F, false,
                   "TEST_SINK_MISC [RO]\r\n0x00246 := 0x2f\r\n   TEST_CRC_COUNT = 15\r\n"
                   "   TEST_CRC_SUPPORTED = 1\r\n"},
        DecodeCase{12, 0x248, 0x05, false,
                   "PHY_TEST_PATTERN [RO] (DPCD 1.1)\r\n0x00248 := 0x05\r\n"
                   "   PHY_TEST_PATTERN = 5 (HBR2 Compliance EYE patter)\r\n"},
        DecodeCase{12, 0x249, 0x1A, false,
                   "TEST_FAUX [1.2]\r\n0x00249 := 0x1a\r\n"
                   "   FAUX_FORWARD_CHANNEL_TEST_PATTERN_SEL = 2 (RESERVED)\r\n"
                   "   FAUX_BACK_CHANNEL_ERROR_COUNT_REQUEST = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x24B, 0xFF, false,
                   "HRB2_COMPLIANCE_SCRAMBLER_RESET [15:8] [1.2]\r\n0x0024b := 0xff\r\n"
                   "   HBR2_COMPLIANCE_SCRAMBLER_RESET (bits 15:8) = 0x7f (127)\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        // The custom pattern shows its hex digits without "0x".
        DecodeCase{12, 0x250, 0xA5, false,
                   "TEST_80BIT_CUSTOM_PATTERN [7:0] [RO] [1.2]\r\n0x00250 := 0xa5\r\n"
                   "   TEST_80BIT_CUSTOM_PATTER [7:0] = a5 (165)\r\n"},
        DecodeCase{12, 0x259, 0x01, false,
                   "TEST_80BIT_CUSTOM_PATTERN [79:72] [RO] [1.2]\r\n0x00259 := 0x01\r\n"
                   "   TEST_80BIT_CUSTOM_PATTER [79:72] = 01 (1)\r\n"},
        DecodeCase{12, 0x260, 0x0C, false,
                   "TEST_RESPONSE\r\n0x00260 := 0x0c\r\n   TEST_ACK = 0\r\n   TEST_NACK = 0\r\n"
                   "   TEST_EDID_CHECKSUM_WRITE = 1\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x262, 0x04, false,
                   "TEST_FAUX_BACK_CHANNEL_TEST_PATTERN [1.2]\r\n0x00262 := 0x04\r\n"
                   "   FAUX_BACK_CHANNEL_TEST_PATTERN_SEL = 4 (PRBS7)\r\n"},
        DecodeCase{12, 0x270, 0xB1, false,
                   "TEST_SINK\r\n0x00270 := 0xb1\r\n   TEST_SINK_START = 1\r\n"
                   "   PHY_SINK_TEST_LANE_SEL = Lane 3\r\n   PHY_SINK_TEST_LANE_EN = 1\r\n"},
        // Audio test registers.
        DecodeCase{12, 0x271, 0x26, false,
                   "TEST_AUDIO_MODE [RO]\r\n0x00271 := 0x26\r\n   TEST_AUDIO_SAMPLING_RATE = 192 kHz\r\n"
                   "   TEST_AUDIO_CHANNEL_COUNT = 3 Channel\r\n"},
        DecodeCase{12, 0x272, 0x01, false,
                   "TEST_AUDIO_PATTERN_TYPE [RO]\r\n0x00272 := 0x01\r\n"
                   "   TEST_AUDIO_PATTERN_TYPE = Sawtooth Pattern\r\n"},
        DecodeCase{12, 0x272, 0x02, false,
                   "TEST_AUDIO_PATTERN_TYPE [RO]\r\n0x00272 := 0x02\r\n"
                   "   TEST_AUDIO_PATTERN_TYPE = RESERVED\r\n"},
        DecodeCase{12, 0x273, 0x01, false,
                   "TEST_AUDIO_PERIOD_CH_1 [RO]\r\n0x00273 := 0x01\r\n"
                   "   TEST_AUDIO_PERIOD_CH1 = 3 Samples\r\n"},
        DecodeCase{12, 0x27A, 0x1A, false,
                   "TEST_AUDIO_PERIOD_CH_8 [RO]\r\n0x0027a := 0x1a\r\n"
                   "   TEST_AUDIO_PERIOD_CH8 = 1536 Samples\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x280, 0x00, false,
                   "FAUX_FORWARD_CHANNEL_STATUS [RO] [1.2]\r\n0x00280 := 0x00\r\n   <Cannot decode>\r\n"},
        DecodeCase{12, 0x2C0, 0x03, false,
                   "PAYLOAD_TABLE_UPDATE_STATUS [1.2]\r\n0x002c0 := 0x03\r\n"
                   "   VC Payload Table Updated = 1\r\n   ACT Handled = 1\r\n"},
        // VC payload slots, first and last.
        DecodeCase{12, 0x2C1, 0x10, false,
                   "VC_PAYLOAD_ID_SLOT_1 [RO] [1.2]\r\n0x002c1 := 0x10\r\n"
                   "   VC_PAYLOAD_ID_SLOT 1 = 0x10 (16)\r\n"},
        DecodeCase{12, 0x2FF, 0xFF, false,
                   "VC_PAYLOAD_ID_SLOT_63 [RO] [1.2]\r\n0x002ff := 0xff\r\n"
                   "   VC_PAYLOAD_ID_SLOT 63 = 0xff (255)\r\n"},
        // Vendor blocks: "Hed" only at 0x302, the character only past 26,
        // and an ID byte from 0x80 up as the raw Windows-1252 byte.
        DecodeCase{12, 0x300, 0x00, false,
                   "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 1 and 2)\r\n"
                   "0x00300 := 0x00\r\n   SOURCE_IEEE_OUI Hex digits 1 and 2 = 0x00 (0)\r\n"},
        DecodeCase{12, 0x302, 0x1B, false,
                   "SOURCE_IEEE_OUI (Source vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n"
                   "0x00302 := 0x1b\r\n   SOURCE_IEEE_OUI Hed digits 5 and 6 = 0x1b (27)\r\n"},
        DecodeCase{12, 0x402, 0x1B, false,
                   "SINK_IEEE_OUI [RO] (Sink vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n"
                   "0x00402 := 0x1b\r\n   SINK_IEEE_OUI Hex digits 5 and 6 = 0x1b (27)\r\n"},
        DecodeCase{12, 0x502, 0xAC, false,
                   "BRANCH_IEEE_OUI [RO] (Branch vendor 24 bit IEEE OUI, Digits 5 and 6)\r\n"
                   "0x00502 := 0xac\r\n   BRANCH_IEEE_OUI Hex digits 5 and 6 = 0xac (172)\r\n"},
        DecodeCase{12, 0x303, 0x1A, false,
                   "SOURCE_DEVICE_ID_STRING, Byte 0 [1.2]\r\n0x00303 := 0x1a\r\n"
                   "   Source Device Identification String (byte 0) = 0x1a\r\n"},
        DecodeCase{12, 0x308, 0x1B, false,
                   "SOURCE_DEVICE_ID_STRING, Byte 5 [1.2]\r\n0x00308 := 0x1b\r\n"
                   "   Source Device Identification String (byte 5) = 0x1b ('\x1b')\r\n"},
        DecodeCase{12, 0x403, 0x41, false,
                   "SINK_DEVICE_ID_STRING, Byte 0 [1.2]\r\n0x00403 := 0x41\r\n"
                   "   Sink Device Identification String (byte 0) = 0x41 ('A')\r\n"},
        DecodeCase{12, 0x505, 0xE9, false,
                   "BRANCH_DEVICE_ID_STRING, Byte 2 [1.2]\r\n0x00505 := 0xe9\r\n"
                   "   Branch Device Identification String (byte 2) = 0xe9 ('\xe9')\r\n"},
        DecodeCase{12, 0x309, 0x21, false,
                   "SOURCE_HARDWARE_REVISION [1.2]\r\n0x00309 := 0x21\r\n   Source HW Revision = 2.1\r\n"},
        DecodeCase{12, 0x40A, 0x0C, false,
                   "SINK_FIRMWARE_MAJOR_VERSION [1.2]\r\n0x0040a := 0x0c\r\n"
                   "   Sink SW Major version = 12\r\n"},
        DecodeCase{12, 0x30B, 0x07, false,
                   "SOURCE_FIRMWARE_MINOR_VERSION [1.2]\r\n0x0030b := 0x07\r\n"
                   "   Source SW Minor version = 7\r\n"},
        DecodeCase{12, 0x50B, 0xFF, false,
                   "BRANCH_FIRMWARE_MINOR_VERSION [1.2]\r\n0x0050b := 0xff\r\n"
                   "   Branch SW Minor version = 255\r\n"},
        DecodeCase{12, 0x600, 0x05, false,
                   "SET_POWER [1.2]\r\n0x00600 := 0x05\r\n   SET_POWER_STATE = 5 (D3, AUX powered)\r\n"},
        DecodeCase{12, 0x600, 0x09, false,
                   "SET_POWER [1.2]\r\n0x00600 := 0x09\r\n   SET_POWER_STATE = 1 (D0, Normal Op)\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        // Sideband message boxes: first and last offset of each, and past
        // the last box.
        DecodeCase{12, 0x1000, 0x01, false,
                   "DOWN_REQ_0 [1.2]\r\n0x01000 := 0x01\r\n   DOWN_REQ (Offset 0) = 0x01 (1)\r\n"},
        DecodeCase{12, 0x11FF, 0x02, false,
                   "DOWN_REQ_511 [1.2]\r\n0x011ff := 0x02\r\n   DOWN_REQ (Offset 511) = 0x02 (2)\r\n"},
        DecodeCase{12, 0x1200, 0x03, false,
                   "UP_REP_0 [1.2]\r\n0x01200 := 0x03\r\n   UP_REP (Offset 0) = 0x03 (3)\r\n"},
        DecodeCase{12, 0x13FF, 0x04, false,
                   "UP_REP_511 [1.2]\r\n0x013ff := 0x04\r\n   UP_REP (Offset 511) = 0x04 (4)\r\n"},
        DecodeCase{12, 0x1400, 0x05, false,
                   "DOWN_REP_0 [RO] [1.2]\r\n0x01400 := 0x05\r\n   DOWN_REP (Offset 0) = 0x05 (5)\r\n"},
        DecodeCase{12, 0x15FF, 0x06, false,
                   "DOWN_REP_511 [RO] [1.2]\r\n0x015ff := 0x06\r\n   DOWN_REP (Offset 511) = 0x06 (6)\r\n"},
        DecodeCase{12, 0x1600, 0x07, false,
                   "UP_REQ_0 [RO] [1.2]\r\n0x01600 := 0x07\r\n   UP_REQ (Offset 0) = 0x07 (7)\r\n"},
        DecodeCase{12, 0x17FF, 0x80, false,
                   "UP_REQ_511 [RO] [1.2]\r\n0x017ff := 0x80\r\n   UP_REQ (Offset 511) = 0x80 (128)\r\n"},
        DecodeCase{12, 0x1800, 0x00, false,
                   "Unhandled NATIVE address\r\n01800 := 0x00\r\n   <Cannot decode>\r\n"},
        DecodeCase{12, 0x2000, 0x00, false,
                   "RESERVED for USB-over-AUX (reads zero)\r\n0x02000 := 0x00\r\n   <Cannot decode>\r\n"},
        DecodeCase{12, 0x2004, 0x03, false,
                   "DEVICE_SERVICE_IRQ_VECTOR_ESI1 [1.2]\r\n0x02004 := 0x03\r\n"
                   "   RX_GTC_MSTR_REQ_STATUS_CHANGED = 1\r\n   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x2005, 0x02, false,
                   "LINK_SERVICE_IRQ_VECTOR_ESI0 [CLR] [1.2]\r\n0x02005 := 0x02\r\n"
                   "   RX_CAP_CHANGED = 0\r\n   LINK_STATUS_CHANGED = 1\r\n"}));

// The decimal point stays a point under a user locale with a comma.
TEST(Dpcd12Fields, NumbersUseThePointUnderAGermanLocale)
{
    // Calling setlocale with a null name only queries the current LC_NUMERIC setting and changes
    // nothing, so this records the locale to put back at the end. The name is copied into a
    // std::string at once because the C library may overwrite the buffer behind the returned
    // pointer on the next setlocale call. The very next call does exactly that, so keeping the raw
    // pointer would make the later restore name the German locale instead of the one in force
    // before the test.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null when the named locale is not installed, and in that case nothing has
    // been changed yet. The test is then skipped rather than failed, since without a comma locale
    // it could not tell a locale-proof decoder from one that simply never met a comma. Only
    // LC_NUMERIC is switched, because that category controls the decimal separator used by the C
    // formatting functions. German is used because its decimal separator is a comma, unlike the
    // point that the expected decoder text uses.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Sixteen bytes hold the expected "0,5" and its terminator several times over, so the
    // formatted text can never be cut short by snprintf here. The buffer is filled before the
    // locale is restored and checked only afterwards, which is why it is a plain array kept to the
    // end of the test rather than a value formatted inside the assertion.
    char plain[16];
    std::snprintf(plain, sizeof plain, "%.1f", 0.5);
    // The decoder is constructed after the locale switch, so both its construction and every
    // DecodeByte call below run while the comma locale is active. It starts in ModeDpcd12, the
    // same mode as every DecodeCase in the suites above, whose first field is 12. A single object
    // serves all three decodes; only its DecoderMode member is changed between them.
    DPCD_Registers decoder(DPCD_Registers::ModeDpcd12);
    // Decodes address 0x003 with only bit 0 set and the write flag false, so no read-only error is
    // appended. The suite cases for 0x003 show how that bit drives the text: 0x00 prints "0.0%"
    // and 0x41 prints "0.5%". So 0x01 should print the percentage 0.5 with a decimal separator,
    // which is the one spot where a locale-sensitive formatter would print "0,5%" instead.
    const std::string spread = decoder.DecodeByte(0x003, 0x01, false);
    // Decodes 0x233 with only bit 0 set. The suite shows 0x00 giving a refresh denominator of
    // 1.000000 and 0x07 giving 1.001000, so this value exercises the six-fractional-digit number
    // that a comma locale would turn into "1,001000". Because 0x01 sets no other bit, the expected
    // text has TEST_INTERLACED = 0 and no reserved-bit note, unlike the 0x07 case in the suite.
    const std::string denominator = decoder.DecodeByte(0x233, 0x01, false);
    // DecoderMode is a public member that can be changed on a live decoder, and the next call
    // decodes under DPCD 1.1 rules with no new object. This reuses the locale already set, so the
    // same comma locale covers the 1.1 path for 0x003. The 1.1 decoder formats the downspread
    // value on its own path, so locale handling must be checked there too, not only in the 1.2
    // mode the suites cover.
    decoder.DecoderMode = DPCD_Registers::ModeDpcd11;
    const std::string spread11 = decoder.DecodeByte(0x003, 0x01, false);
    // Puts the saved locale back before any expectation runs, because LC_NUMERIC is process-wide
    // and later tests in the same binary would otherwise format numbers with a comma. All four
    // results are captured first and checked only afterwards. Because of that order, no failing
    // check, and no assertion macro that returns early, can skip this restore and leave the
    // process in the German locale.
    std::setlocale(LC_NUMERIC, previous.c_str());

    // EXPECT_STREQ compares the buffer's characters, not its pointer, against "0,5". A pass shows
    // the C library really honoured the German locale while the decoder ran. If this fails, the
    // platform's de_DE locale does not use a comma, and passes of the other checks say nothing
    // about locale independence. It is an EXPECT rather than a skip, so such a platform shows up
    // as a failure rather than a silent pass.
    EXPECT_STREQ(plain, "0,5"); // the locale really was in force
    // The whole DPCD 1.2 text for 0x003 = 0x01 must keep "0.5%" with a point. It must also drop
    // the note that MAX_DOWNSPREAD must be 0.5% for 1.1 sinks. The suite cases 0x00 and 0x80 show
    // that note only with 0.0%. NO_AUX_HANDSHAKE_LINK_TRAINING reads 0 here, since the 0x41 case
    // shows that flag comes from bit 6, which 0x01 leaves clear.
    EXPECT_EQ(spread, "MAX_DOWNSPREAD [RO]\r\n0x00003 := 0x01\r\n   MAX_DOWNSPREAD = 0.5%\r\n"
                      "   NO_AUX_HANDSHAKE_LINK_TRAINING = 0\r\n");
    // Compares the DPCD 1.1 result with the 1.2 one, not with a literal, so both modes must
    // produce the same text for this byte, point included. If the 1.1 path formatted the
    // percentage through the locale, or added or dropped a line for this register, the strings
    // would differ and this check would fail.
    EXPECT_EQ(spread11, spread);
    // The denominator must read 1.001000 with a point and all six fractional digits, matching the
    // 0x07 suite case for this line. TEST_INTERLACED stays 0 because only bit 0 is set. No
    // reserved-bit note follows the last field line, unlike the 0x07 case, where the extra set
    // bits add an unindented "Invalid - Reserved bits should be zero" line.
    EXPECT_EQ(denominator, "TEST_MISC [RO]\r\n0x00233 := 0x01\r\n"
                           "   TEST_REFRESH_DENOMINATOR = 1.001000\r\n   TEST_INTERLACED = 0\r\n");
}

} // namespace
