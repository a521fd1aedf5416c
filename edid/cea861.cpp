// The CEA-861 block: recognition, the block's nodes and its header fields.
#include "edid/cea861.h"

#include <algorithm>
#include <cstring>

#include "platform/c_format.h"

namespace {

// Byte 3: the number of native detailed timings.
const ECBitField kNativeCount = {{{3, 0, 4, 0}}};

} // namespace

// Accepts only a non-null buffer of exactly 128 bytes whose tag byte is 02h, so a longer buffer
// with the right tag is still rejected.
bool CEA861::Recognize(const uint8_t *bytes, int length)
{
    return bytes && length == 128 && bytes[0] == 0x02;
}

void CEA861::Destroy(CEA861 *codec)
{
    delete codec;
}

// The Create closure forwards the length, but the constructor ignores it; the 128-byte size was
// already checked by Recognize.
void CEA861::Register(ECCodecRegistry &registry)
{
    ECCodecType type;
    type.Rank = EC_RANK_CEA861;
    type.Name = "CEA 861";
    type.Recognize = &CEA861::Recognize;
    type.Create = [](ECEntry *root, int index, int length, uint8_t *bytes, ECTreeView *tree) -> ECHelper * {
        return new CEA861(root, index, length, bytes, tree);
    };
    registry.Register(std::move(type));
}

// The tree is built in a fixed order: the block node, the checksum, the header nodes, the
// descriptor count and its scan, then the data-block count and its scan.
CEA861::CEA861(ECEntry *parent, int blockIndex, int, uint8_t *bytes, ECTreeView *tree)
    : ECHelper(tree), bytes_(bytes)
{
    EntryInfo *info = MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY,
                                    kv::formatC(L"Block %d [CEA 861]", blockIndex), kv::formatC(L"%d", blockIndex),
                                    L"", nullptr, [](int, uint8_t *, EntryInfo *) {
                                        // The block node's getter always returns this fixed text;
                                        // it never inspects the bytes.
                                        return ECVariant::FromText(L"Valid Header=True\n");
                                    });
    Root = new ECEntry(tree, parent, info, bytes, 0, [](ECEntry *) {});
    try {
        if (blockIndex == 0)
            Message("CEA-861 block at index 0", EC_MSG_WARNING);
        // The checksum's dependency pattern names the version node under Root, which is added just
        // below.
        AddChecksumField(tree, Root, bytes, L"*" + Root->GetPath() + L"/CEA Extensions Version*");

        EntryInfo *versionInfo = MakeEntryInfo(ECT_INT | ECT_SHOW_CHILDREN, L"CEA Extensions Version", L"", L"1-3",
                                               ECBindSetter<&CEA861::SetVersion>(this),
                                               ECBindGetter<&CEA861::GetVersion>(this));
        ECEntry *version = Add(Root, versionInfo, bytes + 1);

        // This node only exists to re-encode: its getter returns zero and its setter ignores the
        // value. The "18-Byte*" pattern matches the descriptor count node's name, so edits
        // anywhere beneath that node re-encode the block.
        ECEntry *encoder = Add(version,
                               MakeEntryInfo(ECT_NONE | ECT_EVENT_ONLY | ECT_REWRITE_ON_DEPEND, L"", L"", L"",
                                             ECBindSetter<&CEA861::EncodeOnChange>(this), &ECHelper::GetZero),
                               bytes);
        encoder->AddDependency(L"*" + version->GetPath() + L"/18-Byte*/*");

        // The four flags are bits 7 to 4 of byte 3; the native count below shares byte 3 and is
        // read through kNativeCount.
        Add(version, MakeEntryInfo(ECT_BIT, L"Sink Underscans IT video", L" by default", L"", &ECHelper::SetBit,
                                   &ECHelper::GetBit),
            bytes + 3, 7);
        Add(version, MakeEntryInfo(ECT_BIT, L"Basic audio", L" supported", L"", &ECHelper::SetBit, &ECHelper::GetBit),
            bytes + 3, 6);
        Add(version,
            MakeEntryInfo(ECT_BIT, L"YCbCr (4:4:4)", L" supported", L"", &ECHelper::SetBit, &ECHelper::GetBit),
            bytes + 3, 5);
        Add(version,
            MakeEntryInfo(ECT_BIT, L"YCbCr (4:2:2)", L" supported", L"", &ECHelper::SetBit, &ECHelper::GetBit),
            bytes + 3, 4);
        Add(version,
            MakeEntryInfo(ECT_INT, L"Native DTD's in entire E-EDID", L"", L"0 - 15",
                          ECBindSetter<&CEA861::SetNativeCount>(this), ECBindGetter<&CEA861::GetNativeCount>(this)),
            bytes);

        // Data is the whole block and Param 0; RebuildLists uses that Param to tell this node from
        // the data-block count node (Param 1).
        ECEntry *descriptors = Add(version,
                                   MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN,
                                                 L"18-Byte Descriptors in this block", L"", L"",
                                                 ECBindSetter<&CEA861::SetDescriptorCount>(this),
                                                 ECBindGetter<&CEA861::GetDescriptorCount>(this)),
                                   bytes, 0, ECBindRethink<&CEA861::RebuildLists>(this));
        ScanDescriptors(descriptors);

        dataBlockCountNode_ = Add(version,
                                  MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN,
                                                L"CEA Data block count", L"", L"",
                                                ECBindSetter<&CEA861::SetDataBlockCount>(this),
                                                ECBindGetter<&CEA861::GetDataBlockCount>(this)),
                                  bytes, 1, ECBindRethink<&CEA861::RebuildLists>(this));
        // ScanDataBlocks sets DataBlockCount, which the loop below reads.
        ScanDataBlocks();
        // The held copies are taken here, after both scans and before any node can edit. Encode
        // then writes nothing until a copy differs from what was loaded.
        KeepHeldCopies();
        for (int slot = 0; slot < DataBlockCount; ++slot)
            AddDataBlockNode(dataBlockCountNode_, slot, slot);
    } catch (...) {
        ClearDescriptors();
        delete Root;
        Root = nullptr;
        throw;
    }
}

CEA861::~CEA861()
{
    ClearDescriptors();
    delete Root;
}

void CEA861::Message(std::string_view text, int level)
{
    PostToNode(Root, text, level);
}

void CEA861::GetName(char *buffer, int size)
{
    // Leaves the buffer untouched while Root is null.
    if (Root)
        WriteName(buffer, size, Root->GetName());
}

ECVariant CEA861::GetVersion(int, uint8_t *data, EntryInfo *info)
{
    // Any version other than 3 gets a note in the suffix. The value is returned by way of Scratch.
    info->Suffix = *data == 3 ? L"" : L" (NOTE: Codecs are V3 only)";
    Scratch.SetInt(*data);
    return Scratch;
}

void CEA861::SetVersion(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Values outside 1 to 3 are reported and leave byte 1 as it was.
    if (value.Int < 1 || value.Int > 3) {
        Message("Version range error - Possible versios are 1, 2 and 3.", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(value.Int);
}

ECVariant CEA861::GetNativeCount(int, uint8_t *data, EntryInfo *)
{
    Scratch.SetInt(static_cast<int>(ECReadField(kNativeCount, data)));
    return Scratch;
}

void CEA861::SetNativeCount(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > 15) {
        Message("Out of range - Possible range 0-15", EC_MSG_ERROR);
        return;
    }
    ECWriteField(kNativeCount, data, static_cast<uint32_t>(value.Int));
}

ECVariant CEA861::GetDescriptorCount(int, uint8_t *data, EntryInfo *info)
{
    // Counts the 18-byte runs from DescriptorStart that end by byte 126 and hold any non-zero
    // byte. With a start of 4, the runs begin at 4, 22, 40, 58, 76 and 94, giving at most 6. A
    // start of 0 counts none.
    info->Hint = kv::formatC(L"0 - %d", DescriptorPositions());
    int count = 0;
    const int start = DescriptorStart();
    if (start != 0)
        for (int at = start; at + DisplayDescriptor::DescriptorLength <= ContentEnd;
             at += DisplayDescriptor::DescriptorLength)
            count += std::any_of(data + at, data + at + DisplayDescriptor::DescriptorLength,
                                 [](uint8_t b) { return b != 0; });
    Scratch.SetInt(count);
    return Scratch;
}

void CEA861::SetDescriptorCount(int, uint8_t *data, EntryInfo *info, ECVariant value)
{
    const int wanted = value.Int;
    if (wanted < 0 || wanted > DescriptorPositions()) {
        Message("Range error - Too many 18 byte descriptors.", EC_MSG_ERROR);
        return;
    }
    // The count already shown: nothing to place or drop.
    if (wanted == GetDescriptorCount(0, data, info).Int)
        return;
    // The live layout is rebuilt from the copies first; if they are refused, nothing below is
    // written.
    if (!EncodeNow())
        return;
    // With neither data blocks nor descriptors byte 2 is 0; they then start at 4.
    const int start = data[2] != 0 ? data[2] : 4;
    // A byte 2 that points past the content leaves the block unchanged.
    if (start > ContentEnd)
        return;
    int k = 0;
    for (int at = start; at + DisplayDescriptor::DescriptorLength <= ContentEnd;
         at += DisplayDescriptor::DescriptorLength, ++k) {
        uint8_t *run = data + at;
        const bool empty = std::all_of(run, run + DisplayDescriptor::DescriptorLength, [](uint8_t b) { return b == 0; });
        // Positions are kept or cleared by index, not by the rank of the filled ones. With wanted
        // 2 and positions holding D, empty, D, the empty one gets the template and the third D is
        // zeroed.
        if (empty && k < wanted)
            std::memcpy(run, NewDescriptorTemplate, DisplayDescriptor::DescriptorLength);
        else if (!empty && k >= wanted)
            std::memset(run, 0, DisplayDescriptor::DescriptorLength);
    }
    // Writing the start back turns a byte 2 of 0 into 4.
    data[2] = static_cast<uint8_t>(start);
}

ECVariant CEA861::GetDataBlockCount(int, uint8_t *, EntryInfo *)
{
    Scratch.SetInt(DataBlockCount);
    return Scratch;
}

void CEA861::SetDataBlockCount(int, uint8_t *, EntryInfo *, ECVariant value)
{
    if (value.Int < 0 || value.Int > MaxDataBlocks) {
        Message("Out of range - Possible range 0-64", EC_MSG_ERROR);
        return;
    }
    // Only the count is stored here; the node's rethink flag makes RebuildLists (Param 1) rebuild
    // the list.
    DataBlockCount = value.Int;
}

void CEA861::EncodeOnChange(int, uint8_t *, EntryInfo *, ECVariant)
{
    // Encode does nothing while the copies still match the held ones, so a change that alters no
    // copy leaves the block as it is.
    Encode();
}
