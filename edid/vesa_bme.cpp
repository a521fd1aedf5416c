/*
 * Decodes the block map extension (tag F0h). At index 1 or 128 the constructor adds a "Block map"
 * node with 126 entries, each naming the tag in one map byte. Rebuild, run once here and as that
 * node's rethink when the collection's blocks change, zeroes bytes 1-126. It then copies byte 0 of
 * each block node whose number lies in the mapped range. BlockNumber reads that number from a
 * node's path key; nodes without data or a numeric key are skipped.
 */
#include "edid/vesa_bme.h"

#include <cstring>
#include <cwchar>

#include "platform/c_format.h"

namespace {

constexpr int kBlockLength = 128;
constexpr int kEntries = 126;
constexpr uint8_t kTag = 0xF0;

struct TagText {
    uint8_t tag;
    const wchar_t *text;
};

constexpr TagText kTagNames[] = {
    {0x00, L"Un-used"},
    {0x02, L"CEA-EXT: CEA 861 Series Extension"},
    {0x10, L"VTB-EXT: Video Timing Block Extension"},
    {0x40, L"DI-EXT: Display Information Extension"},
    {0x50, L"LS-EXT: Localized String Extension"},
    {0x60, L"DPVL-EXT: Digital Packet Video Link Extension"},
    {0xF0, L"Extension Block Map"},
    {0xFF, L"Extension defined by the display manufacturer"},
};

// The block number of a block node (its path component), or -1 for a node
// that is not one.
int BlockNumber(const ECEntry *node)
{
    if (!node->Data || !(node->GetFlags() & ECT_PATH_KEY))
        return -1;
    const std::wstring &key = node->GetFormat();
    // At most four digits, so keys over 9999 or with any non-digit ("1a") are not block numbers.
    if (key.empty() || key.size() > 4)
        return -1;
    int n = 0;
    for (wchar_t c : key) {
        if (c < L'0' || c > L'9')
            return -1;
        n = n * 10 + (c - L'0');
    }
    return n;
}

} // namespace

bool VESA_BME::Recognize(const uint8_t *bytes, int length)
{
    return bytes && length == kBlockLength && bytes[0] == kTag;
}

void VESA_BME::Register(ECCodecRegistry &registry)
{
    registry.Register(ECCodecTypeOf<VESA_BME>(EC_RANK_BLOCK_MAP, "VESA BME"));
}

const wchar_t *VESA_BME::TagName(uint8_t tag)
{
    for (const auto &t : kTagNames)
        if (t.tag == tag)
            return t.text;
    return L"Unkonw";
}

VESA_BME::VESA_BME(ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree)
    : ECHelper(tree), Index(index), bytes_(bytes)
{
    TopNode = new ECEntry(tree, root,
                          MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY,
                                        kv::formatC(L"Block %d [VESA BME]", index), kv::formatC(L"%d", index),
                                        L"", nullptr, ECBindGetter<&VESA_BME::GetSummary>(this)),
                          bytes, 0);
    try {
        // The warning is posted once; the map node then gets no entries and Rebuild leaves the
        // bytes alone.
        if (!FirstMapped())
            Message("VESA Block Map Extension block index should be either 1 or 128", EC_MSG_WARNING);
        AddChecksumField(tree, TopNode, bytes, L"*" + TopNode->GetPath() + L"/Block map*");
        auto *map = new ECEntry(tree, TopNode,
                                MakeEntryInfo(ECT_NONE | ECT_RETHINK_ON_DEPEND | ECT_READ_ONLY | ECT_SHOW_CHILDREN,
                                              L"Block map", L"", L"", nullptr, &ECHelper::GetZero),
                                bytes, 0, ECBindRethink<&VESA_BME::Rebuild>(this));
        if (const int first = FirstMapped()) {
            // Entry i shows map byte i: at index 1, entry 1 is labelled Extension Block 2 and
            // entry 126 Extension Block 127.
            for (int i = 1; i <= kEntries; ++i)
                new ECEntry(tree, map,
                            MakeEntryInfo(ECT_ACTION | ECT_READ_ONLY,
                                          kv::formatC(L"Extension Block %d", first - 1 + i), L"", L"", nullptr,
                                          ECBindGetter<&VESA_BME::GetBlockTag>(this)),
                            bytes, i);
            // Shallow: ":/Blocks in collection", not what lies below a block.
            map->AddDependency(L":/Blocks*");
            // Fills the tags before the node is first shown.
            Rebuild(map);
        }
    } catch (...) {
        // No destructor runs when the constructor throws, so the node is freed here.
        delete TopNode;
        TopNode = nullptr;
        throw;
    }
}

VESA_BME::~VESA_BME()
{
    delete TopNode;
}

void VESA_BME::Message(std::string_view text, int level)
{
    PostToNode(TopNode, text, level);
}

void VESA_BME::GetName(char *buffer, int size)
{
    // TopNode is only null when construction failed.
    if (TopNode)
        WriteName(buffer, size, TopNode->GetName());
}

int VESA_BME::FirstMapped() const
{
    if (Index == 1)
        return 2;
    if (Index == 128)
        return 129;
    return 0;
}

ECVariant VESA_BME::GetSummary(int, uint8_t *, EntryInfo *)
{
    return ECVariant::FromText(L"VESA Block Map Extension Decoder=V1.0.0\nValid Header=True\n");
}

ECVariant VESA_BME::GetBlockTag(int param, uint8_t *data, EntryInfo *)
{
    return ECVariant::FromText(TagName(data[param]));
}

void VESA_BME::Rebuild(ECEntry *)
{
    const int first = FirstMapped();
    if (!first)
        return;
    // Byte 0 (the tag) and byte 127 (the checksum) are kept; blocks missing from the collection
    // read 00.
    std::memset(bytes_ + 1, 0, kEntries);
    const ECEntry *root = TopNode->TopNode();
    for (int i = 0; i < root->ChildCount(); ++i) {
        const ECEntry *block = root->GetChild(i);
        const int m = BlockNumber(block);
        // Example: with first = 2, block 5's tag goes to byte 4. Blocks outside the 126-block
        // range are ignored.
        if (m >= first && m < first + kEntries)
            bytes_[m - first + 1] = block->Data[0];
    }
}
