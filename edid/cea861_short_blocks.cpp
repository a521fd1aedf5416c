// Content of the short data blocks: audio (tag 1), video (tag 2), speaker
// allocation (tag 4) and VESA DTC (tag 5). Data of the type node is the
// slot; count nodes write the length only, and their rethink re-encodes
// before it rebuilds the descriptors from the slot.
#include "edid/cea861.h"

#include "platform/c_format.h"

namespace {

// Names of the audio format list, separated by CRLF; entry i stands for audio format code i+1, so
// "PCM" is code 1 and "Extended" is code 15.
const wchar_t kAudioFormats[] = L"PCM\r\nAC-3\r\nMPEG-1\r\nMP3\r\nMPEG2\r\nAAC LC\r\nDTS\r\nATRAC\r\nDSD\r\nE-AC-3\r\n"
                                L"DTS-HD\r\nMLP\r\nDST\r\nWMA Pro\r\nExtended";
// Upper bound for a list choice, matching the 15 names above; code 0 reads back as choice -1.
constexpr int kAudioFormatCount = 15;
// Entry i stands for extended code i+1, which is held in bits 3–7 of descriptor byte 2.
const wchar_t kExtendedAudioFormats[] = L"HE-AAC\r\nHE-AACv2\r\nMPEG Surround";
constexpr int kExtendedAudioCount = 3;

// Entry i names VIC i+1; the getter below shows VIC 0 as choice -1.
const wchar_t kVicNames[] =
    L"640x480p 59.94Hz/60Hz 4:3\r\n720x480p 59.94Hz/60Hz 4:3\r\n720x480p 59.94Hz/60Hz 16:9\r\n"
    L"1280x720p 59.94Hz/60Hz 16:9\r\n1920x1080i 59.94Hz/60Hz 16:9\r\n720(1440)x480i 59.94Hz/60Hz 4:3\r\n"
    L"720(1440)x480i 59.94Hz/60Hz 16:9\r\n720(1440)x240p 59.94Hz/60Hz 4:3\r\n720(1440)x240p 59.94Hz/60Hz 16:9\r\n"
    L"2880x480i 59.94Hz/60Hz 4:3\r\n2880x480i 59.94Hz/60Hz 16:9\r\n2880x240p 59.94Hz/60Hz 4:3\r\n"
    L"2880x240p 59.94Hz/60Hz 16:9\r\n1440x480p 59.94Hz/60Hz 4:3\r\n1440x480p 59.94Hz/60Hz 16:9\r\n"
    L"1920x1080p 59.94Hz/60Hz 16:9\r\n720x576p 50Hz 4:3\r\n720x576p 50Hz 16:9\r\n1280x720p 50Hz 16:9\r\n"
    L"1920x1080i 50Hz 16:9\r\n720(1440)x576i 50Hz 4:3\r\n720(1440)x576i 50Hz 16:9\r\n720(1440)x288p 50Hz 4:3\r\n"
    L"720(1440)x288p 50Hz 16:9\r\n2880x576i 50Hz 4:3\r\n2880x576i 50Hz 16:9\r\n2880x288p 50Hz 4:3\r\n"
    L"2880x288p 50Hz 16:9\r\n1440x576p 50Hz 4:3\r\n1440x576p 50Hz 16:9\r\n1920x1080p 50Hz 16:9\r\n"
    L"1920x1080p 23.97Hz/24Hz 16:9\r\n1920x1080p 25Hz 16:9\r\n1920x1080p 29.97Hz/30Hz 16:9\r\n"
    L"2880x480p 59.94Hz/60Hz 4:3\r\n2880x480p 59.94Hz/60Hz 16:9\r\n2880x576p 50Hz 4:3\r\n2880x576p 50Hz 16:9\r\n"
    L"1920x1080i (1250 total) 50Hz 16:9\r\n1920x1080i 100Hz 16:9\r\n1280x720p 100Hz 16:9\r\n720x576p 100Hz 4:3\r\n"
    L"720x576p 100Hz 16:9\r\n720(1440)x576i 100Hz 4:3\r\n720(1440)x576i 100Hz 16:9\r\n"
    L"1920x1080i 119.88/120Hz 16:9\r\n1280x720p 119.88/120Hz 16:9\r\n720x480p 119.88/120Hz 4:3\r\n"
    L"720x480p 119.88/120Hz 16:9\r\n720(1440)x480i 119.88/120Hz 4:3\r\n720(1440)x480i 119.88/120Hz 16:9\r\n"
    L"720x576p 200Hz 4:3\r\n720x576p 200Hz 16:9\r\n720(1440)x576i 200Hz 4:3\r\n720(1440)x576i 200Hz 16:9\r\n"
    L"720x480p 239.76/240Hz 4:3\r\n720x480p 239.76/240Hz 16:9\r\n720(1440)x480i 239.76/240Hz 4:3\r\n"
    L"720(1440)x480i 239.76/240Hz 16:9\r\n1280x720p 23.97Hz/24Hz 16:9\r\n1280x720p 25Hz 16:9\r\n"
    L"1280x720p 29.97Hz/30Hz 16:9\r\n1920x1080p 119.88/120Hz 16:9\r\n1920x1080p 100Hz 16:9\r\n";
// Matches the 64 names above, so only VICs 1–64 can be picked from the list, though the 7-bit
// field holds up to 127.
constexpr int kVicNameCount = 64;

// Bit fields of the shared table. Of a data block, Data = its header:
const ECBitField kLength = {{{0, 0, 5, 0}}};
// of a short audio descriptor, Data = its byte 0:
const ECBitField kAudioCode = {{{0, 3, 4, 0}}};
// Bits 3–7 of byte 2, read only when the audio code is 15.
const ECBitField kExtendedCode = {{{2, 3, 5, 0}}};
// of a short video descriptor:
const ECBitField kVic = {{{0, 0, 7, 0}}};

// The 3-bit field holds 0–7 while the range given is 1–8.
const CEA861::IntField kChannels = {L"Maximum number of channels", L"1-8", {{{0, 0, 3, 0}}}, 1, 8, 1, 1};
// Byte 2 holds 0–255, and 255 × 8 = 2040, the top of the range.
const CEA861::IntField kBitrate = {
    L"Max. Bitrate", L"0-2040 kHz", {{{2, 0, 8, 0}}}, 0, 2040, 8, 0, "Out of range - Possible range 0-2040 kHz"};
// Bits 0–2 of byte 2, the same bits PCM uses for sample sizes, so WMA Pro reuses the PCM reserved
// mask.
const CEA861::IntField kWmaProfile = {L"WMPA Pro profile", L"0-7", {{{2, 0, 3, 0}}}, 0, 7};

// Reserved bits of three consecutive bytes.
struct ReservedMasks {
    // One mask per byte, starting at the pointer handed to AddReservedBits; a set bit marks a
    // reserved bit.
    uint8_t mask[3];
};
// Byte 2 keeps bits 0–2 for sample sizes or the WMA profile, so bits 3–7 are reserved.
const ReservedMasks kPcmReserved = {{0x80, 0x80, 0xF8}};
// Byte 2 is fully used by the bitrate or the format-dependent value.
const ReservedMasks kCodedReserved = {{0x80, 0x80, 0x00}};
// The extended code takes bits 3–7 of byte 2, which leaves bits 0–2 reserved.
const ReservedMasks kExtendedReserved = {{0x80, 0x80, 0x07}};
// All of payload byte 0 is named in kSpeakers, payload byte 1 only up to bit 2, and payload byte 2
// not at all.
const ReservedMasks kSpeakerReserved = {{0x00, 0xF8, 0xFF}}; // from payload byte 1

// The byte offset counts from the pointer each caller adds it to: the descriptor for rates and
// sizes, payload byte 0 for speakers.
struct NamedBit {
    const wchar_t *name;
    int byte;
    int bit;
};
// Byte 1 of a short audio descriptor, bit 6 down to bit 0.
const NamedBit kSampleRates[] = {
    {L"192 kHz samplerate", 1, 6}, {L"176.4 kHz samplerate", 1, 5}, {L"96 kHz samplerate", 1, 4},
    {L"88.2 kHz samplerate", 1, 3}, {L"48 kHz samplerate", 1, 2},   {L"44.1 kHz samplerate", 1, 1},
    {L"32 kHz samplerate", 1, 0}};
// Byte 2 of a PCM descriptor, bits 2 to 0.
const NamedBit kSampleSizes[] = {
    {L"24 bits per sample", 2, 2}, {L"20 bits per sample", 2, 1}, {L"16 bits per sample", 2, 0}};
// Eight flags in payload byte 0 and three in payload byte 1.
const NamedBit kSpeakers[] = {{L"FLW/FRW", 0, 7}, {L"RLC/RRC", 0, 6}, {L"FLC/FRC", 0, 5}, {L"RC", 0, 4},
                              {L"RL/RR", 0, 3},   {L"FC", 0, 2},      {L"LFE", 0, 1},     {L"FL/FR", 0, 0},
                              {L"FCH", 1, 2},     {L"TC", 1, 1},      {L"FLH/FRH", 1, 0}};

// Turns a zero-based list index into a list value; a stored code of 0 comes out as -1, meaning
// nothing chosen.
ECVariant Choice(int index)
{
    return ECVariant::FromChoice(index);
}

} // namespace

// Chooses the content from the tag in the header's top three bits: header 4Ah gives 4Ah >> 5 = 2
// (video) with length 0Ah = 10; tags other than 1, 2, 4 and 5 add nothing here.
void CEA861::BuildShortBlock(ECEntry *node)
{
    uint8_t *slot = node->Data;
    switch (slot[0] >> 5) {
    case 1: {
        // The count is length / 3, since each short audio descriptor takes three bytes; the limit
        // of 10 keeps 3 × 10 = 30 within the 5-bit length field.
        EntryInfo *info = MakeEntryInfo(
            ECT_INT | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Audio Data Block count", L"", L"0-10",
            [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
                if (v.Int < 0 || v.Int > 10) {
                    Message("Out of range - Possible range 0-10", EC_MSG_ERROR);
                    return;
                }
                // Count 4 writes length 12; the payload bytes themselves are left untouched here.
                ECWriteField(kLength, d, static_cast<uint32_t>(3 * v.Int));
            },
            [this](int, uint8_t *d, EntryInfo *) {
                // Integer division hides a trailing partial descriptor: length 7 shows a count of
                // 2.
                Scratch.SetInt(static_cast<int>(ECReadField(kLength, d)) / 3);
                return Scratch;
            });
        // The count node's data is the header, and it is built once now; its rethink rebuilds it
        // after each set.
        BuildAudioDescriptors(Add(node, info, slot, 0, ECBindRethink<&CEA861::BuildAudioDescriptors>(this)));
        break;
    }
    case 2:
        // One byte per short video descriptor, so the count is the length itself.
        BuildVideoDescriptors(AddLengthNode(node, L"Short video descriptor count",
                                            ECBindRethink<&CEA861::BuildVideoDescriptors>(this)));
        break;
    case 4:
        // The speaker bits start at payload byte 0, which is slot byte 1.
        for (const NamedBit &b : kSpeakers)
            AddBitField(node, b.name, L" present", slot + 1 + b.byte, b.bit);
        AddReservedBits(node, slot + 1, kSpeakerReserved.mask);
        break;
    case 5:
        BuildDtcBytes(AddLengthNode(node, L"[Not supported] VESA DTC", ECBindRethink<&CEA861::BuildDtcBytes>(this)));
        break;
    default:
        break;
    }
}

// Puts a count node on the parent's header; the range 0–31 spans the whole 5-bit length field.
ECEntry *CEA861::AddLengthNode(ECEntry *parent, const wchar_t *name, ECRethinkFn rethink)
{
    EntryInfo *info = MakeEntryInfo(
        ECT_INT | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, name, L"", L"0-31",
        [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
            if (v.Int < 0 || v.Int > 31) {
                Message("Out of range - Possible range 0-31", EC_MSG_ERROR);
                return;
            }
            ECWriteField(kLength, d, static_cast<uint32_t>(v.Int));
        },
        ECBindGetter<&CEA861::GetPayloadSize>(this));
    return Add(parent, info, parent->Data, 0, std::move(rethink));
}

void CEA861::BuildAudioDescriptors(ECEntry *node)
{
    Encode();
    node->DeleteChilds();
    // Descriptor i sits at byte 1 + 3i of the block: i = 2 starts at byte 7.
    const int count = static_cast<int>(ECReadField(kLength, node->Data)) / 3;
    for (int i = 0; i < count; ++i) {
        EntryInfo *info = MakeEntryInfo(
            ECT_LIST | ECT_RETHINK_ON_SET, L"Audio Format", kAudioFormats, L"",
            [](int, uint8_t *d, EntryInfo *, ECVariant v) {
                // Nothing chosen or beyond the list: the code stays.
                if (v.Int >= 0 && v.Int < kAudioFormatCount)
                    ECWriteField(kAudioCode, d, static_cast<uint32_t>(v.Int + 1));
            },
            [](int, uint8_t *d, EntryInfo *) { return Choice(static_cast<int>(ECReadField(kAudioCode, d)) - 1); });
        // The format node rethinks on set because the fields under a descriptor depend on its
        // audio code.
        BuildAudioDescriptor(
            Add(node, info, node->Data + 1 + 3 * i, 0, ECBindRethink<&CEA861::BuildAudioDescriptor>(this)));
    }
}

// Channels and sample rates appear for every code; the rest depends on the code: 1 adds sample
// sizes, 2–8 a bitrate, 9–13 a raw byte 2, 14 a WMA profile, 15 an extended code, and any other
// code adds nothing more.
void CEA861::BuildAudioDescriptor(ECEntry *node)
{
    Encode();
    node->DeleteChilds();
    uint8_t *sad = node->Data;
    AddIntField(node, kChannels, sad);
    for (const NamedBit &b : kSampleRates)
        AddBitField(node, b.name, L" supported", sad + b.byte, b.bit);
    const int code = static_cast<int>(ECReadField(kAudioCode, sad));
    if (code == 1) {
        for (const NamedBit &b : kSampleSizes)
            AddBitField(node, b.name, L" supported", sad + b.byte, b.bit);
        AddReservedBits(node, sad, kPcmReserved.mask);
    } else if (code >= 2 && code <= 8) {
        AddIntField(node, kBitrate, sad);
        AddReservedBits(node, sad, kCodedReserved.mask);
    } else if (code >= 9 && code <= 13) {
        // Byte 2 is shown and set as one plain byte.
        Add(node,
            MakeEntryInfo(ECT_INT, L"Audio format dependent value", L"", L"0-255",
                          ECBindSetter<&CEA861::SetByte>(this), ECBindGetter<&CEA861::GetByte>(this)),
            sad + 2, 7);
        AddReservedBits(node, sad, kCodedReserved.mask);
    } else if (code == 14) {
        AddIntField(node, kWmaProfile, sad);
        AddReservedBits(node, sad, kPcmReserved.mask);
    } else if (code == 15) {
        Add(node,
            MakeEntryInfo(
                ECT_LIST, L"Extended audio format", kExtendedAudioFormats, L"",
                [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
                    // A choice outside the three names leaves the extended code as it is.
                    if (v.Int < 0 || v.Int >= kExtendedAudioCount)
                        return;
                    ECWriteField(kExtendedCode, d, static_cast<uint32_t>(v.Int + 1));
                    Encode();
                },
                [](int, uint8_t *d, EntryInfo *) {
                    const int extended = static_cast<int>(ECReadField(kExtendedCode, d));
                    // Extended code 0 or any code from 4 to 31 has no name in the list and shows
                    // as RESERVED.
                    return extended >= 1 && extended <= kExtendedAudioCount ? Choice(extended - 1)
                                                                            : ECVariant::FromText(L"RESERVED");
                }),
            sad);
        AddReservedBits(node, sad, kExtendedReserved.mask);
    }
}

// One read-only group per payload byte: with length 3, the groups sit on bytes 1, 2 and 3.
void CEA861::BuildVideoDescriptors(ECEntry *node)
{
    Encode();
    node->DeleteChilds();
    const int count = static_cast<int>(ECReadField(kLength, node->Data));
    for (int i = 0; i < count; ++i) {
        uint8_t *svd = node->Data + 1 + i;
        ECEntry *group = Add(node,
                             MakeEntryInfo(ECT_GROUP | ECT_READ_ONLY, kv::formatC(L"Short video desc %d", i), L"",
                                           L"", nullptr, nullptr),
                             svd);
        // Bit 7 is the native flag; the VIC takes bits 0–6.
        AddBitField(group, L"Native mode", L"", svd, 7);
        Add(group,
            MakeEntryInfo(
                ECT_LIST, L"Video mode", kVicNames, L"",
                [this](int, uint8_t *d, EntryInfo *, ECVariant v) {
                    // List index i stores VIC i+1, and only the native flag in bit 7 is kept.
                    if (v.Int < 0 || v.Int >= kVicNameCount)
                        return;
                    ECWriteField(kVic, d, static_cast<uint32_t>(v.Int + 1));
                    Encode();
                },
                [](int, uint8_t *d, EntryInfo *) { return Choice(static_cast<int>(ECReadField(kVic, d)) - 1); }),
            svd);
    }
}

// The block's payload is not decoded: each byte is shown and set as a plain number.
void CEA861::BuildDtcBytes(ECEntry *node)
{
    Encode();
    node->DeleteChilds();
    // Every payload byte, 1 to L.
    const int length = static_cast<int>(ECReadField(kLength, node->Data));
    // Byte i of the list lies at header + 1 + i, so a length of 0 lists nothing.
    for (int i = 0; i < length; ++i)
        Add(node,
            MakeEntryInfo(ECT_INT, kv::formatC(L"Data Byte %d", i), L"", L"", ECBindSetter<&CEA861::SetByte>(this),
                          ECBindGetter<&CEA861::GetByte>(this)),
            node->Data + 1 + i, 7);
}
