// Content of the vendor-specific data block (tag 3): the HDMI block
// (identifier 000C03h) field by field up to its latency bytes, any other
// vendor's block as identifier and raw payload bytes. Data of the type node
// is the slot; offsets below count from the block's header. The HDMI
// video part behind the latency bytes is built in cea861_hdmi_video.cpp.
//
// Edits that add or remove bytes (extension fields, latency fields) go
// through ResizeHdmiPart, which keeps the bytes behind the part and refuses
// a block whose parts run past its length.
#include "edid/cea861.h"

#include <string>

#include "edid/cea861_hdmi_layout.h"
#include "platform/c_format.h"

namespace {

constexpr uint32_t kHdmiOui = 0x000C03;
const ECBitField kLength = {{{0, 0, 5, 0}}};
const ECBitField kOui = {{{1, 0, 8, 0}, {2, 0, 8, 8}, {3, 0, 8, 16}}};
// Of the address bytes (Data = byte 4): A, B, C, D.
const ECBitField kAddress[4] = {{{{0, 4, 4, 0}}}, {{{0, 0, 4, 0}}}, {{{1, 4, 4, 0}}}, {{{1, 0, 4, 0}}}};
// Of byte 8: the latency code.
const ECBitField kLatencyCode = {{{0, 6, 2, 0}}};

const wchar_t kVendorKinds[] = L"HDMI VSDB\r\nOther";
const wchar_t kLatencyChoices[] = L"No latency fields\r\n2 Latency fields present\r\n4 Latency fields present";
// The latency code of each choice, and the latency bytes it gives.
const uint32_t kLatencyCodes[3] = {0, 2, 3};

// The extension fields are bytes 6 to 8.
constexpr int kFirstExtension = 6;
constexpr int kLastExtension = 8;

struct NamedBit {
    const wchar_t *name;
    int byte;
    int bit;
};
const NamedBit kByte6Flags[] = {{L"_AI", 6, 7},       {L"48bit/pixel", 6, 6}, {L"36bit/pixel", 6, 5},
                                {L"30bit/pixel", 6, 4}, {L"Y444", 6, 3},        {L"DVI_Dual", 6, 0}};
const NamedBit kContentTypes[] = {{L"Content type 'Graphics (text)'", 8, 0},
                                  {L"Content type 'Photo'", 8, 1},
                                  {L"Content type 'Cinema'", 8, 2},
                                  {L"Content type 'Game'", 8, 3}};

const wchar_t *const kTwoLatencies[] = {L"Any Video Latency", L"Any Audio Latency"};
const wchar_t *const kFourLatencies[] = {L"Video Latency", L"Audio Latency", L"Interlaced Video Latency",
                                         L"Interlaced Audio Latency"};

bool IsHdmi(const uint8_t *block)
{
    return ECReadField(kOui, block) == kHdmiOui;
}

// The address's four parts from text, D first: each part is the text after
// the last point of what is left, or all of it when it holds no point (and
// then also serves the parts before it). False when the text runs out.
bool ParseAddress(std::wstring text, int parts[4])
{
    for (int i = 3; i >= 0; --i) {
        if (text.empty())
            return false;
        const size_t point = text.rfind(L'.');
        std::wstring part = text;
        if (point != std::wstring::npos) {
            part = text.substr(point + 1);
            text.resize(point);
        }
        size_t digits = 0;
        while (digits < part.size() && part[digits] >= L'0' && part[digits] <= L'9' && digits < 9)
            ++digits;
        parts[i] = digits ? std::stoi(part.substr(0, digits)) : 0;
    }
    return true;
}

// A byte counting steps of step from 0 to max: refuses a value outside that
// range (level 16) and warns when it is not a whole number of steps (level
// 32). True when the value may be stored.
bool SteppedValueFits(CEA861 &codec, int value, int max, int step, const char *outOfRange, const char *precision)
{
    if (value < 0 || value > max) {
        codec.Message(outOfRange, EC_MSG_ERROR);
        return false;
    }
    if (value % step != 0)
        codec.Message(precision, EC_MSG_WARNING);
    return true;
}

} // namespace

void CEA861::BuildVendorSpecificBlock(ECEntry *node)
{
    ECEntry *kind = Add(node,
                        MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Vendor specific data block",
                                      kVendorKinds, L"", ECBindSetter<&CEA861::SetVendorKind>(this),
                                      ECBindGetter<&CEA861::GetVendorKind>(this)),
                        node->Data, 0, ECBindRethink<&CEA861::BuildVendorBlock>(this));
    BuildVendorBlock(kind);
}

ECVariant CEA861::GetVendorKind(int, uint8_t *data, EntryInfo *)
{
    Scratch.SetText(IsHdmi(data) ? L"HDMI VSDB" : L"Other");
    return Scratch;
}

void CEA861::SetVendorKind(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Nothing chosen, or the kind the block already is: its content stays.
    if (value.Int < 0 || value.Int > 1 || (value.Int == 0) == IsHdmi(data))
        return;
    const bool hdmi = value.Int == 0;
    ECWriteField(kOui, data, hdmi ? kHdmiOui : 0);
    ECWriteField(kLength, data, hdmi ? 5 : 3);
    Encode();
}

void CEA861::BuildVendorBlock(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    if (!IsHdmi(block)) {
        AddVendorIdAndPayload(node, L"IEEE registration Identification", block + 1,
                              ECBindRethink<&CEA861::BuildVendorPayload>(this));
        return;
    }
    // The address lies in bytes 4 and 5: shown only when the block has them.
    if (HdmiBlockLength(block) >= 5)
        Add(node,
            MakeEntryInfo(ECT_TEXT, L"Component physical address", L"", L"0.0.0.0 -> 15.15.15.15",
                          ECBindSetter<&CEA861::SetPhysicalAddress>(this),
                          ECBindGetter<&CEA861::GetPhysicalAddress>(this)),
            block + 4);
    ECEntry *extension = Add(node,
                             MakeEntryInfo(ECT_BIT | ECT_RETHINK_ON_SET, L"Extension fields", L" present", L"",
                                           ECBindSetter<&CEA861::SetExtensionFields>(this),
                                           ECBindGetter<&CEA861::GetExtensionFields>(this)),
                             block, 0, ECBindRethink<&CEA861::BuildHdmiExtension>(this));
    BuildHdmiExtension(extension);
}

ECVariant CEA861::GetPhysicalAddress(int, uint8_t *data, EntryInfo *)
{
    Scratch.SetText(kv::formatC(L"%d.%d.%d.%d", static_cast<int>(ECReadField(kAddress[0], data)),
                                static_cast<int>(ECReadField(kAddress[1], data)),
                                static_cast<int>(ECReadField(kAddress[2], data)),
                                static_cast<int>(ECReadField(kAddress[3], data))));
    return Scratch;
}

void CEA861::SetPhysicalAddress(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    int parts[4] = {};
    if (!ParseAddress(value.Text, parts)) {
        Message("Invalid address - Format must be A.B.C.D", EC_MSG_ERROR);
        return;
    }
    for (int part : parts)
        if (part < 0 || part > 15) {
            Message("Address value out of range - Each address value must be in range 0-15", EC_MSG_ERROR);
            return;
        }
    for (int i = 0; i < 4; ++i)
        ECWriteField(kAddress[i], data, static_cast<uint32_t>(parts[i]));
    Encode();
}

ECVariant CEA861::GetExtensionFields(int, uint8_t *data, EntryInfo *info)
{
    const int length = HdmiBlockLength(data);
    info->Prefix = length == 6 || length == 7 ? L"[Partial]" : L"";
    Scratch.SetBool(length >= kFirstExtension);
    return Scratch;
}

void CEA861::SetExtensionFields(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    const int length = HdmiBlockLength(data);
    // On: up to byte 8, the bytes the block has kept. Off: back to the
    // physical address. Either leaves a block already so as it is.
    if (value.IsTrue() && length < kLastExtension)
        ResizeHdmiPart(*this, data, {length + 1, 0, kLastExtension - length, nullptr});
    else if (!value.IsTrue() && length > kFirstExtension - 1)
        ResizeHdmiPart(*this, data, {kFirstExtension, length + 1 - kFirstExtension, 0, nullptr});
}

void CEA861::BuildHdmiExtension(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    const int length = HdmiBlockLength(block);
    static const uint8_t kByte6Reserved = 0x06;
    static const uint8_t kByte8Reserved = 0x10;
    if (length >= 6) {
        for (const NamedBit &b : kByte6Flags)
            AddBitField(node, b.name, L" supported", block + b.byte, b.bit);
        AddReservedMask(node, L"Reserved bits, offset 6", block + 6, kByte6Reserved);
    }
    if (length >= 7)
        Add(node,
            MakeEntryInfo(ECT_INT, L"Max TMDS Clock rate", L"", L"5 - 1275MHz", ECBindSetter<&CEA861::SetMaxTmds>(this),
                          ECBindGetter<&CEA861::GetMaxTmds>(this)),
            block + 7);
    if (length < 8)
        return;
    for (const NamedBit &b : kContentTypes)
        AddBitField(node, b.name, L" supported", block + b.byte, b.bit);
    ECEntry *latency = Add(node,
                           MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Latency fields",
                                         kLatencyChoices, L"", ECBindSetter<&CEA861::SetLatencyFields>(this),
                                         ECBindGetter<&CEA861::GetLatencyFields>(this)),
                           block + 8, 0, ECBindRethink<&CEA861::BuildLatencyFields>(this));
    BuildLatencyFields(latency);
    ECEntry *video = Add(node,
                         MakeEntryInfo(ECT_BIT | ECT_RETHINK_ON_SET, L"HDMI Video present", L"", L"",
                                       ECBindSetter<&CEA861::SetHdmiVideoPresent>(this), &ECHelper::GetBit),
                         block + 8, 5, ECBindRethink<&CEA861::BuildHdmiVideo>(this));
    BuildHdmiVideo(video);
    AddReservedMask(node, L"Reserved bits, offset 8", block + 8, kByte8Reserved);
}

ECVariant CEA861::GetMaxTmds(int, uint8_t *data, EntryInfo *info)
{
    info->Suffix = *data == 0 ? L" (Undefined)" : L"";
    Scratch.SetInt(*data * 5);
    return Scratch;
}

void CEA861::SetMaxTmds(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // One byte of 5 MHz steps: anything beyond would wrap.
    if (!SteppedValueFits(*this, value.Int, 1275, 5, "Out of range - Possible range 0 - 1275MHz",
                          "Precision - Max TMDS clock must be divisble by 5"))
        return;
    *data = static_cast<uint8_t>(value.Int / 5);
    Encode();
}

ECVariant CEA861::GetLatencyFields(int, uint8_t *data, EntryInfo *)
{
    static const wchar_t *const kShown[4] = {L"No latency fields", L"Invalid setting", L"2 Latency fields present",
                                             L"4 Latency fields present"};
    Scratch.SetText(kShown[ECReadField(kLatencyCode, data)]);
    return Scratch;
}

void CEA861::SetLatencyFields(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > 2)
        return; // nothing chosen
    uint8_t *block = data - 8;
    const uint32_t code = kLatencyCodes[value.Int];
    ResizeHdmiPart(*this, block,
                   {9, HdmiLatencyByteCount(block), 2 * value.Int,
                    [code](uint8_t *b) { ECWriteField(kLatencyCode, b + 8, code); }});
    Encode();
}

void CEA861::BuildLatencyFields(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data - 8;
    const uint32_t code = ECReadField(kLatencyCode, node->Data);
    const wchar_t *const *names = code == 2 ? kTwoLatencies : code == 3 ? kFourLatencies : nullptr;
    const int count = code == 2 ? 2 : code == 3 ? 4 : 0;
    const int length = HdmiBlockLength(block);
    // Only the bytes the block has.
    for (int i = 0; i < count && 9 + i <= length; ++i)
        Add(node,
            MakeEntryInfo(ECT_INT, names[i], L"", L"0-500 ms", ECBindSetter<&CEA861::SetLatency>(this),
                          ECBindGetter<&CEA861::GetLatency>(this)),
            block + 9 + i);
}

ECVariant CEA861::GetLatency(int, uint8_t *data, EntryInfo *info)
{
    info->Suffix = *data == 0 ? L" (Undefined)" : L"";
    Scratch.SetInt(*data == 0 ? 0 : (*data - 1) * 2);
    return Scratch;
}

void CEA861::SetLatency(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (!SteppedValueFits(*this, value.Int, 500, 2, "Out of range - Allowed range is 0-500ms",
                          "Precision - Latency must be divisble by 2ms"))
        return;
    *data = static_cast<uint8_t>(value.Int / 2 + 1);
    Encode();
}
