/*
 * Builds and edits the two-byte standard timing code through bit fields: the first byte holds the
 * X resolution, the second the aspect ratio index and refresh rate. AddTiming creates the
 * Defined/Undefined list node, and BuildTiming, normally reached through that node's rethink,
 * rebuilds the four child fields when the code is defined. Each child's getter and setter decode
 * or encode its part of the bytes, reporting range and precision problems through the owner.
 */
#include "edid/ec_standard_timing.h"

#include "edid/ec_bit_field.h"
#include "edid/ec_text.h"

#include <iterator>

namespace {

// Y over X for each aspect list item in order: 16:10 gives 0.625, 4:3 gives 0.75, 5:4 gives 0.8,
// 16:9 gives 0.5625.
const double kAspectRatio[4] = {0.625, 0.75, 0.8, 0.5625};

// Of the code's first byte.
const ECBitField kXCode = {{{0, 0, 8, 0}}};
// Of its second byte.
const ECBitField kAspectCode = {{{0, 6, 2, 0}}};
const ECBitField kRefreshCode = {{{0, 0, 6, 0}}};

int Read(const ECBitField &field, const uint8_t *data)
{
    return static_cast<int>(ECReadField(field, data));
}

int XResolution(const uint8_t *data)
{
    // Code 1 gives 256 and code 255 gives 2288; code 0 gives 248, which GetXResolution marks
    // reserved.
    return Read(kXCode, data) * 8 + 248;
}

} // namespace

ECEntry *ECStandardTimingFields::AddTiming(ECEntry *parent, int number, uint8_t *code, ECRethinkFn rethink)
{
    // The names every block uses, as literals a node borrows.
    static const wchar_t *const kNames[] = {
        L"Timing 0", L"Timing 1", L"Timing 2",  L"Timing 3",  L"Timing 4",  L"Timing 5",  L"Timing 6", L"Timing 7",
        L"Timing 8", L"Timing 9", L"Timing 10", L"Timing 11", L"Timing 12", L"Timing 13", L"Timing 14"};
    EntryInfo *info = MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN,
                                    ECLabel::Numbered(kNames, std::size(kNames), number, L"Timing %d"),
                                    L"Defined\r\nUndefined", L"",
                                    ECBindSetter<&ECStandardTimingFields::SetState>(this),
                                    ECBindGetter<&ECStandardTimingFields::GetState>(this));
    auto *node = new ECEntry(tree_, parent, info, code, 0, std::move(rethink));
    // Builds the children once so a defined code shows its fields right after it is added.
    node->Rethink(node);
    return node;
}

void ECStandardTimingFields::BuildTiming(ECEntry *node)
{
    // Clearing first keeps repeated rethinks from stacking children; the 01 01 code stays
    // childless.
    node->DeleteChilds();
    uint8_t *d = node->Data;
    if (d[0] == 0x01 && d[1] == 0x01)
        return;
    new ECEntry(tree_, node,
                MakeEntryInfo(ECT_INT, L"X-Resolution", L"", L"256 - 2288 pixels, 8 pixel accuracy",
                              ECBindSetter<&ECStandardTimingFields::SetXResolution>(this),
                              ECBindGetter<&ECStandardTimingFields::GetXResolution>(this)),
                d, 0);
    new ECEntry(tree_, node,
                MakeEntryInfo(ECT_INT | ECT_READ_ONLY, L"Y-Resolution", L"", L"Determined with aspect ratio", nullptr,
                              ECBindGetter<&ECStandardTimingFields::GetYResolution>(this)),
                d, 0);
    // Aspect and refresh nodes point at the second byte, which their handlers read directly.
    new ECEntry(tree_, node,
                MakeEntryInfo(ECT_LIST, L"Aspect ratio", L"16:10\r\n4:3\r\n5:4\r\n16:9", L"",
                              ECBindSetter<&ECStandardTimingFields::SetAspect>(this),
                              ECBindGetter<&ECStandardTimingFields::GetAspect>(this)),
                d + 1, 0);
    new ECEntry(tree_, node,
                MakeEntryInfo(ECT_INT, L"Refresh rate", L"", L"60 - 128Hz",
                              ECBindSetter<&ECStandardTimingFields::SetRefresh>(this),
                              ECBindGetter<&ECStandardTimingFields::GetRefresh>(this)),
                d + 1, 0);
}

ECVariant ECStandardTimingFields::GetState(int, uint8_t *data, EntryInfo *)
{
    return ECVariant::FromText(data[0] == 0x01 && data[1] == 0x01 ? L"Undefined" : L"Defined");
}

void ECStandardTimingFields::SetState(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int == -1)
        return; // nothing chosen
    // "Defined" always starts from 1600 x 1200 at 60 Hz.
    const bool undefined = value.Int == 1;
    // Item 1 is Undefined; item 0 writes A9 40 whatever the code held: X is 169*8+248 = 1600,
    // aspect 1 (4:3) gives 1200, refresh code 0 gives 60 Hz.
    data[0] = undefined ? 0x01 : 0xA9;
    data[1] = undefined ? 0x01 : 0x40;
}

ECVariant ECStandardTimingFields::GetXResolution(int, uint8_t *data, EntryInfo *info)
{
    info->Suffix = data[0] == 0 ? L" [RESERVED]" : L"";
    return ECVariant::FromInt(XResolution(data));
}

void ECStandardTimingFields::SetXResolution(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 256 || value.Int > 2288) {
        owner_->Message("Out of range - Possible range 256 - 2288", EC_MSG_ERROR);
        return;
    }
    if (value.Int % 8 != 0)
        owner_->Message("Precision - X-Resolution may only be set with precision of 8 pixels", EC_MSG_WARNING);
    // Rounds to the nearest multiple of 8, halves up: 1600 gives 1604/8 - 31 = 169, 1604 gives 170
    // (shown as 1608); 2288 gives 255, the field's top.
    ECWriteField(kXCode, data, static_cast<uint32_t>((value.Int + 4) / 8 - 31));
}

ECVariant ECStandardTimingFields::GetYResolution(int, uint8_t *data, EntryInfo *)
{
    // Read from the first byte, so the aspect code is taken at data + 1; e.g. 1600 at 4:3 gives
    // 1200, truncated toward zero.
    return ECVariant::FromInt(static_cast<int>(XResolution(data) * kAspectRatio[Read(kAspectCode, data + 1)]));
}

ECVariant ECStandardTimingFields::GetAspect(int, uint8_t *data, EntryInfo *info)
{
    return ECVariant::FromText(ECLine(info->Format.view(), static_cast<size_t>(Read(kAspectCode, data))));
}

void ECStandardTimingFields::SetAspect(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Out-of-range indexes, including the -1 of no pick, are ignored without a message.
    if (value.Int < 0 || value.Int > 3)
        return;
    ECWriteField(kAspectCode, data, static_cast<uint32_t>(value.Int));
}

ECVariant ECStandardTimingFields::GetRefresh(int, uint8_t *data, EntryInfo *)
{
    // The 6-bit code maps 0..63 to 60..123 Hz.
    return ECVariant::FromInt(Read(kRefreshCode, data) + 60);
}

void ECStandardTimingFields::SetRefresh(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 60 || value.Int > 128) {
        owner_->Message("Out of range - Possible range 60 - 128Hz", EC_MSG_ERROR);
        return;
    }
    // The 6-bit field ends at 123 Hz; higher rates keep the largest code.
    int code = value.Int - 60;
    if (code > 0x3F) {
        owner_->Message("Precision - Refresh rate stored as 123Hz", EC_MSG_WARNING);
        code = 0x3F;
    }
    ECWriteField(kRefreshCode, data, static_cast<uint32_t>(code));
}
