// Field handlers of the base block. Data is the block start unless the
// builder in vesa_edid.cpp hands a field's own byte.
#include <algorithm>
#include <cmath>

#include "edid/ec_bit_field.h"
#include "edid/ec_text.h"
#include "edid/vesa_edid.h"
#include "platform/c_format.h"

namespace {

ECVariant Text(std::wstring_view text) { return ECVariant::FromText(text); }
ECVariant Int(int n) { return ECVariant::FromInt(n); }

// choices holds entries separated by CRLF, as kColorTypes does, and index picks one of them
// through ECLine; the field getters pass a raw field code as the index.
std::wstring_view Line(const wchar_t *choices, size_t index)
{
    return ECLine(choices, index);
}

// Indexed by the 2-bit colour field code 0-3. In the 1.4 layout with digital input, GetColorType
// swaps this list for kColorEncodings, whose entries use the same codes.
const wchar_t kColorTypes[] = L"Monochrome\r\nRGB Color display\r\nNon-RGB color display\r\nColor type unspecified";
const wchar_t kColorEncodings[] = L"RGB 4:4:4\r\nRGB 4:4:4 + yCrCb 4:4:4\r\nRGB 4:4:4 + yCrCb 4:2:2\r\n"
                                  L"RGB 4:4:4 + yCrCb 4:4:4 + yCrCb 4:2:2";

// Aspect codes with a name of their own, landscape and portrait.
struct NamedAspect {
    uint8_t code;
    const wchar_t *landscape;
    const wchar_t *portrait;
};
// Each code is round(ratio * 100) - 99, the inverse of GetAspectRatio's (code + 99) / 100. For
// example, 4:3 gives 133 - 99 = 34 and 16:9 gives 178 - 99 = 79.
const NamedAspect kNamedAspects[] = {
    {26, L"5:4", L"4:5"}, {34, L"4:3", L"3:4"}, {61, L"16:10", L"10:16"}, {79, L"16:9", L"9:16"}};

// Bit-range fields of the block, Data being the block start.
const ECBitField kSerial = {{{12, 0, 8, 0}, {13, 0, 8, 8}, {14, 0, 8, 16}, {15, 0, 8, 24}}};
// Each quad reads as {byte, first bit, bit count, position in the value}. kSerial thus joins bytes
// 12-15 low byte first. kBitDepth is bits 4-6 of byte 20, kInterface bits 0-3 of byte 20, and
// kColorType bits 3-4 of byte 24.
const ECBitField kBitDepth = {{{20, 4, 3, 0}}};
const ECBitField kInterface = {{{20, 0, 4, 0}}};
const ECBitField kColorType = {{{24, 3, 2, 0}}};

// A chromaticity value: Param is the offset of its high 8 bits (27-34); the
// low 2 bits sit in byte 25 (red, green) or 26 (blue, white), two bits per
// value from bit 7.
ECBitField Chromaticity(int param)
{
    // Params 27-30 take their low bits from byte 25 and params 31-34 from byte 26, in pairs from
    // bit 7 down. For example, param 29 gives low = 25 and shift = 6 - 2*2 = 2, so it uses bits
    // 2-3 of byte 25.
    const int low = 25 + (param - 27) / 4;
    const int shift = 6 - 2 * ((param - 27) % 4);
    // The 10-bit value is the high byte shifted up two places, joined with the two low bits.
    return {{{param, 0, 8, 2}, {low, shift, 2, 0}}};
}

int Read(const ECBitField &field, const uint8_t *data)
{
    return static_cast<int>(ECReadField(field, data));
}

void Write(const ECBitField &field, uint8_t *data, int value)
{
    ECWriteField(field, data, static_cast<uint32_t>(value));
}

} // namespace

// Byte 18 is the major number and byte 19 the minor, so bytes 01 03 give "V1.3".
ECVariant VESA_EDID::GetVersion(int, uint8_t *data, EntryInfo *)
{
    return Text(kv::formatC(L"V%d.%d", data[18], data[19]));
}

// -1 means no valid choice was made. Values 0-4 write version 1.value with the major number always
// forced to 1, and any other value is ignored without a message.
void VESA_EDID::SetVersion(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1) {
        Message("Cannot set, version is invalid", EC_MSG_ERROR);
        return;
    }
    if (value.Int < 0 || value.Int > 4)
        return;
    data[18] = 1;
    data[19] = static_cast<uint8_t>(value.Int);
}

ECVariant VESA_EDID::GetExtensionFlag(int, uint8_t *data, EntryInfo *)
{
    return Int(data[126]);
}

// The value passed in is ignored. Byte 126 becomes the collection's block count minus the base
// block itself, so 3 blocks give 2. Nothing is written without Root or the count node, or when the
// result falls outside 0-255.
void VESA_EDID::SetExtensionFlag(int, uint8_t *data, EntryInfo *, ECVariant)
{
    ECEntry *blocks = Root ? Root->FindNode(L":/Blocks in collection") : nullptr;
    if (!blocks)
        return;
    const int following = blocks->GetValue().Int - 1;
    if (following >= 0 && following <= 255)
        data[126] = static_cast<uint8_t>(following);
}

// Three 5-bit letters are packed across bytes 8-9, and bit 7 of byte 8 is kept apart. ORing with
// 0x40 maps 1 to 'A'. For example, bytes 04 43 give 1, 2, 3, which reads "ABC".
ECVariant VESA_EDID::GetManufacturer(int, uint8_t *data, EntryInfo *)
{
    const wchar_t l1 = static_cast<wchar_t>(((data[8] >> 2) & 0x1F) | 0x40);
    const wchar_t l2 = static_cast<wchar_t>((((data[8] & 3) << 3) | (data[9] >> 5)) | 0x40);
    const wchar_t l3 = static_cast<wchar_t>((data[9] & 0x1F) | 0x40);
    std::wstring text{l1, l2, l3};
    if (data[8] & 0x80)
        text += L" [RESERVED BIT SET]";
    return Text(text);
}

// Only exactly three characters in 0x40-0x5F are accepted. c1 << 2 is at most 124, so bit 7 of
// byte 8 always ends up cleared.
void VESA_EDID::SetManufacturer(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    const std::wstring &t = value.Text;
    bool ok = t.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i)
        ok = t[i] >= 0x40 && t[i] <= 0x5F;
    if (!ok) {
        Message("Manufacturer name - Max 3 chars, allowed chars A-Z, '@', '[', ']', '\\', '^', '_'.", EC_MSG_ERROR);
        return;
    }
    const int c1 = t[0] - 0x40, c2 = t[1] - 0x40, c3 = t[2] - 0x40;
    data[8] = static_cast<uint8_t>((c1 << 2) | (c2 >> 3));
    data[9] = static_cast<uint8_t>(((c2 & 7) << 5) | c3);
}

ECVariant VESA_EDID::GetSerial(int, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    // Read as unsigned so that serials at or above 2^31 don't show as negative.
    v.SetUnsigned(ECReadField(kSerial, data));
    return v;
}

void VESA_EDID::SetSerial(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    Write(kSerial, data, value.Int);
}

ECVariant VESA_EDID::GetDateKind(int, uint8_t *data, EntryInfo *)
{
    // 0xFF in the week byte marks a model year, and any other value is a week of manufacture.
    return Text(data[16] == 0xFF ? L"Model Year" : L"Manufacture Year and Week");
}

void VESA_EDID::SetDateKind(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Choosing 0 clears the week byte, so the stored week is lost. Values other than 0 and 1 are
    // ignored.
    if (value.Int == 0)
        data[16] = 0;
    else if (value.Int == 1)
        data[16] = 0xFF;
}

ECVariant VESA_EDID::GetWeek(int, uint8_t *data, EntryInfo *info)
{
    // Week 0 means unspecified. Values above 54, including the 0xFF model-year marker, are shown
    // with an invalid note but still returned.
    const int week = data[16];
    info->Prefix = L"Week ";
    info->Suffix = week == 0 ? L" [Week of manufacture unspecified]" : week > 54 ? L" [Invalid value]" : L"";
    return Int(week);
}

void VESA_EDID::SetWeek(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > 54) {
        Message("Week - Value out of range. Possible range is 0 - 54", EC_MSG_ERROR);
        return;
    }
    data[16] = static_cast<uint8_t>(value.Int);
}

// Param 3: year of a 1.3 layout (1990 on); 4: the 1.4 meaning (2006 on).
ECVariant VESA_EDID::GetYear(int param, uint8_t *data, EntryInfo *info)
{
    // Byte 17 is an offset from 1990, so 16 gives 2006. The 1.4 layout rejects 0-15, showing 0
    // with an invalid note, and clears the suffix otherwise.
    info->Prefix = L"Year ";
    if (param != 4)
        return Int(data[17] + 1990);
    if (data[17] > 15) {
        info->Suffix.clear();
        return Int(data[17] + 1990);
    }
    info->Suffix = L" [Invalid value]";
    return Int(0);
}

void VESA_EDID::SetYear(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Both layouts store value - 1990, so 2020 is written as 30. The top of 2245 is 1990 + 255,
    // the largest value a byte holds.
    const int first = param == 4 ? 2006 : 1990;
    if (value.Int < first || value.Int > 2245) {
        Message(kv::formatC("Year - Value out of range. Possible range is %d - 2245", first), EC_MSG_ERROR);
        return;
    }
    data[17] = static_cast<uint8_t>(value.Int - 1990);
}

ECVariant VESA_EDID::GetVideoInput(int, uint8_t *data, EntryInfo *)
{
    return Text((data[20] & 0x80) ? L"Digital video signal interface" : L"Analog video signal interface");
}

void VESA_EDID::SetVideoInput(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    // 0 clears the whole byte, not just bit 7. The 0xA0 written for 1.4 also leaves bits 4-6 at
    // 010, which is bit-depth code 2.
    if (value.Int == 0)
        data[20] = 0x00;
    // Bits 6-1 are reserved before 1.4, so only the input bit is set there.
    else if (value.Int == 1)
        data[20] = param == 4 ? 0xA0 : 0x80;
}

ECVariant VESA_EDID::GetBitDepth(int, uint8_t *data, EntryInfo *info)
{
    const int code = Read(kBitDepth, data);
    // Code 7 is reported as reserved, and codes 0-6 index the node's own choice list in Format.
    return Text(code == 7 ? std::wstring_view(L"Reserved [Invalid value]") : Line(info->Format.c_str(), code));
}

void VESA_EDID::SetBitDepth(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1) {
        Message("Please, select an option", EC_MSG_ERROR);
        return;
    }
    Write(kBitDepth, data, value.Int);
}

ECVariant VESA_EDID::GetInterface(int, uint8_t *data, EntryInfo *info)
{
    const int code = Read(kInterface, data);
    // Codes 6-15 of the 4-bit field are reported as reserved.
    return Text(code > 5 ? std::wstring_view(L"Reserved [Invalid value]") : Line(info->Format.c_str(), code));
}

void VESA_EDID::SetInterface(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1) {
        Message("Please, select an option", EC_MSG_ERROR);
        return;
    }
    Write(kInterface, data, value.Int);
}

ECVariant VESA_EDID::GetScreenKind(int param, uint8_t *data, EntryInfo *)
{
    // Both bytes 21 and 22 nonzero means a size. Exactly one nonzero means an aspect ratio, but
    // only in the 1.4 layout; earlier layouts report that case as undefined.
    const bool h = data[21] != 0, v = data[22] != 0;
    if (h && v)
        return Text(L"Screen Size");
    if (h != v && param == 4)
        return Text(L"Aspect ratio");
    return Text(L"Undefined");
}

void VESA_EDID::SetScreenKind(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Choice 1 writes a fixed nonzero pair so the getter reads it as a size. Choice 2 writes
    // landscape code 79, the 16:9 entry of kNamedAspects, and is ignored below the 1.4 layout.
    if (value.Int == 0) {
        data[21] = 0;
        data[22] = 0;
    } else if (value.Int == 1) {
        data[21] = 46;
        data[22] = 37;
    } else if (value.Int == 2 && param == 4) {
        data[21] = 79;
        data[22] = 0;
    }
}

ECVariant VESA_EDID::GetAspectRatio(int, uint8_t *data, EntryInfo *info)
{
    const uint8_t h = data[21], v = data[22];
    // Whichever byte is nonzero holds the code, and a nonzero byte 21 means landscape. An unnamed
    // code becomes (code + 99) / 100, so code 1 shows 1.00:1 and 255 shows 3.54:1.
    const uint8_t code = h != 0 ? h : v;
    info->Prefix = h != 0 ? L"Landscape " : L"Portrait ";
    for (const NamedAspect &a : kNamedAspects)
        if (a.code == code)
            return Text(h != 0 ? a.landscape : a.portrait);
    const double ratio = (code + 99) / 100.0;
    return Text(h != 0 ? kv::formatC(L"%.2f:1", ratio) : kv::formatC(L"1:%.2f", ratio));
}

void VESA_EDID::SetAspectRatio(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    const std::wstring &t = value.Text;
    const size_t colon = t.find(L':');
    const double before = ECLeadingReal(t.substr(0, colon));
    const double after = colon == std::wstring::npos ? 0.0 : ECLeadingReal(t.substr(colon + 1));
    // A missing or zero part on either side of the colon rejects the input.
    if (before == 0.0 || after == 0.0) {
        Message("Invalid Aspect ratio - Enter aspect as <value>:<value>", EC_MSG_ERROR);
        return;
    }
    const double ratio = before / after;
    if (before >= after) {
        if (!(ratio >= 1.0 && ratio <= 3.54)) {
            Message("Out of range - Aspect must be in range of 1:1 to 3.54:1", EC_MSG_ERROR);
            return;
        }
        data[22] = 0;
        // For example, 16:9 gives 177.78 + 0.5 - 99 = 79.28, which truncates to 79. The landscape
        // code goes in byte 21 and byte 22 is cleared.
        data[21] = static_cast<uint8_t>(std::min(255.0, std::trunc(ratio * 100 + 0.5 - 99)));
        return;
    }
    // The lower bound is 1/3.54. The code comes from the inverse ratio, so 9:16 stores 79 in byte
    // 22.
    if (!(ratio >= 0.2824858757062147 && ratio <= 0.99)) {
        Message("Out of range - Aspect must be in range of 1:1 to 1:3.54", EC_MSG_ERROR);
        return;
    }
    data[21] = 0;
    data[22] = static_cast<uint8_t>(std::min(255.0, std::trunc(100 / ratio + 0.5 - 99)));
}

ECVariant VESA_EDID::GetGamma(int, uint8_t *data, EntryInfo *info)
{
    // 0xFF means no gamma value. Otherwise gamma is byte / 100 + 1, so 120 shows 2.20.
    if (data[23] == 0xFF) {
        info->Prefix = L"[Undefined]";
        return Text(L"");
    }
    info->Prefix.clear();
    ECVariant v;
    v.SetReal(data[23] / 100.0 + 1);
    return v;
}

void VESA_EDID::SetGamma(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Subtracting 99.5 before truncating rounds to the nearest step. For example, 2.2 gives 120.5,
    // which truncates to 120. Capping at 254 leaves 0xFF to mean undefined.
    const double code = std::trunc(value.Real * 100 - 99.5);
    if (!(code >= 0 && code <= 254)) {
        Message("Out of range - Possible range 1.00 - 3.54", EC_MSG_ERROR);
        return;
    }
    data[23] = static_cast<uint8_t>(code);
}

ECVariant VESA_EDID::GetColorType(int param, uint8_t *data, EntryInfo *info)
{
    const auto code = static_cast<size_t>(Read(kColorType, data));
    // In the 1.4 layout, each read resets the node's name and choice list from the digital bit,
    // and a set uses that same list for its codes.
    if (param == 4) {
        const bool digital = (data[20] & 0x80) != 0;
        info->Name = digital ? L"Supported Color encoding formats" : L"Display Color Type";
        info->Format = digital ? kColorEncodings : kColorTypes;
    }
    return Text(Line(info->Format.c_str(), code));
}

void VESA_EDID::SetColorType(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    Write(kColorType, data, value.Int);
}


ECVariant VESA_EDID::GetChromaticity(int param, uint8_t *data, EntryInfo *)
{
    if (param < 27 || param > 34)
        return ECVariant();
    const int code = Read(Chromaticity(param), data);
    ECVariant v;
    // The code is taken over 1024 and rounded to three decimals, so 655 gives 0.640.
    v.SetReal(std::floor(code / 1024.0 * 1000 + 0.5) / 1000);
    return v;
}

void VESA_EDID::SetChromaticity(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (param < 27 || param > 34)
        return;
    if (!(value.Real >= 0 && value.Real <= 1)) {
        Message("Out of range - Possible range 0.000 - 1.000", EC_MSG_ERROR);
        return;
    }
    // 1.000 would need code 1024: the 10-bit field keeps its largest code.
    const int code = std::min(1023, static_cast<int>(value.Real * 1024 + 0.5));
    Write(Chromaticity(param), data, code);
}
