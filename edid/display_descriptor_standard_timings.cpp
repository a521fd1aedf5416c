// The standard timing identifications descriptor (tag FAh): six more
// standard timing codes, in the base block's layout, and the fixed filler
// bytes that the display descriptors check.
#include <cstring>

#include "edid/display_descriptor.h"
#include "platform/c_format.h"

namespace {

struct Filler {
    int from;
    int length;
    uint8_t bytes[7];
    const wchar_t *good;
    const wchar_t *bad;
};

// By DisplayDescriptor::FixedBytes.
const Filler kFillers[4] = {
    {11, 7, {0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, L"OK", L"BAD"},
    {15, 3, {0x0A, 0x20, 0x20}, L"Good", L"Bad"},
    {11, 4, {0, 0, 0, 0}, L"Good", L"Bad"},
    {17, 1, {0x0A}, L"Good", L"Bad"},
};

} // namespace

// The six two-byte codes lie at bytes 5 to 16 (i = 0 at byte 5, i = 5 at byte 15) and get 9 to 14
// as their index. Each node's rethink rebuilds it through BuildStandardTiming.
void DisplayDescriptor::BuildStandardTimingTree(ECEntry *root)
{
    uint8_t *d = root->Data;
    for (int i = 0; i < 6; ++i)
        standardTimings_.AddTiming(root, 9 + i, d + 5 + 2 * i,
                                   ECBindRethink<&DisplayDescriptor::BuildStandardTiming>(this));
    AddReservedByte(root, L"RESERVED Byte 5", d + 4);
    AddFixedBytes(root, L"RESERVED Byte 17", StandardTimingsEnd);
}

void DisplayDescriptor::BuildStandardTiming(ECEntry *node)
{
    standardTimings_.BuildTiming(node);
}

// The entry's Data is the parent's Data, so each row's offset counts from the descriptor's byte 0.
// Param is the FixedBytes value, which picks the row of kFillers.
ECEntry *DisplayDescriptor::AddFixedBytes(ECEntry *parent, const wchar_t *name, FixedBytes which)
{
    return Add(parent,
               MakeEntryInfo(ECT_ACTION, name, L"", L"", &DisplayDescriptor::SetFixedBytes,
                             &DisplayDescriptor::GetFixedBytes),
               parent->Data, which);
}

// Compares the bytes at data + from with the row's filler. For the row {17, 1, {0x0A}}, byte 17
// must hold 0x0A to read Good. A param outside 0 to StandardTimingsEnd gives an empty variant.
ECVariant DisplayDescriptor::GetFixedBytes(int param, uint8_t *data, EntryInfo *)
{
    if (param < 0 || param > StandardTimingsEnd)
        return ECVariant();
    const Filler &f = kFillers[param];
    const bool good = std::memcmp(data + f.from, f.bytes, static_cast<size_t>(f.length)) == 0;
    return ECVariant::FromText(good ? f.good : f.bad);
}

// The set value is ignored: any set within range writes the row's filler back, so the action
// restores the bytes rather than taking input.
void DisplayDescriptor::SetFixedBytes(int param, uint8_t *data, EntryInfo *, ECVariant)
{
    if (param < 0 || param > StandardTimingsEnd)
        return;
    const Filler &f = kFillers[param];
    std::memcpy(data + f.from, f.bytes, static_cast<size_t>(f.length));
}
