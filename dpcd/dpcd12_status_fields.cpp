// Field lines of the DPCD 1.2 map from 0x200 on that differ from the 1.1
// map: sink status, test requests, vendor blocks, power and the ESI copies.
#include "dpcd/dpcd_fields.h"
#include "dpcd/dpcd_value_names.h"
#include "platform/c_format.h"

using namespace DpcdFields;
using DpcdValueNames::Label;

namespace {

// One 12-byte vendor block: OUI rows at offsets 0-2, a six-byte identification string at 3-8, then
// hardware revision, major version and minor version at offsets 9, 10 and 11.
struct VendorBlock {
    int32_t base;
    const char *oui[3]; // nullptr where the rows shared with the 1.1 map answer
    const char *name;   // "Source", "Sink", "Branch"
};

// VendorText walks these in order; the bases are 0x100 apart, so at most one block's 12-address
// window can hold a given address.
constexpr VendorBlock kVendors[] = {
    {0x300,
     {"   SOURCE_IEEE_OUI Hex digits 1 and 2", "   SOURCE_IEEE_OUI Hex digits 3 and 4",
      "   SOURCE_IEEE_OUI Hed digits 5 and 6"},
     "Source"},
    {0x400, {nullptr, nullptr, nullptr}, "Sink"},
    {0x500, {nullptr, nullptr, nullptr}, "Branch"},
};

// Returns the display line for an address inside a vendor block, or nullopt when the address lies
// outside every block or falls on an OUI row whose text is nullptr; StatusFieldText12 then also
// returns nullopt for 0x400-0x402 and 0x500-0x502, since its switch has no case for them.
std::optional<std::string> VendorText(int32_t a, uint8_t v)
{
    for (const VendorBlock &block : kVendors) {
        // The window runs from base through base + 0x0B inclusive, 12 addresses; 0x40C misses
        // every block and the loop ends with nullopt.
        if (!InRange(a, block.base, block.base + 0x0B))
            continue;
        // Example: a = 0x305 gives offset 5, which lands in the identification string as byte 5 -
        // 3 = 2.
        const int offset = a - block.base;
        if (offset < 3)
            return block.oui[offset] ? std::optional(ByteForm(block.oui[offset], v)) : std::nullopt;
        // Offsets 3-8 are string bytes 0-5, and a character column is added only for values above
        // 26.
        if (offset < 9) {
            // The byte goes in as it is (Windows-1252); the screen converts it.
            if (v > 26)
                return kv::formatC("   %s Device Identification String (byte %d) = 0x%.2x ('%c')",
                                   block.name, offset - 3, v, v);
            return kv::formatC("   %s Device Identification String (byte %d) = 0x%.2x", block.name,
                               offset - 3, v);
        }
        // The high nibble and low nibble print as major.minor, so v = 0x21 shows "2.1".
        if (offset == 9)
            return kv::formatC("   %s HW Revision = %d.%d", block.name, Bits(v, 7, 4), Bits(v, 3, 0));
        if (offset == 10)
            return kv::formatC("   %s SW Major version = %d", block.name, v);
        // Only offset 11 gets here, because the window check caps the offset at 0x0B.
        return kv::formatC("   %s SW Minor version = %d", block.name, v);
    }
    return std::nullopt;
}

// The seven interrupt lines of 0x201 and 0x2003; only the first name differs.
std::string IrqVector(const char *first, uint8_t v)
{
    // Bits 0-6 fill the seven lines in order, with the caller's name on bit 0; 0x80, the one bit
    // no line decodes, goes to WithReservedNote as the mask.
    return WithReservedNote(kv::formatC("   %s = %d\r\n   AUTOMATED_TEST_REQUEST = %d\r\n   CP_IRQ = %d\r\n"
                                "   MCCS_IRQ = %d\r\n   DOWN_REP_MSG_RDY = %d\r\n"
                                "   UP_REQ_MSG_RDY = %d\r\n   SINK_SPECIFIC_IRQ = %d",
                                first, Bit(v, 0), Bit(v, 1), Bit(v, 2), Bit(v, 3), Bit(v, 4),
                                Bit(v, 5), Bit(v, 6)),
                    v, 0x80);
}

} // namespace

// Range-mapped rows are tried first (ESI status copies, custom test pattern, vendor blocks), then
// single addresses; an address that none of them handles yields nullopt.
std::optional<std::string> DpcdFields::StatusFieldText12(int32_t a, uint8_t v)
{
    using namespace DpcdValueNames;
    // Shifts the address onto its 0x202-0x205 counterpart, e.g. 0x200E - 0x200C + 0x202 = 0x204,
    // and lets SharedFieldText format it.
    if (InRange(a, 0x200C, 0x200F)) // copies of 0x202-0x205
        return SharedFieldText(a - 0x200C + 0x202, v, 0x271);
    if (InRange(a, 0x250, 0x259)) {
        // Bare hex digits without "0x": the fixed format of these lines.
        const int k = a - 0x250;
        // k picks the bit span: 0x253 gives k = 3 and prints [31:24]; the value shows twice, as
        // two hex digits and in decimal.
        return kv::formatC("   TEST_80BIT_CUSTOM_PATTER [%d:%d] = %.2x (%d)", 8 * k + 7, 8 * k, v, v);
    }
    if (auto text = VendorText(a, v))
        return text;

    switch (a) {
    // Example: v = 0x85 has bits 5:0 = 5 and bit 7 set, so SINK_COUNT = 5 | 64 = 69 and CP_READY =
    // 0.
    case 0x200:
        // Bit 7 extends the count; bit 6 is CP_READY.
        return kv::formatC("   SINK_COUNT = %d\r\n   CP_READY = %d", Bits(v, 5, 0) | (Bit(v, 7) << 6),
                           Bit(v, 6));
    case 0x201:
        return IrqVector("REMOTE_CONTROL_COMMAND_PENDING", v);
    // Two bits per lane from the bottom up: v = 0xE4 gives levels 0, 1, 2 and 3 for lanes 0-3.
    case 0x20C:
        return kv::formatC("   POST_CURSOR2_LANE0 = Level %d\r\n   POST_CURSOR2_LANE1 = Level %d\r\n"
                           "   POST_CURSOR2_LANE2 = Level %d\r\n   POST_CURSOR2_LANE3 = Level %d",
                           Bits(v, 1, 0), Bits(v, 3, 2), Bits(v, 5, 4), Bits(v, 7, 6));
    case 0x20D:
        return ByteForm("   AUX lane symbol error count (bits 7:0)", v);
    // Bits 6:0 print twice, in hex and decimal, and bit 7 is the valid flag, so v = 0x85 gives
    // 0x05 (5) with valid = 1.
    case 0x20E:
        return kv::formatC("   AUX lane symbol error count (bits 14:8) = 0x%.2x (%d)\r\n"
                           "   AUX Lane symbol error count valid = %d",
                           Bits(v, 6, 0), Bits(v, 6, 0), Bit(v, 7));
    // Five flags sit in bits 0-4, and the mask 0xE0 is exactly bits 5-7, which no line decodes;
    // each mask below likewise covers the bits its case leaves out.
    case 0x218:
        return WithReservedNote(kv::formatC("   TEST_LINK_TRAINING = %d\r\n   TEST_VIDEO_PATTERN = %d\r\n"
                                    "   TEST_EDID_READ = %d\r\n   PHY_TEST_PATTERN = %d\r\n"
                                    "   FAUX_TEST_PATTERN = %d",
                                    Bit(v, 0), Bit(v, 1), Bit(v, 2), Bit(v, 3), Bit(v, 4)),
                        v, 0xE0);
    case 0x219:
        return LinkRateLine("   TEST_LINK_RATE", v, true);
    case 0x248:
        return WithReservedNote(kv::formatC("   PHY_TEST_PATTERN = %s", Label(PhyTestPatternNames12, Bits(v, 2, 0))),
                        v, 0xF8);
    case 0x249:
        return WithReservedNote(kv::formatC("   FAUX_FORWARD_CHANNEL_TEST_PATTERN_SEL = %s\r\n"
                                    "   FAUX_BACK_CHANNEL_ERROR_COUNT_REQUEST = %d",
                                    Label(FauxTestPatternNames, Bits(v, 2, 0)), Bit(v, 3)),
                        v, 0xF0);
    case 0x24A:
        return ByteForm("   HBR2_COMPLIANCE_SCRAMBLER_RESET (bits 7:0)", v);
    // Only bits 6:0 go into the value line; bit 7 is covered by the mask 0x80.
    case 0x24B:
        return WithReservedNote(ByteForm("   HBR2_COMPLIANCE_SCRAMBLER_RESET (bits 15:8)", Bits(v, 6, 0)), v, 0x80);
    case 0x262:
        return WithReservedNote(kv::formatC("   FAUX_BACK_CHANNEL_TEST_PATTERN_SEL = %s",
                                    Label(FauxTestPatternNames, Bits(v, 2, 0))),
                        v, 0xF8);
    // Bits 0, 4-5 and 7 are decoded, leaving bits 1-3 and 6, which together make up the mask 0x4E.
    case 0x270:
        return WithReservedNote(kv::formatC("   TEST_SINK_START = %d\r\n   PHY_SINK_TEST_LANE_SEL = Lane %d\r\n"
                                    "   PHY_SINK_TEST_LANE_EN = %d",
                                    Bit(v, 0), Bits(v, 5, 4), Bit(v, 7)),
                        v, 0x4E);
    case 0x2C0:
        return WithReservedNote(kv::formatC("   VC Payload Table Updated = %d\r\n   ACT Handled = %d", Bit(v, 0),
                                    Bit(v, 1)),
                        v, 0xFC);
    case 0x600:
        return WithReservedNote(kv::formatC("   SET_POWER_STATE = %s", Label(SetPowerNames12, Bits(v, 2, 0))), v,
                        0xF8);
    // Unlike 0x200, bit 7 is not folded into the count here; it goes to WithReservedNote through
    // the mask 0x80.
    case 0x2002:
        return WithReservedNote(kv::formatC("   SINK_COUNT = %d\r\n   CP_READY = %d", Bits(v, 5, 0), Bit(v, 6)), v,
                        0x80);
    // Same seven-line layout as 0x201, with only the bit 0 name changed.
    case 0x2003:
        return IrqVector("(Reserved) REMOTE_CONTOL_COMMAND_PENDING", v);
    case 0x2004:
        return WithReservedNote(kv::formatC("   RX_GTC_MSTR_REQ_STATUS_CHANGED = %d", Bit(v, 0)), v, 0xFE);
    case 0x2005:
        return WithReservedNote(kv::formatC("   RX_CAP_CHANGED = %d\r\n   LINK_STATUS_CHANGED = %d", Bit(v, 0),
                                    Bit(v, 1)),
                        v, 0xFC);
    // Addresses between the cases, such as 0x202, get nullopt here.
    default:
        return std::nullopt;
    }
}
