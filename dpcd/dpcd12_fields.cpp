// Field lines of the DPCD 1.2 map outside the HDCP block: the dispatch and
// the capability and link-configuration registers below 0x200.
#include "dpcd/dpcd_fields.h"
#include "dpcd/dpcd_registers.h"
#include "dpcd/dpcd_value_names.h"
#include "platform/c_format.h"

using namespace DpcdFields;
using DpcdValueNames::Label;

namespace {

// Gives the name line for registers shown only as a plain byte through ByteForm. It returns
// nullptr for every other address, so CapabilityFieldText12 goes on to its other rules.
const char *ByteFormName12(int32_t a)
{
    static const char *const kAvSync[] = {
        "   AUD_DEC_LAT bits 7:0",   "   AUD_DEC_LAT bits 15:8", "   AUD_PP_LAT bits 7:0",
        "   AUD_PP_LAT bits 15:8",   "   VID_INTER_LAT bits 7:0", "   VID_PROG_LAT bits 7:0",
        "   REP_LAT bits 7:0",       "   AUD_DEL_INS bits 7:0",  "   AUD_DEL_INS bits 15:8",
        "   AUD_DEL_INS bits 23:16"}; // 0x024-0x02D
    static const char *const kRxGtc[] = {
        "   RX_GTC_VALUE bits 7:0", "   RX_GTC_VALUE bits 15:8", "   RX_GTC_VALUE bits 23:16",
        "   RX_GTC_VALUE bits 31:24"}; // 0x054-0x057
    static const char *const kAudioDelay[] = {
        "   AUDIO_DELAY bits 7:0", "   AUDIO_DELAY bits 15:8",
        "   AUDIO_DELAY bits 23:16"}; // 0x112-0x114
    static const char *const kTxGtc[] = {
        "   TX_GTC_VALUE bits 7:0", "   TX_GTC_VALUE bits 15:8", "   TX_GTC_VALUE bits 23:16",
        "   TX_GTC_VALUE bits 31:24"}; // 0x154-0x157

    // Each range indexes its table from its first address: a=0x029 gives kAvSync[5], "VID_PROG_LAT
    // bits 7:0".
    if (InRange(a, 0x024, 0x02D))
        return kAvSync[a - 0x024];
    if (InRange(a, 0x054, 0x057))
        return kRxGtc[a - 0x054];
    if (InRange(a, 0x112, 0x114))
        return kAudioDelay[a - 0x112];
    // The symbol error count has only these two names, so it needs no table.
    if (a == 0x123)
        return "   Symbol error count Bits 7:0";
    if (a == 0x124)
        return "   Symbol error count Bits 15:8";
    if (InRange(a, 0x154, 0x157))
        return kTxGtc[a - 0x154];
    // nullptr tells CapabilityFieldText12 that this address has no byte-form name.
    return nullptr;
}

// Downstream-port capability: one byte per port, or four with the detailed
// capability area.
std::string DownstreamPort12(int32_t a, uint8_t v, bool detailed)
{
    // With the detailed area, each port spans four bytes. For example, a=0x08A gives offset 10,
    // which is port 2, byte 2; without the detailed area the same address is port 10.
    const int offset = a - 0x80;
    const int port = detailed ? offset / 4 : offset;
    const int byte = detailed ? offset % 4 : 0;
    // Bytes 1 to 3 of a detailed port show only the raw value, in hex and decimal.
    if (byte != 0)
        return kv::formatC("   DWM_STRM_PORT%d, Byte %d = 0x%.2x (%d)", port, byte, v, v);

    static const char *const kAttributes[] = {
        "RESERVED",           "720x480i @ 60 Hz",  "720x480i @ 50 Hz", "1920x1080i @ 60 Hz",
        "1920x1080i @ 50 Hz", "1280x720p @ 60 Hz", "1280x720p @ 50 Hz"};
    // Byte 0 is decoded like a one-byte port first, and then its high nibble names the attribute.
    std::string text = PortTypeAndHpd(port, v);
    text += kv::formatC("\r\n   NON_EDID_DWN_STRM_PORT%d_ATTRIBUTE = ", port);
    // The v > 0x6F test guards the seven-entry table: up to 0x6F the high nibble is 0-6, so v=0x35
    // gives "1920x1080i @ 60 Hz", and from 0x70 on the text is "RESERVED".
    text += v > 0x6F ? "RESERVED" : kAttributes[Bits(v, 7, 4)];
    return text;
}

// "<name> = " and the I2C speed named by the whole byte.
std::string I2cSpeedLine(uint8_t v)
{
    const char *speed;
    // The whole byte is matched, not a bit field. Only the listed single-bit values name a speed,
    // so v=3 reads "INVALID", and 64 or 128 read "RESERVED".
    switch (v) {
    case 0: speed = "No I2C / Speed control"; break;
    case 1: speed = "1 Kbps"; break;
    case 2: speed = "5 Kbps"; break;
    case 4: speed = "10 Kbps"; break;
    case 8: speed = "100 Kbps"; break;
    case 16: speed = "400 Kbps"; break;
    case 32: speed = "1 Mbps"; break;
    case 64:
    case 128: speed = "RESERVED"; break;
    default: speed = "INVALID"; break;
    }
    return std::string("   I2C Speed = ") + speed;
}

// Two factors share one byte: the audio factor comes from bits 3:0 and the video factor from bits
// 7:4.
std::string AvGranularity(uint8_t v)
{
    static const char *const kAudio[] = {"3 ms",   "2 ms (default)", "1 ms",  "500 us",
                                         "200 us", "100 us",         "10 us", "1 us"};
    static const char *const kVideo[] = {"3 ms",   "2 ms (default)", "1 ms",
                                         "500 us", "200 us",         "100 us"};
    std::string text = "   AG_FACTOR = ";
    // With bit 3 set the audio factor is reserved; otherwise bits 2:0 pick one of the eight
    // entries, so v=0x11 gives "2 ms (default)".
    text += Bit(v, 3) ? "RESERVED" : kAudio[Bits(v, 2, 0)];
    text += "\r\n   VG_FACTOR = ";
    // The video table has six entries, and v >= 0x60 keeps bits 7:4 within 0-5. So v=0x11 reads "2
    // ms (default)" for both factors.
    text += v >= 0x60 ? "RESERVED" : kVideo[Bits(v, 7, 4)];
    return text;
}

} // namespace

// Rules run in order: byte-form names, GUID, downstream ports, 0x10B-0x10E, then single registers.
// std::nullopt tells FieldText12 to try StatusFieldText12.
std::optional<std::string> DpcdFields::CapabilityFieldText12(int32_t a, uint8_t v, bool detailedCapInfo)
{
    using namespace DpcdValueNames;
    if (const char *name = ByteFormName12(a))
        return ByteForm(name, v);
    // The GUID byte index is a-0x30, so 0x030 is Byte 0 and 0x03F is Byte 15.
    if (InRange(a, 0x030, 0x03F))
        return kv::formatC("   GUID (Byte %d) = 0x%.2x (%d)", a - 0x30, v, v);
    if (InRange(a, 0x080, 0x08F))
        return DownstreamPort12(a, v, detailedCapInfo);
    // These four registers share one text, with the pattern taken from bits 2:0; the mask 0xF8
    // holds the other five bits.
    if (InRange(a, 0x10B, 0x10E))
        return WithReservedNote(kv::formatC("   LINK_QUAL_PATTERN_SET = %s",
                                    Label(LinkQualPatternNames12, Bits(v, 2, 0))),
                        v, 0xF8);

    std::string text;
    switch (a) {
    case 0x000:
        text = kv::formatC("   DPCD V%d.%d", Bits(v, 7, 4), Bits(v, 3, 0));
        // As in the 1.1 map, any other revision is still decoded here with a note: v=0x11 gives
        // "DPCD V1.1" followed by the note.
        if (v != 0x12)
            text += "\r\n   NOTE: DPCD rev 1.2 Decoder in use";
        return text;
    case 0x001:
        return LinkRateLine("   MAX_LINK_RATE", v, true);
    case 0x002:
        // Unlike the 1.1 map, this adds TPS3_SUPPORTED from bit 6, so the mask passed on is 0x20,
        // bit 5 alone.
        text = kv::formatC("   MAX_LANE_COUNT = %d\r\n   ENHANCED_FRAME_CAP = %d\r\n   TPS3_SUPPORTED = %d",
                           Bits(v, 3, 0), Bit(v, 7), Bit(v, 6));
        AppendLaneNote(text, Bits(v, 3, 0));
        return WithReservedNote(text, v, 0x20);
    case 0x005:
        return WithReservedNote(kv::formatC("   DWN_STRM_PORT_PRESENT = %d\r\n   DWN_STRM_PORT_TYPE = %s\r\n"
                                    "   Format Conversion = %d\r\n   DETAILED_CAP_INFO_AVAILABLE = %d",
                                    Bit(v, 0), Label(PortTypeNames, Bits(v, 2, 1)), Bit(v, 3),
                                    Bit(v, 4)),
                        v, 0xE0);
    case 0x008:
    case 0x00A:
        return WithReservedNote(kv::formatC("   LOCAL_EDID_PRESENT = %d\r\n   ASSOCIATED_TO_PRECEDING_PORT = %d",
                                    Bit(v, 1), Bit(v, 2)),
                        v, 0xF9);
    // Both addresses decode with the same speed names from the whole byte.
    case 0x00C:
    case 0x109:
        return I2cSpeedLine(v);
    case 0x00D:
        return WithReservedNote(kv::formatC("   ALTERNATE_SCRAMBLER_RESET_CAPABLE = %d\r\n"
                                    "   FRAMING_CHANGE_CAPABLE = %d",
                                    Bit(v, 0), Bit(v, 1)),
                        v, 0xFC);
    case 0x00E: {
        static const char *const kIntervals[] = {"100 us and 400 us", "4 ms all", "8 ms all",
                                                 "12 ms all", "16 ms all"};
        // This line has no indent.
        text = "Read interval during link training = ";
        // Values 0 to 4 index the five intervals; 5 and above read "RESERVED".
        text += v < 5 ? kIntervals[v] : "RESERVED";
        return text;
    }
    case 0x00F:
        return WithReservedNote(kv::formatC("   FORCE_LOAD_SENSE_CAP = %d\r\n   ALTERNATE_I2C_PATTERN_CAP = %d",
                                    Bit(v, 0), Bit(v, 1)),
                        v, 0xFC);
    case 0x020:
        return WithReservedNote(kv::formatC("   FAUX_CAP = %d", Bit(v, 0)), v, 0xFE);
    case 0x021:
        return WithReservedNote(kv::formatC("   MSTM_CAP = %d", Bit(v, 0)), v, 0xFE);
    case 0x022:
        // The whole byte is the count, so no reserved note is added.
        return kv::formatC("   Audio endpoints = %d", v);
    case 0x023:
        return AvGranularity(v);
    case 0x058:
        return WithReservedNote(kv::formatC("   RX_GTC_MSTR_REQ = %d\r\n   TX_GTC_VALUE_PHASE_SKEW_EN = %d",
                                    Bit(v, 0), Bit(v, 1)),
                        v, 0xFC);
    case 0x059:
        return WithReservedNote(kv::formatC("   RX_GTC_FREQ_LOCK_DONE = %d", Bit(v, 0)), v, 0xFE);
    case 0x100:
        return LinkRateLine("   LINK_BW_SET", v, true);
    case 0x102:
        // Bits 3:2 have no line in this map's TRAINING_PATTERN_SET text; link quality patterns are
        // decoded at 0x10B-0x10E instead.
        return WithReservedNote(kv::formatC("   TRAINING_PATTERN_SET = %s\r\n   RECOVERED_CLOCK_OUT_EN = %d\r\n"
                                    "   SCRAMBLING_DISABLE = %d\r\n   SYMBOL_ERROR_COUNT_SEL = %s",
                                    Label(TrainingPatternNames12, Bits(v, 1, 0)), Bit(v, 4),
                                    Bit(v, 5), Label(SymbolErrorSelNames, Bits(v, 7, 6))),
                        v, 0x0C);
    case 0x107:
        return WithReservedNote(kv::formatC("   SPREAD_AMP = %d\r\n   MSA_TIMING_PAR_IGNORE_EN = %d", Bit(v, 4),
                                    Bit(v, 7)),
                        v, 0x6F);
    case 0x10A:
        return WithReservedNote(kv::formatC("   ALTERNATE_SCAMBLER_RESET_ENABLE = %d\r\n"
                                    "   FRAMING_CHANGE_ENABLE = %d\r\n    PANEL_SELF_TEST_ENABLE = %d",
                                    Bit(v, 0), Bit(v, 1), Bit(v, 7)),
                        v, 0x7C);
    case 0x10F:
    case 0x110: {
        // 0x10F covers lanes 0 and 1, and 0x110 covers lanes 2 and 3. Each lane has a two-bit
        // setting and a one-bit flag: bits 1:0 and 2 for the first lane, bits 5:4 and 6 for the
        // second. The mask 0x88 holds bits 3 and 7, the only bits not shown.
        const int lane = a == 0x10F ? 0 : 2;
        return WithReservedNote(kv::formatC("   LANE%d_POST_CURSOR2_SET = %d\r\n   LANE%d_MAX_POST_CURSOR2_REACHED = %d\r\n"
                                    "   LANE%d_POST_CURSOR2_SET = %d\r\n   LANE%d_MAX_POST_CURSOR2_REACHED = %d",
                                    lane, Bits(v, 1, 0), lane, Bit(v, 2), lane + 1, Bits(v, 5, 4),
                                    lane + 1, Bit(v, 6)),
                        v, 0x88);
    }
    case 0x111:
        // Bits 0 to 2 each get a line, and the mask 0xF8 holds the five bits above them.
        return WithReservedNote(kv::formatC("   MST_EN = %d\r\n   UP_REQ_EN = %d\r\n   UPSTREAM_IS_SRC = %d",
                                    Bit(v, 0), Bit(v, 1), Bit(v, 2)),
                        v, 0xF8);
    case 0x118:
        return WithReservedNote(kv::formatC("   DP_PWR_NOT_NEEDED_BY_UPSTREAM_DEVICE = %d", Bit(v, 0)), v, 0xFE);
    case 0x120:
        return WithReservedNote(kv::formatC("   FAUX_EN = %d\r\n   FAUX_FORWARD_CHANNEL_TRAINING_PATTERN_EN = %d\r\n"
                                    "   FAUX_BACK_CHANNEL_TRAINING_PATTERN_EN = %d\r\n"
                                    "   FAUX_SCRAMBLER_DIS = %d\r\n"
                                    "   FAUX_FORWARD_CHANNEL_SQUELCH_TRAINING_EN = %d\r\n"
                                    "   FAUX_FORWARD_CHANNEL_SYMBOL_ERROR_COUNT_SEL = %s",
                                    Bit(v, 0), Bit(v, 1), Bit(v, 2), Bit(v, 3), Bit(v, 4),
                                    Label(FauxSymbolErrorSelNames, Bits(v, 7, 6))),
                        v, 0x20);
    case 0x121:
        // The third line shows bit 5, the max-pre-emphasis flag of the lane
        // training registers; the pre-emphasis level in bits 4:3 has no line.
        return WithReservedNote(kv::formatC("   FAUX_FORWARD_CHANNEL_VOLTAGE_SWING_SET = Level %d\r\n"
                                    "   FAUX_FORWARD_CHANNEL_AMX_SWING_REACHED = %d\r\n"
                                    " FAUX_FORWARD_CHANNEL_MAX_PRE-EMPHASIS_REACHED = %d",
                                    Bits(v, 1, 0), Bit(v, 2), Bit(v, 5)),
                        v, 0xC0);
    case 0x122:
        return WithReservedNote(kv::formatC("   FAUX_BACKCHANNEL_SYMBOL_LOCK_DONE = %d\r\n"
                                    "   FAUX_BACK_CHANNEL_VOLTAGE_SWING_AJD_REQ = Level %d\r\n"
                                    "   FAUX_BACK_CHANNEL_PRE-EMPHASIS_ADJ_REQ = Level %d",
                                    Bit(v, 0), Bits(v, 2, 1), Bits(v, 4, 3)),
                        v, 0xE0);
    case 0x125: {
        const char *time;
        // Only the values 0, 1, 2, 3 and 8 of bits 3:0 name a time, so v=0x08 reads "16 ms" and
        // v=0x04 reads "RESERVED".
        switch (Bits(v, 3, 0)) {
        case 0: time = "400 us"; break;
        case 1: time = "4 ms"; break;
        case 2: time = "8 ms"; break;
        case 3: time = "12 ms"; break;
        case 8: time = "16 ms"; break;
        default: time = "RESERVED"; break;
        }
        // The mask 0xF0 holds bits 7:4, which this line does not show.
        return WithReservedNote(std::string("   FAUX_BACK_CHANNEL_TRAINING_PATTERH_TIME = ") + time, v, 0xF0);
    }
    case 0x158:
        return WithReservedNote(kv::formatC("   RC_GTC_VALUE_PHASE_SKEW_EN = %d", Bit(v, 0)), v, 0xFE);
    case 0x159:
        return WithReservedNote(kv::formatC("   TX_GTC_FREQ_LOCK_DONE = %d", Bit(v, 0)), v, 0xFE);
    case 0x1A0:
        return WithReservedNote(kv::formatC("   FORCE_LOAD_SENSE = %d", Bit(v, 0)), v, 0xFE);
    case 0x1A1:
        // Bit 0 alone picks the name from HpdEventNames.
        return WithReservedNote(kv::formatC("   Plug/Unplug notify type = %s", Label(HpdEventNames, Bit(v, 0))),
                        v, 0xFE);
    // The payload ID is the low seven bits, shown in hex and in decimal, so it runs from 0 to 127.
    case 0x1C0:
        return WithReservedNote(kv::formatC("   VC Payload ID = 0x%.2x (%d)", Bits(v, 6, 0), Bits(v, 6, 0)), v,
                        0x80);
    case 0x1C1:
        // The start slot here and the slot count at 0x1C2 both use bits 5:0, so their values run
        // from 0 to 63.
        return WithReservedNote(kv::formatC("   Start time slot of VC Payload ID = 0x%.2x (%d)", Bits(v, 5, 0),
                                    Bits(v, 5, 0)),
                        v, 0xC0);
    case 0x1C2:
        return WithReservedNote(kv::formatC("   Time slot count of VC Payload ID = 0x%.2x (%d)", Bits(v, 5, 0),
                                    Bits(v, 5, 0)),
                        v, 0xC0);
    default:
        // std::nullopt lets FieldText12 try the status rows next.
        return std::nullopt;
    }
}

// The order is VC payload slots and sideband boxes first, then shared rows, capability rows and
// status rows. An address that none of them knows reads "<Cannot decode>".
std::string DPCD_Registers::FieldText12(int32_t a, uint8_t v) const
{
    // The slot number is a-0x2C0, so 0x2C1 is slot 1 and 0x2FF is slot 63.
    if (InRange(a, 0x2C1, 0x2FF))
        return kv::formatC("   VC_PAYLOAD_ID_SLOT %d = 0x%.2x (%d)", a - 0x2C0, v, v);
    if (InRange(a, 0x1000, 0x17FF)) {
        static const char *const kBoxes[] = {"DOWN_REQ", "UP_REP", "DOWN_REP", "UP_REQ"};
        const int offset = a - 0x1000;
        // There are four boxes of 0x200 bytes each, and offset/0x200 runs 0-3 because the largest
        // offset is 0x7FF. For example, a=0x1405 gives offset 0x405, which is box 2, "DOWN_REP",
        // offset 5.
        return kv::formatC("   %s (Offset %d) = 0x%.2x (%d)", kBoxes[offset / 0x200], offset % 0x200,
                           v, v);
    }
    // The shared rows here take 0x271, where the 1.1 map passes 0x290.
    if (auto text = SharedFieldText(a, v, 0x271))
        return *text;
    // DetailedCapInfo decides whether 0x080-0x08F read as one byte or four bytes per port.
    if (auto text = CapabilityFieldText12(a, v, DetailedCapInfo))
        return *text;
    if (auto text = StatusFieldText12(a, v))
        return *text;
    return "   <Cannot decode>";
}
