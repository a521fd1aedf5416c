// The HDMI video part of the HDMI vendor-specific data block: behind the
// latency bytes, the HDMI video byte V, the byte with HDMI_VIC_LEN and
// HDMI_3D_LEN, the HDMI VICs and the 3D part (3D_Structure_ALL, 3D_MASK,
// the entry list).
//
// Every node below "HDMI Video present" has the block as its Data and
// finds its byte again on every read and write, because a resize in
// another part moves it without rebuilding the node. A byte that cannot be
// found, or that lies beyond L, gives the node's failure text. Every size
// change goes through ResizeHdmiPart, which refuses to move anything in a
// block whose declared parts run past L.
#include "edid/cea861.h"

#include <functional>

#include "edid/cea861_hdmi_layout.h"
#include "platform/c_format.h"

namespace {

// HDMI 1.4b's HDMI VICs 1-4, in the style of the CEA video format names.
const wchar_t kHdmiVicNames[] = L"3840x2160p 29.97Hz/30Hz 16:9\r\n3840x2160p 25Hz 16:9\r\n"
                                L"3840x2160p 23.98Hz/24Hz 16:9\r\n4096x2160p 24Hz 256:135";
constexpr int kHdmiVicCount = 4;

const wchar_t kMultiChoices[] = L"No fields\r\n3D_Structure_ALL_15...0 present\r\n"
                                L"3D_Structure_ALL_15...0 and 3D_MASK_15...0 present";
const wchar_t kImageSizes[] = L"No additional Info\r\nCorrect aspect, size not guaranteed\r\n"
                              L"Correct size rounded to nearest 1cm\r\n"
                              L"Correct size divided by 5 cm, rounded to nearest 5cm";
const wchar_t kStructures[] = L"Frame Packing\r\nTop-and-Bottom\r\nSide-by-Side (Half)";
// 3D_Structure codes of the structure choices.
constexpr int kStructureCodes[3] = {0, 6, 8};

// Fields of the shared bit-field table. Of byte 8:
const ECBitField kVideoPresent = {{{8, 5, 1, 0}}};
// of the HDMI video byte V (Data = block + V; the count fields are the
// layout's):
const ECBitField k3dPresent = {{{0, 7, 1, 0}}};
const ECBitField kImageSize = {{{0, 3, 2, 0}}};
constexpr int kVideoReserved = 0x07;
// of a 3D entry (Data = its first byte) and its detail byte:
const ECBitField k2dVicOrder = {{{0, 4, 4, 0}}};
const ECBitField kStructure = {{{0, 0, 4, 0}}};
const ECBitField kDetail = {{{1, 4, 4, 0}}};
// of an HDMI VIC:
const ECBitField kWholeByte = {{{0, 0, 8, 0}}};
constexpr int kDetailReserved = 0x0F;

// 3D_Structure_ALL bits from S (bits 15-8 at S, 7-0 at S + 1).
struct AllFormat {
    const wchar_t *name;
    ECBitField bit;
};
const AllFormat kAllFormats[] = {
    {L"Frame Packing 3D format", {{{1, 0, 1, 0}}}},
    {L"Top and Bottom 3D format", {{{1, 6, 1, 0}}}},
    {L"Side-by-Side (half) 3D format", {{{0, 0, 1, 0}}}},
};
// What the three formats leave reserved, of S and S + 1.
constexpr uint8_t kAllReserved[2] = {0xFE, 0xBE};

// Bit k of 3D_MASK: bits 15-8 at S + 2, 7-0 at S + 3.
ECBitField MaskBit(int k)
{
    return {{{k < 8 ? 3 : 2, k % 8, 1, 0}}};
}

int Length(const uint8_t *block)
{
    return HdmiBlockLength(block);
}

// V, when it and V + 1 lie within the block.
int VideoByte(const uint8_t *block)
{
    const int v = FindHdmiVideoByte(block);
    return v != HdmiNotFound && v + 1 <= Length(block) ? v : HdmiNotFound;
}

// The bytes of 3D_Structure_ALL and 3D_MASK the block declares in front of
// its entry list; HdmiNotFound without V or with the reserved code.
int BytesInFrontOfEntries(const uint8_t *block)
{
    const int v = VideoByte(block);
    if (v == HdmiNotFound)
        return HdmiNotFound;
    return Hdmi3dAllAndMaskSize(static_cast<int>(ECReadField(Hdmi3dMulti, block + v)));
}

// S, when size bytes from it lie within the block.
int AllBytes(const uint8_t *block, int size)
{
    if (VideoByte(block) == HdmiNotFound)
        return HdmiNotFound;
    const int s = Find3dAllBytes(block);
    return s != HdmiNotFound && s + size - 1 <= Length(block) ? s : HdmiNotFound;
}

// Entry j, when its first byte lies within the block.
int Entry(const uint8_t *block, int j)
{
    return VideoByte(block) == HdmiNotFound ? HdmiNotFound : Find3dEntry(block, j);
}

// Entry j's detail byte, when the entry has one within the 3D part.
int DetailByte(const uint8_t *block, int j)
{
    const int e = Entry(block, j);
    return e != HdmiNotFound && (block[e] & 0x08) && e + 1 < Find3dPartEnd(block) ? e + 1 : HdmiNotFound;
}

// The end of the HDMI video part as its count bits declare it (one past
// its last byte).
int VideoPartEnd(const uint8_t *block)
{
    return FindHdmiVideoByte(block) + HdmiVideoPartSize(block);
}

// A resize inside the HDMI video part moves the bytes behind it; when the
// part claims bytes beyond L there is no sound place to move them to.
bool VideoPartFits(const uint8_t *block)
{
    return VideoByte(block) != HdmiNotFound && VideoPartEnd(block) <= Length(block) + 1;
}

ECVariant Choice(int index)
{
    return ECVariant::FromChoice(index);
}

// The one resize, then the re-encoding of a resized block; false when
// either refused it (a grown block that no longer fits in the CEA-861
// block is put back as it was).
bool Resize(CEA861 &codec, uint8_t *block, int start, int oldSize, int newSize,
            std::function<void(uint8_t *)> storeCount)
{
    if (!ResizeHdmiPart(codec, block, {start, oldSize, newSize, std::move(storeCount)}))
        return false;
    return codec.TryEncode();
}

// A field of the HDMI video part that its node finds again on every read
// and write: Locate gives the byte its Bits count from (HdmiNotFound when
// the byte is not within the block). Lists show the field minus Offset as
// their choice, ignore picks they lack and store index + Offset; numbers
// refuse values the field cannot hold; bits take 0 or 1.
struct LocatedField {
    int (*Locate)(const uint8_t *block, int param);
    ECBitField (*Bits)(int param);
    const char *ReadError;
    const char *WriteError;
    int Offset = 0;
    int Choices = 0;
};

ECEntry *AddLocatedField(CEA861 &codec, ECEntry *parent, EntryInfo *info, const LocatedField &f, uint8_t *block,
                         int param)
{
    const LocatedField *row = &f;
    const int kind = info->Kind();
    info->Getter = [&codec, row, kind](int p, uint8_t *b, EntryInfo *) {
        const int at = row->Locate(b, p);
        if (at == HdmiNotFound) {
            codec.Message(row->ReadError, EC_MSG_ERROR);
            // The fallback: 0, or for a list an unselected or empty value.
            return kind != ECT_LIST ? ECVariant::FromInt(0) : Choice(row->Offset ? -1 : 0);
        }
        const int value = static_cast<int>(ECReadField(row->Bits(p), b + at));
        return kind == ECT_LIST ? Choice(value - row->Offset) : ECVariant::FromInt(value);
    };
    info->Setter = [&codec, row, kind](int p, uint8_t *b, EntryInfo *, ECVariant v) {
        if (kind == ECT_LIST && (v.Int < 0 || v.Int >= row->Choices))
            return; // nothing chosen
        const int at = row->Locate(b, p);
        if (at == HdmiNotFound) {
            codec.Message(row->WriteError, EC_MSG_ERROR);
            return;
        }
        const ECBitField bits = row->Bits(p);
        const int max = (1 << bits.Pieces[0].Width) - 1;
        int value = kind == ECT_BIT ? (v.Int ? 1 : 0) : v.Int + row->Offset;
        if (kind == ECT_INT && (value < 0 || value > max)) {
            codec.Message(kv::formatC("Out of range - Possible range 0-%d", max), EC_MSG_ERROR);
            return;
        }
        ECWriteField(bits, b + at, static_cast<uint32_t>(value));
        codec.Encode();
    };
    return codec.Add(parent, info, block, param);
}

// Where the located fields count from.
int AtVideoByte(const uint8_t *block, int)
{
    return VideoByte(block);
}
int AtMaskBit(const uint8_t *block, int)
{
    return AllBytes(block, 4);
}
int AtAllBytes(const uint8_t *block, int)
{
    return AllBytes(block, 2);
}
int AtVic(const uint8_t *block, int k)
{
    const int list = VideoByte(block) == HdmiNotFound ? HdmiNotFound : FindHdmiVicList(block);
    if (list == HdmiNotFound || k >= static_cast<int>(ECReadField(HdmiVicLength, block + list - 2)) ||
        list + k > Length(block))
        return HdmiNotFound;
    return list + k;
}
int AtEntry(const uint8_t *block, int j)
{
    return Entry(block, j);
}
// The detail's bits count from the entry's byte.
int AtDetail(const uint8_t *block, int j)
{
    const int d = DetailByte(block, j);
    return d == HdmiNotFound ? HdmiNotFound : d - 1;
}

const LocatedField k3dPresentField = {&AtVideoByte, [](int) { return k3dPresent; }, "Error reading 3D_present bit",
                                      "Error writing 3D_present bit"};
const LocatedField kImageSizeField = {&AtVideoByte, [](int) { return kImageSize; }, "Error reading Image_size field",
                                      "Error writing Image_size field", 0, 4};
const LocatedField kMaskBitField = {&AtMaskBit, &MaskBit, "Error reading 3D mask bit", "Error writing 3D mask bit"};
// Param = the format's index in kAllFormats.
const LocatedField kAllFormatField = {&AtAllBytes, [](int i) { return kAllFormats[i].bit; },
                                      "Error reading 3D structure bit", "Error writing 3D structure bit"};
// A VIC byte shows line byte - 1: 0 and those beyond the table read
// "Index reference out of range".
const LocatedField kVicField = {&AtVic, [](int) { return kWholeByte; }, "Error reading VIC", "Error writing VIC", 1,
                                kHdmiVicCount};
const LocatedField k2dVicOrderField = {&AtEntry, [](int) { return k2dVicOrder; },
                                       "Error reading 2D_VIC_Order_X field", "Error writing 2D_VIC_Order_X field"};
const LocatedField kDetailField = {&AtDetail, [](int) { return kDetail; }, "Error reading 3D_Detail_X field",
                                   "Error writing 3D_Detail_X field"};

} // namespace

void CEA861::SetHdmiVideoPresent(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    uint8_t *block = data - 8;
    const bool present = ECReadField(kVideoPresent, block) != 0;
    const int v = FindHdmiVideoByte(block);
    if (v == HdmiNotFound || value.Int < 0 || value.Int > 1 || (value.Int == 1) == present)
        return;
    // The rethink re-encodes.
    ResizeHdmiPart(*this, block,
                   {v, present ? HdmiVideoPartSize(block) : 0, present ? 0 : 2,
                    [present](uint8_t *b) { ECWriteField(kVideoPresent, b, present ? 0 : 1); }});
}

void CEA861::BuildHdmiVideo(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data - 8;
    if (VideoByte(block) == HdmiNotFound)
        return;

    AddLocatedField(*this, node, MakeEntryInfo(ECT_BIT, L"3D_present", L" present", L"", nullptr, nullptr),
                    k3dPresentField, block, 0);

    ECEntry *multi = Add(node,
                         MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET, L"3D_Multi_preset", kMultiChoices, L"",
                                       ECBindSetter<&CEA861::Set3dMulti>(this),
                                       [this](int, uint8_t *b, EntryInfo *) {
                                           const int v = VideoByte(b);
                                           if (v == HdmiNotFound) {
                                               Message("Error reading 3D_Multi_present field", EC_MSG_ERROR);
                                               return ECVariant::FromText(L"");
                                           }
                                           const int code = static_cast<int>(ECReadField(Hdmi3dMulti, b + v));
                                           return code == 3 ? ECVariant::FromText(L"Reserved for future use")
                                                            : Choice(code);
                                       }),
                         block, 0, ECBindRethink<&CEA861::Build3dAll>(this));
    Build3dAll(multi);

    AddLocatedField(*this, node, MakeEntryInfo(ECT_LIST, L"Image_size", kImageSizes, L"", nullptr, nullptr),
                    kImageSizeField, block, 0);

    ECEntry *vicLength = Add(node,
                             MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_SET, L"HDMI_VIC_LEN", L"", L"0-7",
                                           ECBindSetter<&CEA861::SetHdmiVicLength>(this),
                                           [this](int, uint8_t *b, EntryInfo *) {
                                               const int v = VideoByte(b);
                                               if (v == HdmiNotFound)
                                                   Message("Error reading HDMI_VIC_LEN field", EC_MSG_ERROR);
                                               Scratch.SetInt(v == HdmiNotFound
                                                                  ? 0
                                                                  : static_cast<int>(ECReadField(HdmiVicLength, b + v)));
                                               return Scratch;
                                           }),
                             block, 0, ECBindRethink<&CEA861::BuildHdmiVicList>(this));
    BuildHdmiVicList(vicLength);

    ECEntry *entries = Add(node,
                           MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_SET, L"Additional 3D format info", L"",
                                         L"0-31 Entries", ECBindSetter<&CEA861::Set3dListLength>(this),
                                         [this](int, uint8_t *b, EntryInfo *) {
                                             const int inFront = BytesInFrontOfEntries(b);
                                             if (inFront == HdmiNotFound) {
                                                 Message("Error reading Additional 3D format info length field",
                                                         EC_MSG_ERROR);
                                                 Scratch.SetInt(0);
                                             } else {
                                                 Scratch.SetInt(static_cast<int>(
                                                                    ECReadField(Hdmi3dLength, b + VideoByte(b))) -
                                                                inFront);
                                             }
                                             return Scratch;
                                         }),
                           block, 0, ECBindRethink<&CEA861::Build3dEntryList>(this));
    Build3dEntryList(entries);

    Add(node,
        MakeEntryInfo(
            ECT_ACTION, L"Reserved bits, (HDMI_video_present)", L"", L"",
            [this](int, uint8_t *b, EntryInfo *, ECVariant) {
                const int v = VideoByte(b);
                if (v == HdmiNotFound) {
                    Message("Error writing Reserved bits field", EC_MSG_ERROR);
                    return;
                }
                b[v] = static_cast<uint8_t>(b[v] & ~kVideoReserved);
                Encode();
            },
            [this](int, uint8_t *b, EntryInfo *) {
                const int v = VideoByte(b);
                if (v == HdmiNotFound) {
                    Message("Error reading Reserved bits field", EC_MSG_ERROR);
                    Scratch.SetInt(0);
                    return Scratch;
                }
                return ECVariant::FromText((b[v] & kVideoReserved) ? L"Bad" : L"Good");
            }),
        block);
}

void CEA861::Set3dMulti(int, uint8_t *block, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > 2)
        return; // nothing chosen
    const int v = VideoByte(block);
    if (v == HdmiNotFound) {
        Message("Error writing 3D_Multi_present field", EC_MSG_ERROR);
        return;
    }
    const int present = Hdmi3dAllAndMaskSize(static_cast<int>(ECReadField(Hdmi3dMulti, block + v)));
    const int wanted = Hdmi3dAllAndMaskSize(value.Int);
    if (wanted == present) {
        Encode();
        return;
    }
    const int length3d = static_cast<int>(ECReadField(Hdmi3dLength, block + v));
    // A reserved code has no size to take off; a 3D part shorter than its
    // ALL and MASK bytes has none to keep.
    if (present == HdmiNotFound || length3d < present || !VideoPartFits(block)) {
        Message(HdmiInvalidEncoding, EC_MSG_ERROR);
        return;
    }
    Resize(*this, block, Find3dAllBytes(block), present, wanted,
           [v, length3d, present, wanted, index = value.Int](uint8_t *b) {
               ECWriteField(Hdmi3dLength, b + v, static_cast<uint32_t>(length3d + wanted - present));
               ECWriteField(Hdmi3dMulti, b + v, static_cast<uint32_t>(index));
           });
}

void CEA861::Build3dAll(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    const int v = VideoByte(block);
    if (v == HdmiNotFound)
        return;
    const int code = static_cast<int>(ECReadField(Hdmi3dMulti, block + v));
    // Only the bytes that lie within the block get nodes.
    if (code == 0 || code == 3 || AllBytes(block, 2) == HdmiNotFound)
        return;
    if (code == 2 && AllBytes(block, 4) != HdmiNotFound)
        for (int k = 0; k < 16; ++k)
            AddLocatedField(*this, node,
                            MakeEntryInfo(ECT_BIT, kv::formatC(L"3D Mask bit, VIC Index %d", k), L" 3D enabled",
                                          L"", nullptr, nullptr),
                            kMaskBitField, block, k);
    for (int i = 0; i < 3; ++i)
        AddLocatedField(*this, node,
                        MakeEntryInfo(ECT_BIT, kAllFormats[i].name, L" supported", L"", nullptr, nullptr),
                        kAllFormatField, block, i);
    Add(node,
        MakeEntryInfo(
            ECT_ACTION, L"Reserved (3D format)", L"", L"",
            [this](int, uint8_t *b, EntryInfo *, ECVariant) {
                const int s = AllBytes(b, 2);
                if (s == HdmiNotFound) {
                    Message("Error writing 3D structure reserved bits", EC_MSG_ERROR);
                    return;
                }
                for (int i = 0; i < 2; ++i)
                    b[s + i] = static_cast<uint8_t>(b[s + i] & ~kAllReserved[i]);
                Encode();
            },
            [this](int, uint8_t *b, EntryInfo *) {
                const int s = AllBytes(b, 2);
                if (s == HdmiNotFound) {
                    Message("Error reading 3D structure reserved bits", EC_MSG_ERROR);
                    return ECVariant::FromText(L"Unkown");
                }
                const bool bad = (b[s] & kAllReserved[0]) || (b[s + 1] & kAllReserved[1]);
                return ECVariant::FromText(bad ? L"Bad" : L"Good");
            }),
        block);
}

void CEA861::SetHdmiVicLength(int, uint8_t *block, EntryInfo *, ECVariant value)
{
    const int v = VideoByte(block);
    if (v == HdmiNotFound) {
        Message("Error writing HDMI_VIC_LEN field", EC_MSG_ERROR);
        return;
    }
    if (value.Int < 0 || value.Int > 7) {
        Message("Out of range - Possible range 0-7", EC_MSG_ERROR);
        return;
    }
    if (!VideoPartFits(block)) {
        Message(HdmiInvalidEncoding, EC_MSG_ERROR);
        return;
    }
    Resize(*this, block, v + 2, static_cast<int>(ECReadField(HdmiVicLength, block + v)), value.Int,
           [v, n = value.Int](uint8_t *b) { ECWriteField(HdmiVicLength, b + v, static_cast<uint32_t>(n)); });
}

void CEA861::BuildHdmiVicList(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    const int list = VideoByte(block) == HdmiNotFound ? HdmiNotFound : FindHdmiVicList(block);
    if (list == HdmiNotFound)
        return;
    const int count = static_cast<int>(ECReadField(HdmiVicLength, block + list - 2));
    // Only the VICs that lie within the block.
    for (int k = 0; k < count && list + k <= Length(block); ++k)
        AddLocatedField(*this, node,
                        MakeEntryInfo(ECT_LIST, kv::formatC(L"VIC_%d", k), kHdmiVicNames, L"", nullptr, nullptr),
                        kVicField, block, k);
}

void CEA861::Set3dListLength(int, uint8_t *block, EntryInfo *, ECVariant value)
{
    const int inFront = BytesInFrontOfEntries(block);
    if (inFront == HdmiNotFound) {
        Message("Error writing Additional 3D format info length field", EC_MSG_ERROR);
        return;
    }
    const int v = VideoByte(block);
    const int length3d = static_cast<int>(ECReadField(Hdmi3dLength, block + v));
    const int start = Find3dEntry(block, Hdmi3dListStart);
    const int present = length3d - inFront;
    const int wanted = value.Int;
    auto refuseLength = [&] {
        Message(kv::formatC("Structural sanity test: Length %d is invalid for this structure.", wanted),
                EC_MSG_ERROR);
    };
    if (wanted < 0) {
        refuseLength();
        return;
    }
    if (present < 0 || !VideoPartFits(block)) {
        Message(HdmiInvalidEncoding, EC_MSG_ERROR);
        return;
    }
    // A shrink keeps whole entries: the new end must fall where an entry
    // starts, or right behind the last one.
    int at = 0;
    while (at < wanted && wanted < present)
        at += (block[start + at] & 0x08) ? 2 : 1;
    if (wanted < present && at != wanted) {
        refuseLength();
        return;
    }
    Resize(*this, block, start, present, wanted, [v, n = length3d + wanted - present](uint8_t *b) {
        ECWriteField(Hdmi3dLength, b + v, static_cast<uint32_t>(n));
    });
}

void CEA861::Build3dEntryList(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    if (Entry(block, 0) == HdmiNotFound)
        return;
    for (int j = 0; Entry(block, j) != HdmiNotFound; ++j) {
        const int k = j + 1;
        AddLocatedField(
            *this, node,
            MakeEntryInfo(ECT_INT, kv::formatC(L"2D_VIC_Order_%d", k), L"", L"VIC Index 0 - 15", nullptr, nullptr),
            k2dVicOrderField, block, j);
        ECEntry *structure = Add(
            node,
            MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET, kv::formatC(L"3D_Structure_%d", k), kStructures, L"",
                          ECBindSetter<&CEA861::Set3dStructure>(this),
                          [this](int entry, uint8_t *b, EntryInfo *) {
                              const int e = Entry(b, entry);
                              if (e == HdmiNotFound) {
                                  Message("Error reading 3D_Structure_X field", EC_MSG_ERROR);
                                  return ECVariant::FromInt(0);
                              }
                              const int code = static_cast<int>(ECReadField(kStructure, b + e));
                              for (int i = 0; i < 3; ++i)
                                  if (code == kStructureCodes[i])
                                      return Choice(i);
                              return ECVariant::FromText(L"Invalid");
                          }),
            block, j, ECBindRethink<&CEA861::Build3dDetail>(this));
        Build3dDetail(structure);
    }
}

void CEA861::Set3dStructure(int entry, uint8_t *block, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > 2)
        return; // nothing chosen
    const int e = Entry(block, entry);
    if (e == HdmiNotFound) {
        Message("Error writing 3D_Structure_X field", EC_MSG_ERROR);
        return;
    }
    const int v = VideoByte(block);
    const int code = kStructureCodes[value.Int];
    const bool had = (block[e] & 0x08) != 0;
    const bool needs = code == 8;
    if (had != needs) {
        // Only an entry of the declared list (with its detail byte) changes
        // the list's size.
        if (!VideoPartFits(block) || e + (had ? 1 : 0) >= VideoPartEnd(block)) {
            Message(HdmiInvalidEncoding, EC_MSG_ERROR);
            return;
        }
        const int n = static_cast<int>(ECReadField(Hdmi3dLength, block + v)) + (needs ? 1 : -1);
        if (!Resize(*this, block, e + 1, had ? 1 : 0, needs ? 1 : 0,
                    [v, n](uint8_t *b) { ECWriteField(Hdmi3dLength, b + v, static_cast<uint32_t>(n)); }))
            return;
    }
    ECWriteField(kStructure, block + e, static_cast<uint32_t>(code));
    Encode();
}

void CEA861::Build3dDetail(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    if (DetailByte(block, node->Param) == HdmiNotFound)
        return;
    AddLocatedField(*this, node,
                    MakeEntryInfo(ECT_INT, L"3D_Detail_X", L"", L"3D Detail 0 - 15", nullptr, nullptr), kDetailField,
                    block, node->Param);
    Add(node,
        MakeEntryInfo(
            ECT_ACTION, L"3D detail reserved bits", L"", L"",
            [this](int entry, uint8_t *b, EntryInfo *, ECVariant) {
                const int d = DetailByte(b, entry);
                if (d == HdmiNotFound) {
                    Message("Error writing 3D_Reserved_X field", EC_MSG_ERROR);
                    return;
                }
                b[d] = static_cast<uint8_t>(b[d] & ~kDetailReserved);
                Encode();
            },
            [this](int entry, uint8_t *b, EntryInfo *) {
                const int d = DetailByte(b, entry);
                if (d == HdmiNotFound)
                    Message("Error reading 3D_Reserved_X field", EC_MSG_ERROR);
                Scratch.SetInt(d != HdmiNotFound && (b[d] & kDetailReserved) == 0 ? 1 : 0);
                return Scratch;
            }),
        block, node->Param);
}
