// Content of the extended-tag data blocks (tag 7), chosen by the extended
// tag in byte 1: video capability, vendor-specific video and audio, VESA
// display device, colorimetry, and every other code as raw bytes. Data of
// the type node is the slot; offsets below count from the block's header.
#include "edid/cea861.h"

#include <algorithm>
#include <cmath>

#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

// Length of the block after its header byte, bits 0-4 of byte 0. Each bit field here reads as
// byte, lowest bit, width and the value bit that the part fills. So this length reaches at most
// 31.
const ECBitField kLength = {{{0, 0, 5, 0}}};

using ListField = CEA861::ListField;

const wchar_t kNoDataSelectable[] = L"No Data\r\nSelectable";
const wchar_t kScanBehaviour[] =
    L"No Data\r\nAlways Overscanned\r\nAlways Underscanned\r\nOver- and Underscan supported";

// Each row gives the byte, counted from the header, and then a bit field inside that byte. All
// five live in byte 2: QY in bit 7, QS in bit 6, then the three scan behaviours in bits 5-4, 3-2
// and 1-0.
const ListField kVideoCapability[] = {
    {L"Quantization range", L"QY", kNoDataSelectable, 2, {{{0, 7, 1, 0}}}},
    {L"Quantization range", L"QS", kNoDataSelectable, 2, {{{0, 6, 1, 0}}}},
    {L"PT Overscan / Underscan behaviour", L"", kScanBehaviour, 2, {{{0, 4, 2, 0}}}},
    {L"IT Overscan / Underscan behaviour", L"", kScanBehaviour, 2, {{{0, 2, 2, 0}}}},
    {L"CE Overscan / Underscan behaviour", L"", kScanBehaviour, 2, {{{0, 0, 2, 0}}}},
};

// One flag row: its label, the format text handed to AddBitField with it, and the byte (from the
// block header) and bit it occupies.
struct BitRow {
    const wchar_t *name;
    const wchar_t *format;
    int byte;
    int bit;
};

// Colorimetry flags take bits 0-4 of byte 2 and bits 0-3 of byte 3, which the reserved masks below
// leave out.
const BitRow kColorimetry[] = {
    {L"SD Colorimetry [IEC 61966-2-4]", L"", 2, 0},
    {L"HD Colorimetry [IEC 61966-2-4]", L"", 2, 1},
    {L"Colorimetry based on IEC 61966-2-1/Amendment 1", L"", 2, 2},
    {L"Colorimetry based on IEC 61966-2-5 [33], Annex A", L"", 2, 3},
    {L"Colorimetry based on IEC 61966-2-5 [33]", L"", 2, 4},
    {L"Metadata profile (3)", L" supported", 3, 3},
    {L"Metadata profile (2)", L" supported", 3, 2},
    {L"Metadata profile (1)", L" supported", 3, 1},
    {L"Metadata profile (0)", L" supported", 3, 0},
};
// Bits 7-5 of byte 2 and 7-4 of byte 3: free here, defined by later revisions.
const uint8_t kColorimetryReserved[3] = {0xE0, 0xF0, 0x00};

// VESA display device.
const ListField kContentProtection = {L"Content protection support", L"",
                                    L"None supported\r\nHDCP\r\nDTCP\r\nDPCP (DisplayPort)", 4, {{{0, 0, 8, 0}}}};
// All four orientation fields share byte 12, two bits each, starting from the top.
const ListField kOrientation[] = {
    {L"Default orientation", L"", L"Landscape\r\nPortrait\r\nNot fixed\r\nUndefined", 12, {{{0, 6, 2, 0}}}},
    {L"Rotation capabilites", L"",
     L"No rotation\r\n90 degrees clockwise\r\n90 degrees counterclockwise\r\n90 degrees either direction", 12,
     {{{0, 4, 2, 0}}}},
    {L"'Zero pixel' position", L"",
     L"Upper left corner\r\nUpper right corner\r\nLower left corner\r\nLower right corner", 12, {{{0, 2, 2, 0}}}},
    {L"Scan direction", L"", L"Not defined\r\nScan along long axis\r\nScan along short axis", 12,
     {{{0, 0, 2, 0}}}},
};
// Byte 13 as a whole byte; the list has lines for codes 0-12.
const ListField kSubpixel = {
    L"Subpixel information (Layout/Configuration)", L"",
    L"(0) Not defined\r\n(1) RGB Vertical Stripes\r\n(2) RGB Horizontal stripes\r\n"
    L"(3) Vertical stripes (Order = chromasity order)\r\n(4) Horizontal stripes (Order = chromasity order)\r\n"
    L"(5) Quad subpixels (Red, Green, Green Blue)\r\n(6) Quad subpixels (Green, Blue, Red, Greed)\r\n"
    L"(7) Delta (triad) RGB subpixels\r\n(8) Mosaic (other)\r\n"
    L"(9) Four colours (RGBlue + Other; Order as with chromasity)\r\n"
    L"(10) Five subpixels (Order as with chromasity)\r\n(11) Six subpixels (Order as with chromasity)\r\n"
    L"(12) Clairvoyante, Inc. PenTile Matrix(tm) Layout",
    13, {{{0, 0, 8, 0}}}};
// Bits 6-7 of byte 19; bits 0-5 of the same byte hold the framerate deviation.
const ListField kFramerateConversion = {
    L"Framerate conversion", L"",
    L"No conversion hardware\r\nSingle framebuffer or similar\r\nDouble buffering or similar\r\n"
    L"Conversion with intraframe interpolation",
    19, {{{0, 6, 2, 0}}}};
// Bit 7 of byte 30; bits 0-6 hold the response time.
const ListField kResponseDirection = {L"Response time direction", L"", L"Black to white\r\nWhite to black", 30,
                                    {{{0, 7, 1, 0}}}};

// The line index is the interface code that the setter writes to the high nibble of byte 2, so
// lines and codes must stay in the same order.
const wchar_t kInterfaces[] = L"Analog\r\nLVDS\r\nRSDS\r\nDVI-D\r\nDVI-I (Analog)\r\nDVI-I (Digital)\r\nHDMI-A\r\n"
                              L"HDMI-B\r\nMDDI\r\nDisplay Port\r\nIEEE-1394\r\nM1 (Analog)\r\nM1 (Digital)";
// Must equal the line count of kInterfaces; the setter refuses any index from this value on.
constexpr int kInterfaceCount = 13;
// The high nibble of the interface byte is the code; the low nibble is its subtype or lane count.
const ECBitField kInterfaceCode = {{{0, 4, 4, 0}}};
const ECBitField kInterfaceSub = {{{0, 0, 4, 0}}};

// Integer fields; Data = the block's header.
using IntField = CEA861::IntField;
// Bits 2-7 of byte 5; bits 0-1 of that byte are the top of the maximum clock.
const IntField kMinLaneClock = {L"Minimum lane/channel clock frequency", L"0-63MHz", {{{5, 2, 6, 0}}}, 0, 63, 1, 0,
                                "Out of range - Possible range 0-63MHz"};
// Ten bits: byte 6 gives bits 0-7 and bits 0-1 of byte 5 give bits 8-9. For example, 0xE8 in byte
// 6 and 3 in byte 5 read 3*256+232 = 1000 MHz.
const IntField kMaxLaneClock = {L"Maximum lane/channel clock frequency", L"0-1023MHz",
                                {{{6, 0, 8, 0}, {5, 0, 2, 8}}}, 0, 1023, 1, 0,
                                "Out of range - Possible range 0-1023MHz"};
// Little-endian 16 bits in bytes 7-8: 1920 = 0x0780 stores 0x80 and then 0x07. The height does the
// same in bytes 9-10.
const IntField kNativeWidth = {L"Native horizontal resolution", L"0-65535", {{{7, 0, 8, 0}, {8, 0, 8, 8}}}, 0,
                               65535};
const IntField kNativeHeight = {L"Native Vertical resolution", L"0-65535", {{{9, 0, 8, 0}, {10, 0, 8, 8}}}, 0,
                                65535};
const IntField kFramerateDeviation = {L"Framerate deviation", L"0-63 FPS", {{{19, 0, 6, 0}}}, 0, 63};
const IntField kNativeFramerate = {L"Native framerate", L"0-255 FPS", {{{20, 0, 8, 0}}}, 0, 255};
// Both colour depths share byte 21: the high nibble for the interface, the low nibble for the
// display.
const IntField kInterfaceDepth = {L"Interface colordepth", L"0-15 bits per color", {{{21, 4, 4, 0}}}, 0, 15};
const IntField kDisplayDepth = {L"Display colordepth", L"0-15 bits per color", {{{21, 0, 4, 0}}}, 0, 15};
const IntField kResponseTime = {L"Response time", L"ms", {{{30, 0, 7, 0}}}, 0, 127, 1, 0,
                                "Out of range - Possible range 0-127ms"};
// Both overscans share byte 31, horizontal in the high nibble and vertical in the low.
const IntField kHorizontalOverscan = {L"Horizontal overscan", L"0-15%", {{{31, 4, 4, 0}}}, 0, 15, 1, 0,
                                      "Out of range - Possible range 0-15%"};
const IntField kVerticalOverscan = {L"Vertical overscan", L"0-15%", {{{31, 0, 4, 0}}}, 0, 15, 1, 0,
                                    "Out of range - Possible range 0-15%"};

// Bits 7-3 of byte 16; the reserved mask added with these rows covers bits 2-0.
const BitRow kDisplayCaps[] = {{L"Temporal dithering", L" used", 16, 7},
                               {L"Spatial dithering", L" used", 16, 6},
                               {L"Direct drive", L"", 16, 5},
                               {L"Overdrive not recommended", L"", 16, 4},
                               {L"Deinterlacing", L" supported", 16, 3}};
// Bits 7-5 of byte 17; bits 4-0 are covered by the reserved mask.
const BitRow kAudioFlags[] = {{L"Audio support on video interface", L"", 17, 7},
                              {L"Separate audio inputs provided", L"", 17, 6},
                              {L"Audio input override", L"", 17, 5}};

// Additional primaries: a 10-bit code per coordinate, rows 0-5 being
// primary 4 x, 4 y, 5 x, 5 y, 6 x, 6 y; Data = the block's header.
ECBitField Primary(int row)
{
    // The high eight bits of the code come from byte 24+row. The low two come from byte 22 for
    // rows 0-3 and from byte 23 for rows 4-5, top bits first: row 0 uses bits 7-6 of byte 22, row
    // 3 bits 1-0, row 5 bits 5-4 of byte 23.
    return {{{24 + row, 0, 8, 2}, {22 + row / 4, 6 - 2 * (row % 4), 2, 0}}};
}
// What a count of additional primaries leaves free, as masks of bytes 22-29.
const uint8_t kPrimaryFree[4][8] = {
    {0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x0F, 0xF0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};
// Bits 0-1 of byte 23 hold the count, 0-3, which also indexes kPrimaryFree; bits 2-3 are the
// reserved pair in kPrimaryReserved23.
const ECBitField kPrimaryCount = {{{23, 0, 2, 0}}};
constexpr uint8_t kPrimaryReserved23 = 0x0C;

// The number before the separator and the one after it, each from its
// leading digits (a missing part reads 0).
void SplitPair(const std::wstring &text, wchar_t separator, std::wstring *left, std::wstring *right)
{
    // With no separator the whole text is the left part and the right is empty, so "2" as a
    // version stores 2.0.
    const size_t at = text.find(separator);
    *left = text.substr(0, at);
    *right = at == std::wstring::npos ? std::wstring() : text.substr(at + 1);
}

} // namespace

// Runs for every tag-7 block. Known extended tags get typed fields; every other code gets a length
// entry whose children are the raw payload bytes.
void CEA861::BuildExtendedBlock(ECEntry *node)
{
    uint8_t *slot = node->Data;
    // Byte 1 is the extended tag; byte 0 holds tag 7 and the length.
    const int code = slot[1];
    switch (code) {
    case 0:
        for (const ListField &row : kVideoCapability)
            AddListField(node, row, slot);
        return;
    case 1:
    case 17:
        // Both vendor-specific kinds put the registration identifier right after the extended tag.
        // BuildExtendedVendorPayload rebuilds their payload rows when the entry is set.
        AddVendorIdAndPayload(node, L"IEEE Registration Identifier", slot + 2,
                              ECBindRethink<&CEA861::BuildExtendedVendorPayload>(this));
        return;
    case 2:
        // The display device fields use bytes 2-31 of the slot, the layout that VddiBlockTemplate
        // fills in.
        BuildDisplayDevice(node);
        return;
    case 5: {
        for (const BitRow &row : kColorimetry)
            AddBitField(node, row.name, row.format, slot + row.byte, row.bit);
        // The masks cover bytes 2, 3 and 4 from slot+2; the zero for byte 4 marks none of its
        // bits.
        ECEntry *reserved = AddReservedBits(node, slot + 2, kColorimetryReserved);
        reserved->Info->Hint = L"Bits that later CEA revisions define";
        return;
    }
    default:
        break;
    }
    // Codes 3, 4, 16 and 18 get their own label; the rest fall into the ranges 6-15, 19-31 and 32
    // up.
    const wchar_t *label = code == 3    ? L"[Not supported] VESA Video Data Block size"
                           : code == 4  ? L"[Not supported] HDMI Video Data Block size"
                           : code == 16 ? L"[Not supported] CEA Misc audio"
                           : code == 18 ? L"[Not supported] HDMI Audio data block"
                           : code <= 15 ? L"[Not supported] Reserved for video related blocks"
                           : code <= 31 ? L"[Not supported] Reserved for audio related blocks"
                                        : L"[Not supported] Reserved for general use";
    // The shown number is L - 1, the count of payload bytes after the extended tag. Setting it
    // rewrites only the length bits, and the rethink regrows the byte rows.
    EntryInfo *info = MakeEntryInfo(
        ECT_INT | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, label, L"", L"0-30",
        [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
            // 30 is the most that keeps L = value + 1 within the five length bits.
            if (v.Int < 0 || v.Int > 30) {
                Message("Out of range - Possible range 0-30", EC_MSG_ERROR);
                return;
            }
            ECWriteField(kLength, d, static_cast<uint32_t>(v.Int + 1));
        },
        [this](int, uint8_t *d, EntryInfo *) {
            // For example, L = 4 shows 3 payload bytes, bytes 2-4.
            Scratch.SetInt(static_cast<int>(ECReadField(kLength, d)) - 1);
            return Scratch;
        });
    // Built once here; ECT_RETHINK_ON_SET runs BuildRawBlockBytes again after each set.
    BuildRawBlockBytes(Add(node, info, slot, 0, ECBindRethink<&CEA861::BuildRawBlockBytes>(this)));
}

void CEA861::BuildRawBlockBytes(ECEntry *node)
{
    node->DeleteChilds();
    // Encode can refuse an edit that would overrun the checksum and put the slot bytes back. The
    // length is read only after it, so the rows follow the length that was kept.
    Encode();
    // Every payload byte after the extended tag, 2 to L.
    const int length = static_cast<int>(ECReadField(kLength, node->Data));
    // For example, with L = 4, i runs 0-2, giving rows for bytes 2, 3 and 4.
    for (int i = 0; i + 2 <= length; ++i)
        Add(node,
            MakeEntryInfo(ECT_INT, kv::formatC(L"Data Byte %d", i), L"", L"", ECBindSetter<&CEA861::SetByte>(this),
                          ECBindGetter<&CEA861::GetByte>(this)),
            node->Data + 2 + i, 7);
}

void CEA861::BuildDisplayDevice(ECEntry *node)
{
    uint8_t *b = node->Data;
    EntryInfo *interfaceInfo = MakeEntryInfo(
        ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Interface Type", kInterfaces, L"",
        [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
            if (v.Int < 0 || v.Int >= kInterfaceCount)
                return;
            // These choice indices store 0 in the low nibble and every other choice stores 1. For
            // example, choosing index 3 writes 0x31; the rethink then shows the subfield rows for
            // the new code.
            const bool analog = v.Int == 0 || v.Int == 4 || v.Int == 10 || v.Int == 11;
            *d = static_cast<uint8_t>((v.Int << 4) | (analog ? 0 : 1));
            Encode();
        },
        [](int, uint8_t *d, EntryInfo *) {
            // Codes 13-15 have no line in kInterfaces and show as RESERVED.
            return ECVariant::FromText(*d >= 0xD0 ? std::wstring_view(L"RESERVED")
                                                  : LineOrReserved(kInterfaces, ECReadField(kInterfaceCode, d)));
        });
    // Byte 2; its children depend on the code and BuildInterfaceSubfield rebuilds them after each
    // set.
    BuildInterfaceSubfield(Add(node, interfaceInfo, b + 2, 0, ECBindRethink<&CEA861::BuildInterfaceSubfield>(this)));

    // Byte 3 is shown as high nibble, a dot, then low nibble, so 0x13 reads 1.3.
    Add(node,
        MakeEntryInfo(
            ECT_TEXT, L"Version", L"", L"", ECBindSetter<&CEA861::SetDeviceVersion>(this),
            [](int, uint8_t *d, EntryInfo *) { return ECVariant::FromText(kv::formatC(L"%d.%d", *d >> 4, *d & 15)); }),
        b + 3);
    AddListField(node, kContentProtection, b);
    AddIntField(node, kMinLaneClock, b);
    AddIntField(node, kMaxLaneClock, b);
    AddIntField(node, kNativeWidth, b);
    AddIntField(node, kNativeHeight, b);
    // Byte 11 holds the ratio minus one in hundredths, so 78 reads 1.78:1.
    Add(node,
        MakeEntryInfo(ECT_TEXT, L"Aspect Ratio", L"", L"1:1 -> 3.54:1", ECBindSetter<&CEA861::SetDeviceAspect>(this),
                      [](int, uint8_t *d, EntryInfo *) {
                          return ECVariant::FromText(kv::formatC(L"%.2f:1", (*d + 100) / 100.0));
                      }),
        b + 11);
    for (const ListField &row : kOrientation)
        AddListField(node, row, b);
    AddListField(node, kSubpixel, b);
    // Byte 14 for horizontal and 15 for vertical, chosen by the name's first letter; each holds
    // hundredths of a millimetre.
    for (const wchar_t *name : {L"Horizontal pixel pitch", L"Vertical pixel pitch"})
        Add(node,
            MakeEntryInfo(
                ECT_FLOAT, name, L"%.2f", L"0.00 - 2.55mm",
                [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
                    // Written as a negation so that a NaN fails the test too.
                    if (!(v.Real >= 0 && v.Real <= 2.55)) {
                        Message("Out of range - Possible range 0.00-2.55mm", EC_MSG_ERROR);
                        return;
                    }
                    // Rounded: 0.29 must store 29, not 28.
                    *d = static_cast<uint8_t>(std::min(255.0, v.Real * 100 + 0.5));
                    Encode();
                },
                [](int, uint8_t *d, EntryInfo *) { return ECVariant::FromReal(*d / 100.0); }),
            b + (name[0] == L'H' ? 14 : 15));

    // The read-only groups only gather the flag rows; they carry no setter or getter.
    ECEntry *caps = Add(node, MakeEntryInfo(ECT_GROUP | ECT_READ_ONLY, L"Misc. display caps.", L"", L"", nullptr,
                                            nullptr),
                        b);
    for (const BitRow &row : kDisplayCaps)
        AddBitField(caps, row.name, row.format, b + row.byte, row.bit);
    // Bits 0-2 of byte 16 are the ones no caps row uses.
    AddReservedMask(caps, L"Reserved bits", b + 16, 0x07);
    ECEntry *audio = Add(node, MakeEntryInfo(ECT_GROUP | ECT_READ_ONLY, L"Audio flags", L"", L"", nullptr, nullptr), b);
    for (const BitRow &row : kAudioFlags)
        AddBitField(audio, row.name, row.format, b + row.byte, row.bit);
    AddReservedMask(audio, L"Reserved bits", b + 17, 0x1F);

    Add(node,
        MakeEntryInfo(
            ECT_INT, L"Audio delay", L"", L"-254 - 254ms", ECBindSetter<&CEA861::SetAudioDelay>(this),
            [this](int, uint8_t *d, EntryInfo *) {
                // Bit 7 gives the sign and bits 0-6 the delay in 2 ms steps: 0x90 reads +32 and
                // 0x05 reads -10.
                Scratch.SetInt((*d & 0x80 ? 2 : -2) * (*d & 0x7F));
                return Scratch;
            }),
        b + 18);
    AddListField(node, kFramerateConversion, b);
    AddIntField(node, kFramerateDeviation, b);
    AddIntField(node, kNativeFramerate, b);
    AddIntField(node, kInterfaceDepth, b);
    AddIntField(node, kDisplayDepth, b);

    EntryInfo *countInfo = MakeEntryInfo(
        ECT_INT | ECT_RETHINK_ON_SET, L"Number of additional primary colors", L"", L"0-3",
        [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
            if (v.Int < 0 || v.Int > 3) {
                Message("Out of range - Possible range 0-3", EC_MSG_ERROR);
            } else {
                // Bits the new count leaves free are cleared before the count is written. Going
                // from 3 to 1 zeroes the low nibble of byte 22, the high nibble of byte 23 and
                // bytes 26-29.
                for (int i = 0; i < 8; ++i)
                    d[22 + i] = static_cast<uint8_t>(d[22 + i] & ~kPrimaryFree[v.Int][i]);
                ECWriteField(kPrimaryCount, d, static_cast<uint32_t>(v.Int));
            }
            // Runs on the refused path too, so the block is re-assembled either way.
            Encode();
        },
        [this](int, uint8_t *d, EntryInfo *) {
            Scratch.SetInt(static_cast<int>(ECReadField(kPrimaryCount, d)));
            return Scratch;
        });
    // The count's rethink regrows the coordinate rows after each set.
    BuildAdditionalPrimaries(Add(node, countInfo, b, 0, ECBindRethink<&CEA861::BuildAdditionalPrimaries>(this)));

    AddListField(node, kResponseDirection, b);
    AddIntField(node, kResponseTime, b);
    AddIntField(node, kHorizontalOverscan, b);
    AddIntField(node, kVerticalOverscan, b);
}

// "Version" of the display device: version.revision, each 0-15, in one byte.
void CEA861::SetDeviceVersion(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    std::wstring left, right;
    SplitPair(value.Text, L'.', &left, &right);
    // For example, "1.3" gives version 1 and revision 3, stored as 0x13.
    const int version = ECVariant::FromText(left).Int, revision = ECVariant::FromText(right).Int;
    if (version < 0 || version > 15) {
        Message("Version out of range - Possible range 0-15", EC_MSG_ERROR);
        return;
    }
    if (revision < 0 || revision > 15) {
        Message("Revision out of range - Possible range 0-15", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(16 * version + revision);
    Encode();
}

// "Aspect Ratio" of the display device: a:c stored as (a / c - 1) * 100.
void CEA861::SetDeviceAspect(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    std::wstring left, right;
    SplitPair(value.Text, L':', &left, &right);
    const double a = ECVariant::FromText(left).Real, c = ECVariant::FromText(right).Real;
    // A zero part is refused before the division; by SplitPair's rule a missing part reads 0.
    if (a == 0 || c == 0) {
        Message("Invalid Aspect ratio - Enter aspect as <value>:<value>", EC_MSG_ERROR);
        return;
    }
    if (a < c) {
        Message("The left value must be greater than right value", EC_MSG_ERROR);
        return;
    }
    const double r = a / c;
    if (r < 1 || r > 3.55) {
        Message("Out of range - Aspect must be in range of 1:1 to 3.55:1", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(std::min(255.0, (r - 0.995) * 100));
    Encode();
}

// "Audio delay": 2 ms steps, bit 7 set for a positive delay.
void CEA861::SetAudioDelay(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < -254 || value.Int > 254) {
        Message("Out of range - Possible range -254-254ms", EC_MSG_ERROR);
        return;
    }
    // Odd delays lose 1 ms: 33 stores 16 | 0x80 and reads back 32, while zero stores 0x80.
    const int magnitude = (value.Int < 0 ? -value.Int : value.Int) / 2;
    *data = static_cast<uint8_t>(magnitude | (value.Int >= 0 ? 0x80 : 0));
    Encode();
}

void CEA861::BuildInterfaceSubfield(ECEntry *node)
{
    // Children are dropped and the block re-encoded first, so the rows follow the interface byte
    // as it stands after re-assembly.
    node->DeleteChilds();
    Encode();
    uint8_t *d = node->Data;
    // Codes 13-15 get no subfield.
    if (*d >= 0xD0)
        return;
    const int code = static_cast<int>(ECReadField(kInterfaceCode, d));
    // For analog, the low nibble is the connector choice; the field counts from byte 2 itself,
    // hence offset 0.
    if (code == 0) {
        static const ListField analog = {L"Analog interface type", L"",
                                       L"15HD/VGA (VESA EDDC std. pinout)\r\nVESA NAVI-V (15HD)\r\nVESA NAVI-D", 0,
                                       {{{0, 0, 4, 0}}}};
        AddListField(node, analog, d);
        return;
    }
    // Codes 1-2 allow 1-15 lanes, codes 3, 5, 8 and 12 one or two, and code 9 one, two or four.
    // Every other code has no lane row.
    const wchar_t *lanes = code == 1 || code == 2 ? L"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15"
                           : code == 3 || code == 5 || code == 8 || code == 12 ? L"1\r\n2"
                           : code == 9                                         ? L"1\r\n2\r\n4"
                                                                               : nullptr;
    if (!lanes)
        return;
    Add(node,
        MakeEntryInfo(
            ECT_LIST_TEXT, L"Lanes / Channels", lanes, L"",
            [this](int, uint8_t *p, EntryInfo *, ECVariant v) {
                if (v.Int < 0 || v.Int > 15) {
                    Message("Out of range - Possible range 0-15", EC_MSG_ERROR);
                    return;
                }
                // Writes only the low nibble, so the interface code in the high nibble stays.
                ECWriteField(kInterfaceSub, p, static_cast<uint32_t>(v.Int));
                Encode();
            },
            [](int, uint8_t *p, EntryInfo *) {
                return ECVariant::FromText(kv::formatC(L"%d", static_cast<int>(ECReadField(kInterfaceSub, p))));
            }),
        d);
}

void CEA861::BuildAdditionalPrimaries(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *b = node->Data;
    // A count of 1 shows primary 4, 2 adds primary 5, and 3 adds primary 6.
    const int count = static_cast<int>(ECReadField(kPrimaryCount, b));
    // Rows come out from primary 6 down to primary 4.
    for (int primary = 6; primary >= 4; --primary) {
        if (count < primary - 3)
            continue;
        for (int axis = 0; axis < 2; ++axis) {
            // The row picks the bit layout through Primary and is passed as the entry's param; for
            // example, primary 5 Y is row 3.
            const int row = 2 * (primary - 4) + axis;
            Add(node,
                MakeEntryInfo(
                    ECT_FLOAT, kv::formatC(L"Primary color %d, %c coordinate", primary, axis ? 'Y' : 'X'), L"",
                    L"0-1",
                    [this](int param, uint8_t *d, EntryInfo *, ECVariant v) {
                        if (!(v.Real >= 0 && v.Real <= 1)) {
                            Message("Out of range - Possible range 0.000 - 1.000", EC_MSG_ERROR);
                            return;
                        }
                        // 1.000 does not fit ten bits: the largest code stands for it.
                        const int code = std::min(1023, static_cast<int>(v.Real * 1024 + 0.5));
                        ECWriteField(Primary(param), d, static_cast<uint32_t>(code));
                        Encode();
                    },
                    [](int param, uint8_t *d, EntryInfo *) {
                        const double code = ECReadField(Primary(param), d);
                        return ECVariant::FromReal(std::floor(code / 1024 * 1000 + 0.5) / 1000);
                    }),
                b, row);
        }
    }
    Add(node,
        MakeEntryInfo(
            ECT_ACTION, L"Reserved bits", L"", L"",
            [this](int, uint8_t *d, EntryInfo *, ECVariant) {
                // Clears the bits the current count leaves free, plus bits 2-3 of byte 23: the
                // same set the getter tests.
                const int n = static_cast<int>(ECReadField(kPrimaryCount, d));
                for (int i = 0; i < 8; ++i)
                    d[22 + i] = static_cast<uint8_t>(d[22 + i] & ~kPrimaryFree[n][i]);
                d[23] = static_cast<uint8_t>(d[23] & ~kPrimaryReserved23);
                Encode();
            },
            [](int, uint8_t *d, EntryInfo *) {
                const int n = static_cast<int>(ECReadField(kPrimaryCount, d));
                bool bad = (d[23] & kPrimaryReserved23) != 0;
                for (int i = 0; i < 8; ++i)
                    bad = bad || (d[22 + i] & kPrimaryFree[n][i]) != 0;
                // Shows "Bad" when any of those bits is set.
                return ECVariant::FromText(bad ? L"Bad" : L"Good");
            }),
        b);
}
