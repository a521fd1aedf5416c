// The colour point descriptor (tag FBh): one or two white points, each an
// index, two 10-bit chromaticity coordinates and a gamma.
#include <algorithm>
#include <cmath>

#include "edid/display_descriptor.h"
#include "edid/ec_bit_field.h"

namespace {

// Relative to the byte holding the low bits: x then y.
const ECBitField kCoordinate[2] = {{{{1, 0, 8, 2}, {0, 2, 2, 0}}}, {{{2, 0, 8, 2}, {0, 0, 2, 0}}}};

// Byte 10 is the second white point's index. A value of 0 there means the second point is
// undefined, and BuildSecondWhitePoint tests the same byte.
const ECBitField kSecondIndex = {{{10, 0, 8, 0}}};

// The index of the first white point and of the second (Data = the index).
const ECHelper::IntField kWhiteIndex[2] = {
    {L"White Point Index Number", L"1 - 255", {{{0, 0, 8, 0}}}, 1, 255, 1, 0, "Out of range - Possible range 1 - 255"},
    {L"White Point Index Number", L"2 - 255", {{{0, 0, 8, 0}}}, 2, 255, 1, 0, "Out of range - Possible range 2 - 255"},
};

} // namespace

// The first white point has its index at byte 5, its coordinates relative to byte 6, and its gamma
// at byte 9.
void DisplayDescriptor::BuildColorPointTree(ECEntry *root)
{
    uint8_t *d = root->Data;
    AddReservedByte(root, L"RESERVED Byte 5", d + 4);
    AddWhitePoint(root, d + 5, 1, d + 6, d + 9);
    AddFixedBytes(root, L"RESERVED range", ColorPointPadding);
    // Its Data is byte 0, so GetSecondPoint can read byte 10 through kSecondIndex. The rethink
    // rebuilds the point's fields when it is switched between Defined and Undefined.
    auto *second = Add(root,
                       MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET, L"Second White point definition",
                                     L"Defined\r\nUndefined", L"",
                                     ECBindSetter<&DisplayDescriptor::SetSecondPoint>(this),
                                     ECBindGetter<&DisplayDescriptor::GetSecondPoint>(this)),
                       d, 0, ECBindRethink<&DisplayDescriptor::BuildSecondWhitePoint>(this));
    BuildSecondWhitePoint(second);
}

// The index, the two coordinates and the gamma of one white point; returns
// the gamma node.
ECEntry *DisplayDescriptor::AddWhitePoint(ECEntry *parent, uint8_t *index, int firstIndex, uint8_t *lowBits,
                                          uint8_t *gamma)
{
    // firstIndex 1 picks the 1-255 range; any other value picks 2-255.
    AddIntField(parent, kWhiteIndex[firstIndex == 1 ? 0 : 1], index);
    const wchar_t *const names[2] = {L"White point x-coord", L"White point y-coord"};
    for (int axis = 0; axis < 2; ++axis) {
        // Param stays 0, as for every node; the axis is bound here.
        ECGetter get = [this, axis](int, uint8_t *data, EntryInfo *info) {
            return GetWhiteCoordinate(axis, data, info);
        };
        ECSetter set = [this, axis](int, uint8_t *data, EntryInfo *info, ECVariant value) {
            SetWhiteCoordinate(axis, data, info, std::move(value));
        };
        // Both coordinate nodes share the low-bits byte as Data, which is why the axis travels in
        // the closure rather than in Data.
        Add(parent, MakeEntryInfo(ECT_FLOAT, names[axis], L"%g", L"0.0000 - 1.0000", set, get),
            lowBits);
    }
    return Add(parent,
               MakeEntryInfo(ECT_FLOAT, L"Gamma", L"%g", L"1.00 - 3.54",
                             ECBindSetter<&DisplayDescriptor::SetWhiteGamma>(this),
                             ECBindGetter<&DisplayDescriptor::GetWhiteGamma>(this)),
               gamma);
}

void DisplayDescriptor::BuildSecondWhitePoint(ECEntry *node)
{
    node->DeleteChilds();
    uint8_t *d = node->Data;
    // A nonzero index at byte 10 gives the second point the same layout as the first, shifted by
    // five bytes (10, 11, 14). A zero index shows the bytes as filler instead.
    if (d[10] != 0)
        AddWhitePoint(node, d + 10, 2, d + 11, d + 14);
    else
        AddFixedBytes(node, L"Pt2 RESERVED", SecondPointZeros);
}

ECVariant DisplayDescriptor::GetWhiteCoordinate(int axis, uint8_t *data, EntryInfo *)
{
    // The 10-bit code is divided by 1024 and rounded to three decimals. For example, code 655
    // gives 0.6396..., shown as 0.640.
    const double raw = ECReadField(kCoordinate[axis & 1], data);
    return ECVariant::FromReal(std::floor(raw / 1024 * 1000 + 0.5) / 1000);
}

void DisplayDescriptor::SetWhiteCoordinate(int axis, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Written as a negated range test, so a NaN value is refused as well.
    if (!(value.Real >= 0 && value.Real <= 1)) {
        Message("Out of range - Possible range 0.000 - 1.000", EC_MSG_ERROR);
        return;
    }
    // Rounds to the nearest code. For example, 0.64 × 1024 = 655.36, plus 0.5, gives 655.
    int raw = static_cast<int>(value.Real * 1024 + 0.5);
    // Values from 1023.5/1024 up would need 1024: the 10-bit field keeps its largest code.
    if (raw > 1023) {
        Message("Precision - Coordinate stored as 0.999", EC_MSG_WARNING);
        raw = 1023;
    }
    ECWriteField(kCoordinate[axis & 1], data, static_cast<uint32_t>(raw));
}

ECVariant DisplayDescriptor::GetWhiteGamma(int, uint8_t *data, EntryInfo *info)
{
    // FFh marks the gamma undefined; the prefix says so, and the value is left empty.
    if (*data == 0xFF) {
        info->Prefix = L"[Undefined]";
        return ECVariant::FromText(L"");
    }
    info->Prefix.clear();
    // Code 120 shows 2.20.
    return ECVariant::FromReal(*data / 100.0 + 1);
}

void DisplayDescriptor::SetWhiteGamma(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // trunc(g × 100 − 99.5) rounds to the nearest code: 2.2 gives 120.5, truncated to 120. The
    // limit of 254 keeps FFh free as the undefined mark: 3.54 gives 254, while 3.55 gives 255 and
    // is refused.
    const double code = std::trunc(value.Real * 100 - 99.5);
    if (!(code >= 0 && code <= 254)) {
        Message("Out of range - Possible range 1.00 - 3.54", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(code);
}

ECVariant DisplayDescriptor::GetSecondPoint(int, uint8_t *data, EntryInfo *info)
{
    const uint32_t index = ECReadField(kSecondIndex, data);
    // Index 1 is flagged because the second point's index range starts at 2 (see kWhiteIndex).
    info->Prefix = index == 1 ? L"[Invalid white point index]" : L"";
    return ECVariant::FromText(index == 0 ? L"Undefined" : L"Defined");
}

void DisplayDescriptor::SetSecondPoint(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    // Choice 0 (Defined) writes index 2, the lowest valid one, so BuildSecondWhitePoint adds the
    // point's fields. Choice 1, or any other index, writes 0.
    ECWriteField(kSecondIndex, data, value.Int == 0 ? 2 : 0);
}
