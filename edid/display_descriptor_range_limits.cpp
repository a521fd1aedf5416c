// The display range limits descriptor (tag FDh): rate limits with their
// +255 Hz offsets, the maximum pixel clock, and the data of the video
// timing support (secondary GTF curve or CVT limits) in bytes 11-17.
// Every node's Data is the descriptor's byte 0 unless stated.
#include <cmath>
#include <cstdlib>

#include "edid/display_descriptor.h"
#include "edid/ec_bit_field.h"
#include "edid/ec_text.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

namespace {

// Choice i is written as kOffsetCodes[i].
const wchar_t kOffsetChoices[] = L"No Offsets\r\nMax Rate +255Hz\r\nMax Rate +255Hz, Min Rate + 255Hz\r\n";
// By offset code; code 01 is not one of the choices.
const wchar_t *const kOffsetTexts[4] = {L"No Offsets", L"No Offsets [Invalid]", L"Max Rate +255Hz",
                                        L"Max Rate +255Hz, Min Rate + 255Hz"};
// Code written for choices 0-2; any other index writes 00.
const uint32_t kOffsetCodes[3] = {0, 2, 3};

// Line i goes with kSupportCodes[i]. GetTimingSupport reads these lines back from the node's
// Format, which holds this string.
const wchar_t kSupportChoices[] =
    L"Default GTF Supported\r\nRange limits only\r\nSecondary GTF supported\r\nCVT supported";
// The byte 10 codes for the four choices. Code 03h, or any code above 04h, has no choice and shows
// [RESERVED].
const uint8_t kSupportCodes[4] = {0x00, 0x01, 0x02, 0x04};

// Preferred aspect codes 0-4 index these lines; codes 5-7 have no line and show [RESERVED].
const wchar_t kAspectChoices[] = L"4:3 AR\r\n16:9 AR\r\n16:10 AR\r\n5:4 AR\r\n15:9 AR";

// Param 0 vertical, 1 horizontal.
const ECBitField kOffsetCode[2] = {{{{4, 0, 2, 0}}}, {{{4, 2, 2, 0}}}};
// SetRangeOffsets writes this field to 0 each time it writes an offset code.
const ECBitField kOffsetReserved = {{{4, 4, 4, 0}}};

// The four rates (param): byte, offset field, and the lowest code of that
// field with which this rate gets +255.
struct Rate {
    // The rate's own byte in the descriptor.
    ECBitField bits;
    // Index into kOffsetCode: 0 for the vertical code, 1 for the horizontal code.
    int offsetField;
    // For example, the maximum vertical rate gets +255 with vertical code 2 or 3, while the
    // minimum vertical rate gets it only with code 3.
    uint32_t offsetFrom;
};
const Rate kRates[4] = {
    {{{{5, 0, 8, 0}}}, 0, 3}, // minimum vertical
    {{{{6, 0, 8, 0}}}, 0, 2}, // maximum vertical
    {{{{7, 0, 8, 0}}}, 1, 3}, // minimum horizontal
    {{{{8, 0, 8, 0}}}, 1, 2}, // maximum horizontal
};

// Byte 9 in 10 MHz steps. Under CVT, kCvtPrecision takes quarters of a MHz off this value.
const ECBitField kMaxClock = {{{9, 0, 8, 0}}};
// The video timing support code, which is the same byte 10 that BuildTimingSupport switches on.
const ECBitField kSupport = {{{10, 0, 8, 0}}};

// Secondary GTF fields (param of GetGtfField).
enum GtfField { StartBreak = 0, CurveC, CurveM, CurveK, CurveJ };
// Curve M spans two bytes as one 16-bit value, hence its 0-65535 range in SetGtfField.
const ECBitField kGtf[5] = {
    {{{12, 0, 8, 0}}}, {{{13, 0, 8, 0}}}, {{{14, 0, 8, 0}, {15, 0, 8, 8}}}, {{{16, 0, 8, 0}}}, {{{17, 0, 8, 0}}}};

const ECBitField kCvtMajor = {{{11, 4, 4, 0}}};
const ECBitField kCvtMinor = {{{11, 0, 4, 0}}};
const ECBitField kCvtPrecision = {{{12, 2, 6, 0}}};
// Counts steps of 8 pixels. SetCvtPixels' limit of 8184 is 1023 × 8.
const ECBitField kCvtPixels = {{{13, 0, 8, 0}, {12, 0, 2, 8}}};
const ECBitField kPreferredAspect = {{{15, 5, 3, 0}}};
const ECBitField kPreferredRefresh = {{{17, 0, 8, 0}}};

// The field value as an int for arithmetic with ECVariant values.
int Read(const ECBitField &field, const uint8_t *data)
{
    return static_cast<int>(ECReadField(field, data));
}

// Casts to uint32_t, so every caller checks the range before writing.
void Write(const ECBitField &field, uint8_t *data, long value)
{
    ECWriteField(field, data, static_cast<uint32_t>(value));
}

// True when the rate's offset code reaches offsetFrom. For example, with vertical code 2 the
// maximum vertical rate gets +255, but the minimum vertical rate does not.
bool OffsetApplies(int rate, const uint8_t *data)
{
    const Rate &r = kRates[rate];
    return ECReadField(kOffsetCode[r.offsetField], data) >= r.offsetFrom;
}

// Like the C library's atol (leading blanks, a sign, the leading digits;
// no digits give 0), without its overflow.
long LeadingNumber(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min(n * 10 + (text[i] - '0'), 1000000L);
    return negative ? -n : n;
}

// One supported-flag bit, given as the byte of the descriptor and the bit number passed to
// AddBitField.
struct CvtBit {
    const wchar_t *name;
    int byte;
    int bit;
};
const CvtBit kAspectBits[5] = {
    {L"4:3 AR", 14, 7}, {L"16:9 AR", 14, 6}, {L"16:10 AR", 14, 5}, {L"5:4 AR", 14, 4}, {L"15:9 AR", 14, 3}};
const CvtBit kBlankingBits[2] = {{L"Reduced CVT Blanking", 15, 4}, {L"Standard CVT Blanking", 15, 3}};
const CvtBit kScalingBits[4] = {{L"H-Shrink", 16, 7}, {L"H-Stretch", 16, 6}, {L"V-Shrink", 16, 5}, {L"V-Stretch", 16, 4}};

} // namespace

void DisplayDescriptor::BuildRangeLimitsTree(ECEntry *root)
{
    uint8_t *d = root->Data;
    ECEntry *offsets[2];
    const wchar_t *const offsetNames[2] = {L"Vertical range limit offsets", L"Horizontal range limit offsets"};
    // Two offset lists on byte 0: param 0 is vertical and param 1 is horizontal, and the param
    // picks the kOffsetCode field.
    for (int i = 0; i < 2; ++i)
        offsets[i] = Add(root,
                         MakeEntryInfo(ECT_LIST, offsetNames[i], kOffsetChoices, L"",
                                       ECBindSetter<&DisplayDescriptor::SetRangeOffsets>(this),
                                       ECBindGetter<&DisplayDescriptor::GetRangeOffsets>(this)),
                         d, i);
    const wchar_t *const rateNames[4] = {L"Minimum vertical rate", L"Maximum vertical rate",
                                         L"Minimum horizontal rate", L"Maximum horizontal rate"};
    for (int i = 0; i < 4; ++i) {
        auto *rate = Add(root,
                         MakeEntryInfo(ECT_INT | ECT_COMPARE_ON_DEPEND, rateNames[i], L"", L"",
                                       ECBindSetter<&DisplayDescriptor::SetRate>(this),
                                       ECBindGetter<&DisplayDescriptor::GetRate>(this)),
                         d, i);
        // Each rate depends on its offset list, so changing that offset re-reads the rate with the
        // new +255 range and hint.
        rate->AddDependency(offsets[kRates[i].offsetField]->GetPath());
    }
    Add(root,
        MakeEntryInfo(ECT_INT, L"Maximum pixel clock", L"", L"10 - 2550MHz",
                      ECBindSetter<&DisplayDescriptor::SetMaxClock>(this),
                      ECBindGetter<&DisplayDescriptor::GetMaxClock>(this)),
        d);
    // Switching the support code rebuilds the fields for bytes 11-17 through BuildTimingSupport.
    auto *support = Add(root,
                        MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET, L"Video Timing support", kSupportChoices,
                                      L"", ECBindSetter<&DisplayDescriptor::SetTimingSupport>(this),
                                      ECBindGetter<&DisplayDescriptor::GetTimingSupport>(this)),
                        d, 0, ECBindRethink<&DisplayDescriptor::BuildTimingSupport>(this));
    BuildTimingSupport(support);
}

void DisplayDescriptor::BuildTimingSupport(ECEntry *node)
{
    node->DeleteChilds();
    // Codes 00h and 01h show bytes 11-17 as filler. Reserved codes get no children at all.
    switch (node->Data[10]) {
    case 0x00:
    case 0x01:
        AddFixedBytes(node, L"RESERVED range", RangePadding);
        break;
    case 0x02:
        BuildSecondaryGtf(node);
        break;
    case 0x04:
        BuildCvt(node);
        break;
    default:
        break;
    }
}

void DisplayDescriptor::BuildSecondaryGtf(ECEntry *node)
{
    uint8_t *d = node->Data;
    // Byte 11 must be zero under a secondary GTF curve.
    AddReservedByte(node, L"RESERVED Byte 11", d + 11);
    struct Row {
        int kind;
        const wchar_t *name;
        const wchar_t *format;
        const wchar_t *hint;
    };
    // Row i goes with GtfField i, which is also the param each node passes to GetGtfField and
    // SetGtfField.
    const Row rows[5] = {
        {ECT_INT, L"Start break frequency", L"", L"0 - 510kHz"},
        {ECT_FLOAT, L"Curve var. C", L"%.1f", L"0.0 - 127.5, 0.5 resolution"},
        {ECT_INT, L"Curve var. M", L"", L"0 - 65535"},
        {ECT_INT, L"Curve var. K", L"", L"0 - 255"},
        {ECT_FLOAT, L"Curve var. J", L"%.1f", L"0.0 - 127.5, 0.5 resolution"},
    };
    for (int i = 0; i < 5; ++i)
        Add(node,
            MakeEntryInfo(rows[i].kind, rows[i].name, rows[i].format, rows[i].hint,
                          ECBindSetter<&DisplayDescriptor::SetGtfField>(this),
                          ECBindGetter<&DisplayDescriptor::GetGtfField>(this)),
            d, i);
}

void DisplayDescriptor::BuildCvt(ECEntry *node)
{
    uint8_t *d = node->Data;
    Add(node,
        MakeEntryInfo(ECT_TEXT, L"CVT Version", L"", L"1.0 -> 15.15",
                      ECBindSetter<&DisplayDescriptor::SetCvtVersion>(this),
                      ECBindGetter<&DisplayDescriptor::GetCvtVersion>(this)),
        d);
    Add(node,
        MakeEntryInfo(ECT_FLOAT, L"Max pixel clock, HI-res", L"%.2f", L"10 - 2550 MHz, 0.25MHz resolution",
                      ECBindSetter<&DisplayDescriptor::SetCvtClock>(this),
                      ECBindGetter<&DisplayDescriptor::GetCvtClock>(this)),
        d);
    Add(node,
        MakeEntryInfo(ECT_INT, L"Maximum active pixels, horizontal", L"", L"0=Unlimited",
                      ECBindSetter<&DisplayDescriptor::SetCvtPixels>(this),
                      ECBindGetter<&DisplayDescriptor::GetCvtPixels>(this)),
        d);
    // Each flag is a single-bit node on d + byte; for example, 4:3 is bit 7 of byte 14.
    auto addBit = [&](const CvtBit &b) { AddBitField(node, b.name, L" Supported", d + b.byte, b.bit); };
    for (const CvtBit &b : kAspectBits)
        addBit(b);
    Add(node,
        MakeEntryInfo(ECT_LIST, L"Preferred Aspect", kAspectChoices, L"",
                      ECBindSetter<&DisplayDescriptor::SetPreferredAspect>(this),
                      ECBindGetter<&DisplayDescriptor::GetPreferredAspect>(this)),
        d);
    for (const CvtBit &b : kBlankingBits)
        addBit(b);
    for (const CvtBit &b : kScalingBits)
        addBit(b);
    Add(node,
        MakeEntryInfo(ECT_INT, L"Preferred refresh rate", L"", L"",
                      ECBindSetter<&DisplayDescriptor::SetPreferredRefresh>(this),
                      ECBindGetter<&DisplayDescriptor::GetPreferredRefresh>(this)),
        d);
}

ECVariant DisplayDescriptor::GetRangeOffsets(int param, uint8_t *data, EntryInfo *)
{
    // The two-bit code indexes all four texts, so code 01, which no choice writes, shows "No
    // Offsets [Invalid]".
    return ECVariant::FromText(kOffsetTexts[Read(kOffsetCode[param & 1], data)]);
}

void DisplayDescriptor::SetRangeOffsets(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    // Choice 1 writes 2 and choice 2 writes 3, skipping code 01. Any other index writes 00.
    const uint32_t code = value.Int >= 0 && value.Int < 3 ? kOffsetCodes[value.Int] : 0;
    ECWriteField(kOffsetCode[param & 1], data, code);
    ECWriteField(kOffsetReserved, data, 0);
}

ECVariant DisplayDescriptor::GetRate(int param, uint8_t *data, EntryInfo *info)
{
    const Rate &r = kRates[param & 3];
    const int byte = Read(r.bits, data);
    const bool offset = OffsetApplies(param & 3, data);
    // The hint follows the offset, so it changes as soon as the offset list does.
    info->Hint = offset ? L"256 - 510Hz" : L"1 - 255Hz";
    info->Prefix = byte == 0 ? L"[RESERVED VALUE USED] " : L"";
    // With the offset applied, byte 100 reads as 355 Hz. Byte 0 is flagged as reserved either way.
    return ECVariant::FromInt(offset ? byte + 255 : byte);
}

void DisplayDescriptor::SetRate(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    const int rate = param & 3;
    // low is 1 or 256, so the accepted range is low to low + 254, and the stored byte is value −
    // low + 1. For example, 300 Hz with the offset is stored as 45, and GetRate reads back 45 +
    // 255 = 300.
    const int low = OffsetApplies(rate, data) ? 256 : 1;
    if (value.Int < low || value.Int > low + 254) {
        Message(kv::formatC("Out of range - Possible range %d - %dHz", low, low + 254), EC_MSG_ERROR);
        return;
    }
    Write(kRates[rate].bits, data, value.Int - (low - 1));
}

ECVariant DisplayDescriptor::GetMaxClock(int, uint8_t *data, EntryInfo *)
{
    // The stored code times 10 MHz.
    return ECVariant::FromInt(Read(kMaxClock, data) * 10);
}

void DisplayDescriptor::SetMaxClock(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 10 || value.Int > 2550) {
        Message("Out of range - Possible range 10 - 2550 MHz", EC_MSG_ERROR);
        return;
    }
    if (value.Int % 10 != 0)
        Message("Warning - Resolution is 10 MHz; Entered value is rounded up.", EC_MSG_WARNING);
    // Rounds up. For example, 155 MHz gives (155 + 9) / 10 = 16, which reads back as 160 MHz.
    Write(kMaxClock, data, (value.Int + 9) / 10);
}

ECVariant DisplayDescriptor::GetTimingSupport(int, uint8_t *data, EntryInfo *info)
{
    const int code = Read(kSupport, data);
    for (int i = 0; i < 4; ++i)
        if (kSupportCodes[i] == code)
            return ECVariant::FromText(ECLine(info->Format.view(), static_cast<size_t>(i)));
    return ECVariant::FromText(L"[RESERVED]");
}

void DisplayDescriptor::SetTimingSupport(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Any other index, including -1 for nothing chosen, leaves byte 10 unchanged.
    if (value.Int >= 0 && value.Int < 4)
        Write(kSupport, data, kSupportCodes[value.Int]);
}

ECVariant DisplayDescriptor::GetGtfField(int param, uint8_t *data, EntryInfo *)
{
    // Guards the kGtf index against a param outside the table.
    if (param < StartBreak || param > CurveJ)
        return ECVariant();
    const int raw = Read(kGtf[param], data);
    switch (param) {
    case StartBreak:
        // Stored in 2 kHz steps, so code 60 reads as 120 kHz. C and J below are stored in half
        // units.
        return ECVariant::FromInt(raw * 2);
    case CurveC:
    case CurveJ:
        return ECVariant::FromReal(raw / 2.0);
    default:
        return ECVariant::FromInt(raw);
    }
}

void DisplayDescriptor::SetGtfField(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    switch (param) {
    case StartBreak:
        if (value.Int < 0 || value.Int > 510) {
            Message("Out of range - Possible range 0 - 510kHz", EC_MSG_ERROR);
            return;
        }
        if (value.Int % 2 != 0)
            Message("Warning - Resolution is 2 kHz, Rounding.", EC_MSG_WARNING);
        // Rounds odd values up. For example, 121 kHz is stored as 61 and reads back as 122 kHz.
        Write(kGtf[param], data, (value.Int + 1) / 2);
        return;
    case CurveC:
    case CurveJ:
        if (!(value.Real >= 0.0 && value.Real <= 127.5)) {
            Message("Out of range - Possible range 0.0 - 127.5", EC_MSG_ERROR);
            return;
        }
        // Rounds to the nearest half. For example, 40.3 gives (40.3 + 0.25) × 2 = 81.1, stored as
        // 81 and read back as 40.5.
        Write(kGtf[param], data, static_cast<long>((value.Real + 0.25) * 2));
        return;
    case CurveM:
    case CurveK: {
        const int max = param == CurveM ? 65535 : 255;
        if (value.Int < 0 || value.Int > max) {
            Message(kv::formatC("Out of range - Possible range 0 - %d", max), EC_MSG_ERROR);
            return;
        }
        // For M, the whole 16-bit value is written across both bytes.
        Write(kGtf[param], data, value.Int);
        return;
    }
    default:
        return;
    }
}

ECVariant DisplayDescriptor::GetCvtVersion(int, uint8_t *data, EntryInfo *)
{
    // Shown as "major.minor", for example 1.1.
    return ECVariant::FromText(kv::formatC(L"%d.%d", Read(kCvtMajor, data), Read(kCvtMinor, data)));
}

void DisplayDescriptor::SetCvtVersion(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Narrowed to one byte per character and split at the first '.'. For example, "1.1" gives 1
    // and 1, "2" gives minor 0, and text without digits gives 0.
    const std::string text = kv::wideToCp1252(value.Text.view());
    const size_t point = text.find('.');
    const long major = LeadingNumber(text.substr(0, point));
    const long minor = point == std::string::npos ? 0 : LeadingNumber(text.substr(point + 1));
    // Both parts are checked before either is written, so a bad minor leaves the major unchanged
    // too.
    if (major < 0 || major > 15) {
        Message("Major version number out of range - Possible range 0 - 15", EC_MSG_ERROR);
        return;
    }
    if (minor < 0 || minor > 15) {
        Message("Minor version number out of range - Possible range 0 - 15", EC_MSG_ERROR);
        return;
    }
    Write(kCvtMajor, data, major);
    Write(kCvtMinor, data, minor);
}

ECVariant DisplayDescriptor::GetCvtClock(int, uint8_t *data, EntryInfo *)
{
    // The coarse clock minus the quarter steps. For example, byte 9 = 15 with precision 2 gives
    // 150 − 0.5 = 149.5 MHz.
    return ECVariant::FromReal(Read(kMaxClock, data) * 10 - Read(kCvtPrecision, data) * 0.25);
}

void DisplayDescriptor::SetCvtClock(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    const double mhz = value.Real;
    if (!(mhz >= 10 && mhz <= 2550)) {
        Message("Out of range - Possible range 10 - 2550 MHz", EC_MSG_ERROR);
        return;
    }
    // Rounds up to the next 10 MHz and stores the shortfall in quarters. For example, 149.5 gives
    // 15 and (150 − 149.5) × 4 = 2. Parts of a quarter are dropped, so 149.6 reads back as 149.75.
    // This also rewrites byte 9, which the Maximum pixel clock node shows.
    const long tens = static_cast<long>(std::ceil(mhz / 10));
    Write(kMaxClock, data, tens);
    Write(kCvtPrecision, data, static_cast<long>((tens * 10 - mhz) * 4));
}

ECVariant DisplayDescriptor::GetCvtPixels(int, uint8_t *data, EntryInfo *info)
{
    // The stored code times 8; code 0 means unlimited.
    const int pixels = Read(kCvtPixels, data) * 8;
    info->Suffix = pixels == 0 ? L" (Unlimited)" : L"";
    return ECVariant::FromInt(pixels);
}

void DisplayDescriptor::SetCvtPixels(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > 8184) {
        Message("Out of range - Possible range 0 - 8184", EC_MSG_ERROR);
        return;
    }
    if (value.Int % 8 != 0)
        Message("Warning - Resolution is 8 Pixels; rounded to nearest division of 8.", EC_MSG_WARNING);
    // Rounds to the nearest multiple of 8. For example, 1923 gives 1927 / 8 = 240, which reads
    // back as 1920.
    Write(kCvtPixels, data, (value.Int + 4) / 8);
}

ECVariant DisplayDescriptor::GetPreferredAspect(int, uint8_t *data, EntryInfo *info)
{
    std::wstring_view line;
    // ECLineAt returns false when Format has no line for the code, and the code then shows
    // [RESERVED].
    const bool named = ECLineAt(info->Format.view(), static_cast<size_t>(Read(kPreferredAspect, data)), &line);
    return ECVariant::FromText(named ? std::wstring(line) : std::wstring(L"[RESERVED]"));
}

void DisplayDescriptor::SetPreferredAspect(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    // The value is masked to 0-7, so only the 3-bit field changes.
    Write(kPreferredAspect, data, value.Int & 7);
}

ECVariant DisplayDescriptor::GetPreferredRefresh(int, uint8_t *data, EntryInfo *info)
{
    const int hz = Read(kPreferredRefresh, data);
    // Code 0 is shown but flagged; the setter accepts only 1-255.
    info->Prefix = hz == 0 ? L"[Invalid value]" : L"";
    return ECVariant::FromInt(hz);
}

void DisplayDescriptor::SetPreferredRefresh(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 1 || value.Int > 255) {
        Message("Out of range - Possible range 1 - 255Hz", EC_MSG_ERROR);
        return;
    }
    Write(kPreferredRefresh, data, value.Int);
}
