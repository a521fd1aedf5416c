// Field-line building blocks and the rows that read the same in both maps,
// written once so the two maps cannot drift apart where they agree.
#include "dpcd/dpcd_fields.h"

#include "dpcd/dpcd_value_names.h"
#include "platform/c_format.h"

namespace DpcdFields {

using DpcdValueNames::Label;

// Appends the field in hex and decimal to the name; e.g. field 60 gives "<name> = 0x3c (60)", and
// %.2x pads small values, so 5 prints "0x05 (5)".
std::string ByteForm(const char *name, int field)
{
    std::string text = name;
    text += kv::formatC(" = 0x%.2x (%d)", field, field);
    return text;
}

void AppendReservedNote(std::string &text, uint8_t v, uint8_t mask, NoteIndent indent)
{
    // The note starts with CR LF, so it always begins a new line. Indented adds three spaces to
    // line up with the field lines. E.g. v 0x41 with mask 0xC0 leaves 0x40 set and appends the
    // note.
    if (v & mask)
        text += indent == NoteIndent::Indented ? "\r\n   Invalid - Reserved bits should be zero"
                                               : "\r\nInvalid - Reserved bits should be zero";
}

std::string WithReservedNote(std::string text, uint8_t v, uint8_t mask, NoteIndent indent)
{
    // The text is taken by value so a freshly formatted string can be passed in and returned with
    // the note in one expression.
    AppendReservedNote(text, v, mask, indent);
    return text;
}

void AppendLaneNote(std::string &text, int laneCount)
{
    // Only 1, 2 and 4 pass. Every other count a four-bit field can hold (0, 3 and 5-15) appends
    // the note.
    if (laneCount != 1 && laneCount != 2 && laneCount != 4)
        text += "\r\n   RESERVED LANE COUNT USED";
}

std::string LinkRateLine(const char *name, uint8_t v, bool knowsHbr2)
{
    const char *rate = "Invalid";
    // The whole byte is compared exactly: 6, 10 and 20 are the only accepted codes, and 20 counts
    // only when knowsHbr2 is set, so any other byte, including 20 without HBR2, stays "Invalid".
    if (v == 6)
        rate = "1.62Gbps";
    else if (v == 10)
        rate = "2.7Gbps";
    else if (v == 20 && knowsHbr2)
        rate = "5.4Gbps";
    return std::string(name) + " = " + rate;
}

std::string PortTypeAndHpd(int port, uint8_t v)
{
    static const char *const kTypes[] = {"DisplayPort", "Analog VGA", "DVI", "HDMI",
                                         "Others w/o EDID support"};
    // Bits 2:0 give 0-7, and only 0-4 have names; e.g. v 0x0B gives type 3, HDMI, and HPD 1 from
    // bit 3.
    const int type = Bits(v, 2, 0);
    std::string text = kv::formatC("   DWM_STRM_PORT%d_TYPE = ", port);
    // Types 5, 6 and 7 fall past the five names and print RESERVED.
    text += type < 5 ? kTypes[type] : "RESERVED";
    text += kv::formatC("\r\n   DWN_STRM_PORT%d_HPD = %d", port, Bit(v, 3));
    return text;
}

namespace {

// Byte-form registers that both maps explain alike, by address.
const char *SharedByteFormName(int32_t a)
{
    // Each table is indexed by the address minus the first address of its range, so the table
    // sizes must match the inclusive ranges tested below; e.g. 0x225 is index 3, "TEST_V_TOTAL
    // bits 7:0".
    static const char *const kTestTiming[] = {
        "   TEST_H_TOTAL bits 15:8",    "   TEST_H_TOTAL bits 7:0",
        "   TEST_V_TOTAL bits 15:8",    "   TEST_V_TOTAL bits 7:0",
        "   TEST_H_START bits 15:8",    "   TEST_H_START bits 7:0",
        "   TEST_V_START bits 15:8",    "   TEST_V_START bits 7:0"}; // 0x222-0x229
    static const char *const kTestSize[] = {
        "   TEST_VSYNC_WIDTH bits 7:0", "   TEST_H_WIDTH bits 15:8",
        "   TEST_H_WIDTH bits 7:0",     "   TEST_V_HEIGHT bits 15:8",
        "   TEST_V_HEIGHT bits 7:0"}; // 0x22D-0x231
    static const char *const kTestCrc[] = {
        "   TEST_CRC_R_Cr bits 7:0", "   TEST_CRC_R_Cr bits 15:8",
        "   TEST_CRC_G_Y bits 7:0",  "   TEST_CRC_G_Y bits 15:8",
        "   TEST_CRC_B_Cb bits 7:0", "   TEST_CRC_B_Cb bits 15:8"}; // 0x240-0x245
    static const char *const kSinkOui[] = {
        "   SINK_IEEE_OUI Hex digits 1 and 2", "   SINK_IEEE_OUI Hex digits 3 and 4",
        "   SINK_IEEE_OUI Hex digits 5 and 6"}; // 0x400-0x402
    static const char *const kBranchOui[] = {
        "   BRANCH_IEEE_OUI Hex digits 1 and 2", "   BRANCH_IEEE_OUI Hex digits 3 and 4",
        "   BRANCH_IEEE_OUI Hex digits 5 and 6"}; // 0x500-0x502

    // 0x22A, 0x22C, 0x232 and 0x233 are gaps between these ranges; they split or pack fields and
    // are decoded in the switch of SharedFieldText.
    if (InRange(a, 0x222, 0x229))
        return kTestTiming[a - 0x222];
    if (a == 0x22B)
        return "   TEST_HSYNC_WIDTH bits 7:0";
    if (InRange(a, 0x22D, 0x231))
        return kTestSize[a - 0x22D];
    if (a == 0x234)
        return "   TEST_REFRESH_NOMINATOR";
    if (InRange(a, 0x240, 0x245))
        return kTestCrc[a - 0x240];
    if (a == 0x261)
        return "   TEST_EDID_CHECKSUM";
    if (InRange(a, 0x400, 0x402))
        return kSinkOui[a - 0x400];
    if (InRange(a, 0x500, 0x502))
        return kBranchOui[a - 0x500];
    // nullptr tells SharedFieldText that the address has no byte-form name, so it goes on to its
    // other rules.
    return nullptr;
}

std::string AudioFieldText(int32_t offset, uint8_t v)
{
    using namespace DpcdValueNames;
    // Offset 0 packs the rate into the low nibble and the channel count into the high one; e.g. v
    // 0x12 gives index 2, "48 kHz", and index 1, "2 Channel".
    if (offset == 0)
        return kv::formatC("   TEST_AUDIO_SAMPLING_RATE = %s\r\n   TEST_AUDIO_CHANNEL_COUNT = %s",
                           Label(AudioSampleRateNames, Bits(v, 3, 0)),
                           Label(AudioChannelCountNames, Bits(v, 7, 4)));
    if (offset == 1) {
        // Only 0 and 1 are named here, and every other pattern byte prints RESERVED.
        const char *type = v == 0 ? "Operator defined" : v == 1 ? "Sawtooth Pattern" : "RESERVED";
        return std::string("   TEST_AUDIO_PATTERN_TYPE = ") + type;
    }
    // Offsets 2-9 are one period byte per channel, numbered offset - 1, so offset 2 is CH1 and
    // offset 9 is CH8; bits 7:4 are reserved.
    std::string text = kv::formatC("   TEST_AUDIO_PERIOD_CH%d = %s", offset - 1,
                                   Label(AudioPeriodNames, Bits(v, 3, 0)));
    AppendReservedNote(text, v, 0xF0);
    return text;
}

} // namespace

std::optional<std::string> SharedFieldText(int32_t a, uint8_t v, int32_t audioBase)
{
    using namespace DpcdValueNames;
    // The checks run in order: byte-form names, then the audio block, then the lane ranges, then
    // the switch, and the first match wins. With audioBase 0x271 the audio block covers
    // 0x271-0x27A.
    if (const char *name = SharedByteFormName(a))
        return ByteForm(name, v);
    if (InRange(a, audioBase, audioBase + 9))
        return AudioFieldText(a - audioBase, v);
    // There is one byte per lane from 0x103 to 0x106. E.g. v 0x1A gives swing level 2,
    // MAX_SWING_REACHED 0, pre-emphasis level 3 and MAX_PRE-EMPHASIS_REACHED 0, and bits 7:6 are
    // reserved.
    if (InRange(a, 0x103, 0x106)) {
        std::string text = kv::formatC(
            "   VOLTAGE_SWING_SET = level %d\r\n   MAX_SWING_REACHED = %d\r\n"
            "   PRE_EMPHASIS_SET = level %d\r\n   MAX_PRE-EMPHASIS_REACHED = %d",
            Bits(v, 1, 0), Bit(v, 2), Bits(v, 4, 3), Bit(v, 5));
        AppendReservedNote(text, v, 0xC0);
        return text;
    }
    if (InRange(a, 0x208, 0x20B))
        return "   Usage is Sink Device implementation specific";
    if (InRange(a, 0x210, 0x217)) {
        // Each lane has two bytes: the even address holds count bits 7:0, and the odd address
        // holds bits 14:8 plus the valid flag in bit 7. E.g. 0x213 is lane (3) / 2 = 1, odd, and v
        // 0x85 gives bits 14:8 = 0x05 with ERROR_COUNT_VALID 1.
        const int lane = (a - 0x210) / 2;
        if ((a & 1) == 0)
            return kv::formatC("   SYMBOL_ERROR_COUNT_LANE%d Bits 7:0 = 0x%.2x (%d)", lane, v, v);
        return kv::formatC(
            "   SYMBOL_ERROR_COUNT_LANE%d Bits 14:8 = 0x%.2x (%d)\r\n   ERROR_COUNT_VALID = %d",
            lane, Bits(v, 6, 0), Bits(v, 6, 0), Bit(v, 7));
    }

    std::string text;
    switch (a) {
    case 0x003:
        // Bit 0 selects 0% or 0.5% through 0.5 * bit, and "%%" prints a literal percent sign. Mask
        // 0xBE leaves bits 0 and 6 as the defined ones.
        text = kv::formatC("   MAX_DOWNSPREAD = %.1f%%\r\n   NO_AUX_HANDSHAKE_LINK_TRAINING = %d",
                           0.5 * Bit(v, 0), Bit(v, 6));
        // The register's own note comes before the reserved-bit note.
        if (Bit(v, 0) == 0)
            text += "\r\n   MAX_DOWNSPREAD must be '0.5%' for DP V1.1 Sinks";
        AppendReservedNote(text, v, 0xBE);
        return text;
    case 0x004:
        text = kv::formatC("   NORP = %d", Bit(v, 0));
        AppendReservedNote(text, v, 0xFE);
        return text;
    case 0x006:
        text = kv::formatC("   ANSI 8B/10B = %d", Bit(v, 0));
        AppendReservedNote(text, v, 0xFE);
        return text;
    case 0x007:
        text = kv::formatC(
            "   DWN_STRM_PORT_COUNT = %d\r\n   OUI Support = %d\r\n   MSA_TIMING_PAR_IGNORED = %d",
            Bits(v, 3, 0), Bit(v, 7), Bit(v, 6));
        AppendReservedNote(text, v, 0x30);
        return text;
    case 0x009:
    case 0x00B: {
        // v 0 gives 32 (0x0020) and v 255 gives 8192 (0x2000), so four hex digits always hold the
        // size.
        const int size = (v + 1) * 32;
        return kv::formatC("   Buffer Size = 0x%.4x (%d) bytes per lane", size, size);
    }
    case 0x050:
        return kv::formatC("   EDID Data 0x%.2x", v);
    case 0x060:
        return kv::formatC("   EDID Segment number 0x%.2x (%d)", v, v);
    case 0x101:
        text = kv::formatC("   LANE_COUNT_SET = %d\r\n   ENHANCED_FRAME_EN = %d", Bits(v, 3, 0),
                           Bit(v, 7));
        // The lane note comes before the reserved note. Mask 0x60 leaves bits 3:0 and bit 7
        // defined, while bit 4 is shown by neither.
        AppendLaneNote(text, Bits(v, 3, 0));
        AppendReservedNote(text, v, 0x60);
        return text;
    case 0x108:
        text = kv::formatC("   SET_ANSI_8B10B = %d", Bit(v, 0));
        AppendReservedNote(text, v, 0xFE);
        return text;
    case 0x202:
    case 0x203: {
        // 0x202 covers lanes 0-1 and 0x203 covers lanes 2-3. The low nibble is the first lane and
        // the high nibble the second, and bits 3 and 7 are reserved (mask 0x88).
        const int lane = a == 0x202 ? 0 : 2;
        text = kv::formatC("   LANE%d_CR_DONE = %d\r\n   LANE%d_CHANNEL_EQ_DONE = %d\r\n"
                           "   LANE%d_SYMBOL_LOCKED = %d\r\n   LANE%d_CR_DONE = %d\r\n"
                           "   LANE%d_CHANNEL_EQ_DONE = %d\r\n   LANE%d_SYMBOL_LOCKED = %d\r\n",
                           lane, Bit(v, 0), lane, Bit(v, 1), lane, Bit(v, 2), lane + 1, Bit(v, 4),
                           lane + 1, Bit(v, 5), lane + 1, Bit(v, 6));
        // The note is flush for 0x202 and indented for 0x203.
        AppendReservedNote(text, v, 0x88, a == 0x202 ? NoteIndent::Flush : NoteIndent::Indented);
        return text;
    }
    case 0x204:
        text = kv::formatC("   INTERLANE_ALIGN_DONE = %d\r\n   DOWNSTREAM_PORT_STATUS_CHANGED = %d\r\n"
                           "   LINK_STATUS_UPDATED = %d",
                           Bit(v, 0), Bit(v, 6), Bit(v, 7));
        AppendReservedNote(text, v, 0x3E);
        return text;
    case 0x205:
        text = kv::formatC("   RECEIVE_PORT_0_STATUS = %d\r\n   RECEIVE_PORT_1_STATUS = %d", Bit(v, 0),
                           Bit(v, 1));
        AppendReservedNote(text, v, 0xFC);
        return text;
    case 0x206:
    case 0x207: {
        const int lane = a == 0x206 ? 0 : 2;
        // The byte holds four two-bit levels, two per lane, and every bit is used, so there is no
        // reserved note.
        return kv::formatC("   VOLTAGE_SWING_LANE%d = level %d\r\n   PRE-EMPHASIS_LANE%d = level %d\r\n"
                           "   VOLTAGE_SWING_LANE%d = level %d\r\n   PRE-EMPHASIS_LANE%d = level %d\r\n",
                           lane, Bits(v, 1, 0), lane, Bits(v, 3, 2), lane + 1, Bits(v, 5, 4),
                           lane + 1, Bits(v, 7, 6));
    }
    case 0x220:
        text = kv::formatC("   TEST_LANE_COUNT = %d", Bits(v, 3, 0));
        AppendLaneNote(text, Bits(v, 3, 0));
        AppendReservedNote(text, v, 0xF0);
        return text;
    case 0x221:
        // Bits 1:0 index the four-entry list, so Label always finds a name here.
        text = kv::formatC("   TEST_PATTERN = %s", Label(TestPatternNames, Bits(v, 1, 0)));
        AppendReservedNote(text, v, 0xFC);
        return text;
    case 0x22A:
        // The polarity bit follows "0x" as a decimal digit: the fixed format of this line.
        return kv::formatC("   TEST_HSYNC_POLARITY = 0x%d\r\n   TEST_HSYNC_WIDTH Bits 14:8 = 0x%.2x (%d)",
                           Bit(v, 7), Bits(v, 6, 0), Bits(v, 6, 0));
    case 0x22C:
        return kv::formatC("   TEST_VSYNC_POLARITY = %d\r\n   TEST_VSYNC_WIDTH Bits 14:8 = 0x%.2x (%d)",
                           Bit(v, 7), Bits(v, 6, 0), Bits(v, 6, 0));
    case 0x232:
        // Each bit field indexes a list as wide as that field, so every Label call finds a name.
        return kv::formatC("   TEST_SYNCHRONOUS_CLOCK = %d\r\n   TEST_COLOR_FORMAT = %s\r\n"
                           "   TEST_DYNAMIC_RANGE = %s\r\n   TEST_YCbCr_COEFFICIENTS = %s\r\n"
                           "   TEST_BIT_DEPTH = %s",
                           Bit(v, 0), Label(ColorFormatNames, Bits(v, 2, 1)),
                           Label(DynamicRangeNames, Bit(v, 3)), Label(CoefficientNames, Bit(v, 4)),
                           Label(BitDepthNames, Bits(v, 7, 5)));
    case 0x233:
        // The denominator is 1 or 1.001 from bit 0, and %f prints six decimals, e.g. "1.001000".
        text = kv::formatC("   TEST_REFRESH_DENOMINATOR = %f\r\n   TEST_INTERLACED = %d",
                           1 + 0.001 * Bit(v, 0), Bit(v, 1));
        AppendReservedNote(text, v, 0xFC, NoteIndent::Flush);
        return text;
    case 0x246:
        text = kv::formatC("   TEST_CRC_COUNT = %d\r\n   TEST_CRC_SUPPORTED = %d", Bits(v, 3, 0),
                           Bit(v, 5));
        // Mask 0xD0 marks bits 7, 6 and 4. Bits 3:0 and bit 5 are the defined fields.
        AppendReservedNote(text, v, 0xD0);
        return text;
    case 0x260:
        text = kv::formatC("   TEST_ACK = %d\r\n   TEST_NACK = %d\r\n   TEST_EDID_CHECKSUM_WRITE = %d",
                           Bit(v, 0), Bit(v, 1), Bit(v, 2));
        AppendReservedNote(text, v, 0xF8);
        return text;
    default:
        // nullopt means the address is not a shared row, and the caller uses its own map's text
        // for it.
        return std::nullopt;
    }
}

} // namespace DpcdFields
