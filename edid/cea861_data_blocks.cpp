// The data block collection: one type node per slot, its type list and the
// dispatch of its content to the hooks, and the two count rethinks.
#include "edid/cea861.h"

#include <cstring>

#include "platform/c_format.h"

namespace {

const wchar_t kTypeChoices[] =
    L"Audio\r\nVideo\r\nVendor specific\r\nSpeaker allocation\r\nVESA DTC\r\nVideo capability\r\n"
    L"Vendor specific video\r\nColorimetry\r\nCEA Misc. audio\r\nVendor specific audio\r\n"
    L"RESERVED (VESA Video Display Device Information data block)";

// The bytes a choice writes into a cleared slot (the last is the template).
struct TypeStart {
    uint8_t bytes[4];
    int size;
};
const TypeStart kTypeStarts[CEA861::TypeVddi] = {
    {{0x23}, 1},             // audio, L 3
    {{0x41}, 1},             // video, L 1
    {{0x63}, 1},             // vendor specific, L 3
    {{0x83}, 1},             // speaker allocation, L 3
    {{0xA0}, 1},             // VESA DTC, L 0
    {{0xE2, 0x00}, 2},       // video capability, L 2 with its capability byte
    {{0xE1, 0x01}, 2},       // vendor specific video
    {{0xE3, 0x05}, 2},       // colorimetry, L 3 with its two flag bytes
    {{0xE1, 0x10}, 2},       // misc. audio
    {{0xE1, 0x11}, 2},       // vendor specific audio
};

// Extended tags of the type choices from TypeVideoCapability on.
const int kExtendedChoices[][2] = {{0, CEA861::TypeVideoCapability}, {1, CEA861::TypeVendorSpecificVideo},
                                   {5, CEA861::TypeColorimetry},     {16, CEA861::TypeMiscAudio},
                                   {17, CEA861::TypeVendorSpecificAudio}, {2, CEA861::TypeVddi}};

// The choice a data block is, or -1 when the list has none for it.
int ChoiceOf(const uint8_t *block)
{
    const int tag = block[0] >> 5;
    if (tag >= 1 && tag <= 5)
        return tag - 1;
    if (tag != 7)
        return -1;
    for (const auto &e : kExtendedChoices)
        if (block[1] == e[0])
            return e[1];
    return -1;
}

} // namespace

const uint8_t CEA861::VddiBlockTemplate[32] = {0xFF, 0x02, 0x92, 0x11, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x40, 0x06,
                                               0x3C, 0x11, 0x0A, 0x18, 0x18, 0xD0, 0x80, 0x83, 0x8F, 0x3C, 0x88,
                                               0x41, 0x02, 0x25, 0x4A, 0x7E, 0x77, 0x00, 0x00, 0x8C, 0x57};

const uint8_t CEA861::NewDescriptorTemplate[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                   0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};

std::wstring CEA861::DataBlockTypeName(const uint8_t *block)
{
    switch (block[0] >> 5) {
    case 1: return L"Audio";
    case 2: return L"Video";
    case 3: return L"Vendor specific";
    case 4: return L"Speaker allocation";
    case 5: return L"VESA DTC";
    case 7: break;
    default: return kv::formatC(L"RESERVED (%d)", block[0] >> 5);
    }
    const int extended = block[1];
    switch (extended) {
    case 0: return L"Video capability";
    case 1: return L"Vendor specific video";
    case 2: return L"RESERVED (VESA Video Display Device Information data block)";
    case 3: return L"RESERVED (VESA Video Data Block)";
    case 4: return L"RESERVED (HDMI Video Data Block)";
    case 5: return L"Colorimetry";
    case 16: return L"CEA Misc. audio";
    case 17: return L"Vendor specific audio";
    case 18: return L"RESERVED (HDMI Audio data block)";
    default: break;
    }
    if (extended <= 15)
        return L"Reserved for video related blocks";
    if (extended <= 31)
        return L"Reserved for audio related blocks";
    return L"Reserved for general use";
}

void CEA861::AddDataBlockNode(ECEntry *node, int slot, int n)
{
    ECEntry *type = Add(node,
                        MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN,
                                      kv::formatC(L"Data block %d Type", n), kTypeChoices, L"",
                                      ECBindSetter<&CEA861::SetDataBlockType>(this),
                                      ECBindGetter<&CEA861::GetDataBlockType>(this)),
                        DataBlocks[slot], 0, ECBindRethink<&CEA861::BuildDataBlock>(this));
    BuildDataBlock(type);
}

ECVariant CEA861::GetDataBlockType(int, uint8_t *data, EntryInfo *)
{
    Scratch.SetText(DataBlockTypeName(data));
    return Scratch;
}

void CEA861::SetDataBlockType(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    const int choice = value.Int;
    // Nothing chosen, or the type the block already is: its content stays.
    if (choice < 0 || choice >= TypeChoiceCount || choice == ChoiceOf(data))
        return;
    std::memset(data, 0, 32);
    if (choice == TypeVddi) {
        std::memcpy(data, VddiBlockTemplate, sizeof(VddiBlockTemplate));
    } else {
        const TypeStart &start = kTypeStarts[choice];
        std::memcpy(data, start.bytes, static_cast<size_t>(start.size));
    }
    Encode();
}

void CEA861::BuildDataBlock(ECEntry *node)
{
    node->DeleteChilds();
    Encode();
    switch (node->Data[0] >> 5) {
    case 1:
    case 2:
    case 4:
    case 5:
        BuildShortBlock(node);
        break;
    case 3:
        BuildVendorSpecificBlock(node);
        break;
    case 7:
        BuildExtendedBlock(node);
        break;
    default:
        break; // reserved tags have no content
    }
}

void CEA861::RebuildLists(ECEntry *node)
{
    if (node->Param == 0) {
        ScanDescriptors(node);
        Encode();
        return;
    }
    Encode();
    node->DeleteChilds();
    for (int slot = 0; slot < DataBlockCount; ++slot)
        AddDataBlockNode(node, slot, slot);
}
