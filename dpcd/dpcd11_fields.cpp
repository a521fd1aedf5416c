// Field lines of the DPCD 1.1 map outside the HDCP block. Rows that read
// the same as in the 1.2 map come from the shared rows; the rest are the
// 1.1 map's own, where a single letter or mask may differ.
#include "dpcd/dpcd_fields.h"
#include "dpcd/dpcd_registers.h"
#include "dpcd/dpcd_value_names.h"
#include "platform/c_format.h"

using namespace DpcdFields;
using DpcdValueNames::Label;

namespace {

// Gives text for the registers this map decodes on its own. It returns std::nullopt for any other
// address, so FieldText11 falls through to "<Cannot decode>".
std::optional<std::string> OwnFieldText11(int32_t a, uint8_t v)
{
    using namespace DpcdValueNames;
    static const char *const kSourceOui[] = {
        "   SOURCE_IEEE_OUI Hex digits 1 and 2", "   SOURCE_IEEE_OUI Hex digits 3 and 4",
        "   SOURCE_IEEE_OUI Hex digits 5 and 6"};
    // The index is a-0x300, and the range keeps it within the three names: a=0x301 gives index 1,
    // "Hex digits 3 and 4".
    if (InRange(a, 0x300, 0x302))
        return ByteForm(kSourceOui[a - 0x300], v);
    // The port number is a-0x80, so 0x083 is port 3. This map decodes one byte per port and has no
    // detailed-capability form.
    if (InRange(a, 0x080, 0x08F))
        return PortTypeAndHpd(a - 0x80, v);

    std::string text;
    switch (a) {
    case 0x000:
        // The high nibble is the major revision and the low nibble the minor, so v=0x11 reads
        // "DPCD V1.1".
        text = kv::formatC("   DPCD V%d.%d", Bits(v, 7, 4), Bits(v, 3, 0));
        // Any other revision is still decoded with this map and gets the note: v=0x12 reads "DPCD
        // V1.2" followed by the note line.
        if (v != 0x11)
            text += "\r\n   Note: DPCD rev 1.1 decoder in use";
        return text;
    case 0x001:
        // This map passes false to LinkRateLine here and for LINK_BW_SET and TEST_LINK_RATE, where
        // the 1.2 map passes true.
        return LinkRateLine("   MAX_LINK_RATE", v, false);
    case 0x002:
        text = kv::formatC("   MAX_LANE_COUNT = %d\r\n   ENHANCED_FRAME_CAP = %d", Bits(v, 3, 0),
                           Bit(v, 7));
        AppendLaneNote(text, Bits(v, 3, 0));
        return WithReservedNote(text, v, 0x60);
    case 0x005:
        return WithReservedNote(kv::formatC("   DWN_STRM_PORT_PRESENT = %d\r\n   DWN_STRM_PORT_TYPE = %s\r\n"
                                            "   Format Conversion = %d",
                                            Bit(v, 0), Label(PortTypeNames, Bits(v, 2, 1)), Bit(v, 3)),
                                v, 0xF0);
    case 0x008:
    case 0x00A:
        return WithReservedNote(kv::formatC("   LOCAL_EDID_PRESENT = %d\r\n   ASSOCIATED_TO_PRECEDING_PRT = %d",
                                            Bit(v, 1), Bit(v, 2)),
                                v, 0xF9);
    case 0x100:
        return LinkRateLine("   LINK_BW_SET", v, false);
    case 0x102:
        // There is no reserved note, because bits 1:0, 3:2, 4, 5 and 7:6 together cover the whole
        // byte.
        return kv::formatC("   TRAINING_PATTERN_SET = %s\r\n   LINK_QUAL_PATTERN_SET = %s\r\n"
                           "   RECOVERED_CLOCK_OUT_EN = %d\r\n   SCRAMBLING_DISABLE = %d\r\n"
                           "   SYMBOL_ERROR_COUNT_SEL = %s",
                           Label(TrainingPatternNames11, Bits(v, 1, 0)),
                           Label(LinkQualPatternNames11, Bits(v, 3, 2)), Bit(v, 4), Bit(v, 5),
                           Label(SymbolErrorSelNames, Bits(v, 7, 6)));
    case 0x107:
        return WithReservedNote(kv::formatC("   SPREAD_AMP = %d", Bit(v, 4)), v, 0xEF);
    // SINK_COUNT takes bits 5:0 and CP_READY bit 6, so the mask 0x80 holds bit 7 alone, the one
    // bit not shown.
    case 0x200:
        return WithReservedNote(kv::formatC("   SINK_COUNT = %d\r\n   CP_READY = %d", Bits(v, 5, 0), Bit(v, 6)),
                                v, 0x80);
    // The mask 0xB8 holds bits 7, 5, 4 and 3, exactly the bits that none of the four lines show.
    case 0x201:
        return WithReservedNote(kv::formatC("   REMOTE_CONTROL_COMMAND_PENDING = %d\r\n"
                                            "   AUTOMATED_TEST_REQUEST = %d\r\n   CP_IRQ = %d\r\n"
                                            "   SINK_SPECIFIC_IRQ = %d",
                                            Bit(v, 0), Bit(v, 1), Bit(v, 2), Bit(v, 6)),
                                v, 0xB8);
    case 0x218:
        return WithReservedNote(kv::formatC("   TEST_LINK_TRAINING = %d\r\n   TEST_VIDEO_PATTERN = %d\r\n"
                                            "   TEST_EDID_READ = %d\r\n   PHY_TEST_PATTERN = %d\r\n",
                                            Bit(v, 0), Bit(v, 1), Bit(v, 2), Bit(v, 3)),
                                v, 0xF0);
    case 0x219:
        return LinkRateLine("   TEST_LINK_RATE", v, false);
    case 0x248:
        return WithReservedNote(
            kv::formatC("   PHY_TEST_PATTERN = %s", Label(PhyTestPatternNames11, Bits(v, 1, 0))), v, 0xFC);
    case 0x270:
        return WithReservedNote(kv::formatC("   TEST_SINK_START = %d", Bit(v, 0)), v, 0xFE);
    case 0x600:
        return WithReservedNote(
            kv::formatC("   SET_POWER_STATE = %s", Label(SetPowerNames11, Bits(v, 1, 0))), v, 0xFC);
    // An address this map does not decode on its own gives std::nullopt.
    default:
        return std::nullopt;
    }
}

} // namespace

// Shared rows are tried first and this map's own second, so an address known to both takes the
// shared text.
std::string DPCD_Registers::FieldText11(int32_t a, uint8_t v) const
{
    // The audio test registers sit at their older place in this map.
    if (auto text = SharedFieldText(a, v, 0x290))
        return *text;
    if (auto text = OwnFieldText11(a, v))
        return *text;
    return "   <Cannot decode>";
}
