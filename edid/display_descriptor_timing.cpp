// The detailed timing descriptor's fields and its sync-signal sub-tree.
#include "edid/display_descriptor.h"

#include "edid/ec_bit_field.h"
#include "edid/ec_text.h"

namespace {

// Refusals of the timing fields, by their largest value.
constexpr const char *kTo4095 = "Out of range - Possible range 0 - 4095";
constexpr const char *kTo1023 = "Out of range - Possible range 0 - 1023";
constexpr const char *kTo63 = "Out of range - Possible range 0 - 63";
constexpr const char *kTo255 = "Out of range - Possible range 0 - 255";

// Each row's pieces are {byte, low bit, width, value bit}. Horizontal addressable video takes all
// of byte 2 as bits 0-7 and the high nibble of byte 4 as bits 8-11. With byte 2 = 0x80 and byte 4
// = 0x50 it reads 0x580 = 1408 pixels. The front porch and pulse width rows of byte 11 give only 2
// bits each, hence their smaller ranges.
const ECHelper::IntField kTimingFields[] = {
    {L"Horizontal addressable video", L"0 - 4095 pixels", {{{2, 0, 8, 0}, {4, 4, 4, 8}}}, 0, 4095, 1, 0, kTo4095},
    {L"Horizontal Blanking", L"0 - 4095 pixels", {{{3, 0, 8, 0}, {4, 0, 4, 8}}}, 0, 4095, 1, 0, kTo4095},
    {L"Vertical addressable video", L"0-4095 lines", {{{5, 0, 8, 0}, {7, 4, 4, 8}}}, 0, 4095, 1, 0, kTo4095},
    {L"Vertical blanking", L"0-4095 lines", {{{6, 0, 8, 0}, {7, 0, 4, 8}}}, 0, 4095, 1, 0, kTo4095},
    {L"Horizontal Front Porch", L"0-1023 pixels", {{{8, 0, 8, 0}, {11, 6, 2, 8}}}, 0, 1023, 1, 0, kTo1023},
    {L"Horizontal pulse width", L"0-1023 pixels", {{{9, 0, 8, 0}, {11, 4, 2, 8}}}, 0, 1023, 1, 0, kTo1023},
    {L"Vertical Front Porch", L"0-63 lines", {{{10, 4, 4, 0}, {11, 2, 2, 4}}}, 0, 63, 1, 0, kTo63},
    {L"Vertical pulse width", L"0-63 lines", {{{10, 0, 4, 0}, {11, 0, 2, 4}}}, 0, 63, 1, 0, kTo63},
    {L"Horizontal Video Size", L"0-4095 mm", {{{12, 0, 8, 0}, {14, 4, 4, 8}}}, 0, 4095, 1, 0, kTo4095},
    {L"Vertical Video Size", L"0-4095 mm", {{{13, 0, 8, 0}, {14, 0, 4, 8}}}, 0, 4095, 1, 0, kTo4095},
    {L"Left or Right border", L"0-255 pixels", {{{15, 0, 8, 0}}}, 0, 255, 1, 0, kTo255},
    {L"Top or Bottom border", L"0-255 pixels", {{{16, 0, 8, 0}}}, 0, 255, 1, 0, kTo255},
};

// The line order is the list index that GetStereo and SetStereo use with kStereoBits, so both must
// keep the same order.
const wchar_t kStereoChoices[] =
    L"No Stereo\r\nField sequential stereo, Right on sync=1\r\nField sequential stereo, Left on sync=1\r\n"
    L"2-way interleaved stereo, right on even lines\r\n2-way interleaved stereo, left on even lines\r\n"
    L"4-way interleaved stereo\r\nSide-by-side interleaved stereo";

// Byte 0 is the low byte and byte 1 the high byte of a count of 10 kHz units. For example, bytes
// 0x02, 0x3A give 0x3A02 = 14850, shown as 148500 kHz.
const ECBitField kPixelClock = {{{0, 0, 8, 0}, {1, 0, 8, 8}}};

// Bits 6, 5 and 0 of byte 17 for choices 1-6.
const uint8_t kStereoBits[7] = {0x00, 0x20, 0x40, 0x21, 0x41, 0x60, 0x61};

} // namespace

void DisplayDescriptor::BuildDetailedTiming(ECEntry *root)
{
    uint8_t *d = root->Data;
    Add(root,
        MakeEntryInfo(ECT_INT, L"Pixel Clock", L"", L"10 - 655350 kHz",
                      ECBindSetter<&DisplayDescriptor::SetPixelClock>(this),
                      ECBindGetter<&DisplayDescriptor::GetPixelClock>(this)),
        d);
    for (const IntField &row : kTimingFields)
        AddIntField(root, row, d);
    AddBitField(root, L"Interlaced", L"", d + 17, 7);
    Add(root,
        MakeEntryInfo(ECT_LIST, L"Stereo viewing support", kStereoChoices, L"",
                      ECBindSetter<&DisplayDescriptor::SetStereo>(this),
                      ECBindGetter<&DisplayDescriptor::GetStereo>(this)),
        d);
    // Bit 4 of byte 17 chooses analog or digital. Setting it rebuilds the sub-tree through
    // BuildSyncTree, and the direct call fills it now, since nothing else builds the first set of
    // children.
    ECEntry *sync = AddSyncList(root, L"Sync Signal Definition", 4, L"Analog\r\nDigital", ECT_RETHINK_ON_SET,
                                ECBindRethink<&DisplayDescriptor::BuildSyncTree>(this));
    sync->Info->Hint = L"Analog or Digital";
    BuildSyncTree(sync);
}

ECVariant DisplayDescriptor::GetPixelClock(int, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    v.SetInt(static_cast<int>(ECReadField(kPixelClock, data)) * 10);
    return v;
}

void DisplayDescriptor::SetPixelClock(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    const int khz = value.Int;
    // The bounds are the stored 16-bit count 1 to 65535 times 10, so 0 kHz is refused.
    if (khz < 10 || khz > 655350) {
        Message("Out of range - Possible range 10 - 655350", EC_MSG_ERROR);
        return;
    }
    // Stored all the same, so this is a remark rather than a refusal.
    if (khz % 10 != 0)
        Message("Precision - Pixel clock may only be set with precision of 10 kHz", EC_MSG_WARNING);
    // The value is truncated to 10 kHz units. Setting 14855 warns, stores 1485 and reads back as
    // 14850.
    ECWriteField(kPixelClock, data, static_cast<uint32_t>(khz / 10));
}

ECVariant DisplayDescriptor::GetStereo(int, uint8_t *data, EntryInfo *)
{
    // Only the three stereo bits are compared. A mix that matches no choice (e.g. only bit 0 set,
    // 0x01) keeps choice 0 and reads as No Stereo.
    const uint8_t bits = data[17] & 0x61;
    int choice = 0;
    for (int i = 1; i < 7; ++i)
        if (kStereoBits[i] == bits)
            choice = i;
    ECVariant v;
    v.SetText(ECLine(kStereoChoices, static_cast<size_t>(choice)));
    return v;
}

void DisplayDescriptor::SetStereo(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    // The three bits are cleared first, so a choice of 0, or any index outside 1 to 6, leaves No
    // Stereo (0x00). The other bits of byte 17 stay.
    data[17] = static_cast<uint8_t>(data[17] & ~0x61);
    if (value.Int >= 1 && value.Int <= 6)
        data[17] = static_cast<uint8_t>(data[17] | kStereoBits[value.Int]);
}

// The sync lists read and write one bit of byte 17 (Param); the Format's
// lines name the bit's two values.
ECVariant DisplayDescriptor::GetSyncBit(int param, uint8_t *data, EntryInfo *info)
{
    // The bit's value picks the Format line. For example, param 4 with byte 17 = 0x18 gives bit 1,
    // that is "Digital". The & 7 keeps the shift inside the byte.
    const size_t bit = (data[17] >> (param & 7)) & 1;
    ECVariant v;
    v.SetText(ECLine(info->Format.view(), bit));
    return v;
}

void DisplayDescriptor::SetSyncBit(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    const int bit = param & 7;
    // Only the low bit of the chosen index is stored, which matches the two-line Format of every
    // sync list.
    data[17] = static_cast<uint8_t>((data[17] & ~(1 << bit)) | ((value.Int & 1) << bit));
}

ECEntry *DisplayDescriptor::AddSyncList(ECEntry *parent, const wchar_t *name, int bit, const wchar_t *format,
                                        int extraFlags, ECRethinkFn rethink)
{
    EntryInfo *info = MakeEntryInfo(ECT_LIST | extraFlags, name, format, L"",
                                    ECBindSetter<&DisplayDescriptor::SetSyncBit>(this),
                                    ECBindGetter<&DisplayDescriptor::GetSyncBit>(this));
    // Data is the descriptor's byte 0: the handlers address byte 17.
    uint8_t *d = parent->Data;
    return Add(parent, info, d, bit, std::move(rethink));
}

void DisplayDescriptor::BuildSyncTree(ECEntry *node)
{
    // Old children are removed first, so a rebuild after a set does not duplicate them.
    node->DeleteChilds();
    // In the analog branch bits 3, 2 and 1 mean sync type, serrations and sync signal. In the
    // digital branch bit 1 is the H-sync polarity instead.
    if ((node->Data[17] & 0x10) == 0) {
        AddSyncList(node, L"Analog Sync Type", 3, L"Analog composite sync\r\nBipolar analog composity sync");
        AddSyncList(node, L"Serrations", 2, L"Without serrations\r\nWith serrations");
        AddSyncList(node, L"Sync signal", 1, L"Sync on Green signal only\r\nSync on all three RGB video signals");
        return;
    }
    // Bit 3 chooses composite or separate. Its set rebuilds the child that depends on it, and the
    // call below fills that child the first time.
    ECEntry *type = AddSyncList(node, L"Digital Sync type", 3, L"Digital composite\r\nDigital Separate",
                                ECT_RETHINK_ON_SET, ECBindRethink<&DisplayDescriptor::BuildDigitalSyncTree>(this));
    BuildDigitalSyncTree(type);
    AddSyncList(node, L"H-Sync polarity", 1, L"Negative\r\nPositive");
}

void DisplayDescriptor::BuildDigitalSyncTree(ECEntry *node)
{
    node->DeleteChilds();
    // With separate sync, bit 2 is the V-sync polarity; with composite sync the same bit means
    // serrations.
    if (node->Data[17] & 0x08)
        AddSyncList(node, L"V-Sync polarity", 2, L"Negative\r\nPositive");
    else
        AddSyncList(node, L"Serrations", 2, L"Without serrations\r\nWith serrations");
}
