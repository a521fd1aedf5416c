/*
 * Decodes one DPCD byte into a title, a value line, field lines and warnings, using the 1.1 or 1.2
 * rules chosen by DecoderMode. DecodeByte and GetRegisterTitle pass the call to the per-map
 * methods, and a mode other than 11 or 12 gives an empty string. Each per-map decoder gathers its
 * warnings, takes the title, takes the HDCP field text or the map's own field text, and joins the
 * four parts in Compose. The 1.2 map keeps its reserved and read-only addresses in pair lists
 * ended by kEnd and searched by IsInRangeList; the 1.1 map tests fixed addresses instead.
 */
#include "dpcd/dpcd_registers.h"

#include "dpcd/dpcd_fields.h"
#include "platform/c_format.h"

using DpcdFields::InRange;

namespace {
// High below low is the end mark that stops IsInRangeList, so every list must end with it.
constexpr DpcdAddressPair kEnd = {0, -1};

const char kReservedAddress[] = "   Warning: Reserved address";
const char kWriteReadOnly[] = "   ERROR: Write READ ONLY register";
const char kVendorSpecific[] = "   Warning: Unknown access mode (Vendor specific)";

// DPCD 1.1 addresses that get neither the reserved nor the write warning.
bool IsWritable11(int32_t a)
{
    // Used only by DecodeValue11: these addresses skip the reserved, vendor and write warnings
    // there, though the HDCP read-only write check still applies to them.
    return a == 0x050 || a == 0x060 || InRange(a, 0x100, 0x108) || a == 0x201 ||
           a == 0x260 || a == 0x261 || a == 0x270 || InRange(a, 0x300, 0x302) ||
           a == 0x600 || InRange(a, 0x68000, 0x68100) || InRange(a, 0x78000, 0x7FFFF);
}
} // namespace

const DpcdAddressPair DPCD_Registers::ReservedRanges12[] = {
    {0x010, 0x01F},     {0x02E, 0x02F},   {0x040, 0x053},   {0x05A, 0x07F},
    {0x115, 0x117},     {0x119, 0x11F},   {0x126, 0x153},   {0x15A, 0x19F},
    {0x1A2, 0x1BF},     {0x1C3, 0x1FF},   {0x20D, 0x20F},   {0x21A, 0x21F},
    {0x283, 0x2BF},     {0x601, 0x6FF},   {0x800, 0xFFF},   {0x2006, 0x200B},
    {0x2010, 0x67FFF},  {0x68101, 0xFFFFF}, kEnd};

const DpcdAddressPair DPCD_Registers::ReadOnlyRanges12[] = {
    {0x000, 0x00F},   {0x020, 0x02D},   {0x054, 0x059},     {0x080, 0x08F},
    {0x200, 0x200},   {0x202, 0x20E},   {0x210, 0x219},     {0x220, 0x234},
    {0x240, 0x246},   {0x248, 0x24B},   {0x250, 0x259},     {0x271, 0x27A},
    {0x280, 0x282},   {0x2C1, 0x2FF},   {0x400, 0x40B},     {0x500, 0x50B},
    {0x1400, 0x17FF}, {0x2002, 0x2002}, {0x200C, 0x200F},   {0x70000, 0x77FFF},
    kEnd};

// The reserved addresses without the tail above the HDCP block, which has
// titles of its own.
const DpcdAddressPair DPCD_Registers::ReservedTitleRanges12[] = {
    {0x010, 0x01F},     {0x02E, 0x02F},   {0x040, 0x053},   {0x05A, 0x07F},
    {0x115, 0x117},     {0x119, 0x11F},   {0x126, 0x153},   {0x15A, 0x19F},
    {0x1A2, 0x1BF},     {0x1C3, 0x1FF},   {0x20D, 0x20F},   {0x21A, 0x21F},
    {0x283, 0x2BF},     {0x601, 0x6FF},   {0x800, 0xFFF},   {0x2006, 0x200B},
    {0x2010, 0x67FFF},  kEnd};

bool DPCD_Registers::IsInRangeList(const DpcdAddressPair *list, int32_t address)
{
    if (!list)
        return false;
    // A linear scan up to the end mark; pairs need no order, and any pair that matches counts.
    for (const DpcdAddressPair *r = list; r->high >= r->low; ++r) {
        if (address >= r->low && address <= r->high)
            return true;
    }
    return false;
}

std::string DPCD_Registers::DecodeByte(int32_t address, uint8_t value, bool isWrite) const
{
    switch (DecoderMode) {
    case ModeDpcd11:
        return DecodeValue11(address, value, isWrite);
    case ModeDpcd12:
        return DecodeValue12(address, value, isWrite);
    default:
        return {};
    }
}

std::string DPCD_Registers::GetRegisterTitle(int32_t address) const
{
    switch (DecoderMode) {
    case ModeDpcd11:
        return GetRegisterTitle11(address);
    case ModeDpcd12:
        return GetRegisterTitle12(address);
    default:
        return {};
    }
}

std::string DPCD_Registers::Compose(const std::string &title, uint8_t value,
                                    const std::string &fields, const std::string &warnings)
{
    // Concatenated rather than passed through "%s" so that no byte of the
    // parts can cut the text short.
    std::string out = title;
    // The value line shows the byte as two hex digits, e.g. 0x07 := 0x07 for value 7.
    out += kv::formatC(" := 0x%.2x\r\n", value);
    out += fields;
    out += "\r\n";
    // A line for warnings is added only when there are warnings.
    if (!warnings.empty()) {
        out += warnings;
        out += "\r\n";
    }
    return out;
}

std::string DPCD_Registers::DecodeValue12(int32_t address, uint8_t value, bool isWrite) const
{
    std::string warnings;
    // In the 1.2 map the warnings add up, each ending in CR LF, so one address can collect
    // several; e.g. a write to 0x2006 is both reserved and read-only.
    if (IsInRangeList(ReservedRanges12, address)) {
        warnings += kReservedAddress;
        warnings += "\r\n";
    }
    if (isWrite && IsInRangeList(ReadOnlyRanges12, address)) {
        warnings += kWriteReadOnly;
        warnings += "\r\n";
    }
    if (InRange(address, 0x30C, 0x3FF) || InRange(address, 0x40C, 0x4FF) ||
        InRange(address, 0x50C, 0x5FF)) {
        warnings += kVendorSpecific;
        warnings += "\r\n";
    }
    // An HDCP read-only write replaces everything gathered so far with this single warning; it has
    // no CR LF of its own because Compose adds one.
    if (isWrite && IsHdcpReadOnly(address))
        warnings = kWriteReadOnly;

    const std::string title = GetRegisterTitle12(address);
    const std::string fields = IsHdcpFieldAddress(address) ? HdcpFieldText(address, value)
                                                           : FieldText12(address, value);
    return Compose(title, value, fields, warnings);
}

std::string DPCD_Registers::DecodeValue11(int32_t address, uint8_t value, bool isWrite) const
{
    // At most one warning: a later rule replaces an earlier one.
    std::string warning;
    // Only one warning text is kept. A vendor range overrides the reserved text, and otherwise a
    // write overrides it; e.g. writing 0x020 ends with the write error, while reading it keeps the
    // reserved warning.
    if (!IsWritable11(address)) {
        if (InRange(address, 0x00C, 0x07F) || InRange(address, 0x090, 0x0FF))
            warning = kReservedAddress;
        if (InRange(address, 0x303, 0x3FF) || InRange(address, 0x403, 0x4FF) ||
            InRange(address, 0x503, 0x5FF))
            warning = kVendorSpecific;
        else if (isWrite)
            warning = kWriteReadOnly;
    }
    if (isWrite && IsHdcpReadOnly(address))
        warning = kWriteReadOnly;

    const std::string title = GetRegisterTitle11(address);
    // HDCP addresses take the shared HDCP field text in both maps.
    const std::string fields = IsHdcpFieldAddress(address) ? HdcpFieldText(address, value)
                                                           : FieldText11(address, value);
    return Compose(title, value, fields, warning);
}
