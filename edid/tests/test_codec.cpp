/*
 * Implements the test codecs and fake editor views that the header declares. TestBaseCodec builds
 * a tree over one 128-byte block: a root group, a checksum field and a Fields group whose entries
 * read and write fixed offsets through getters and setters bound to the instance. Dependencies
 * make B follow A, C follow B, Items rebuild from Count, and byte 126 follow the collection's
 * block count. TestRegistry returns one registry for the whole process, holding the base,
 * extension and throwing codecs. FakeTree stores added items in a map keyed by heap-allocated int
 * handles, and FakeLog keeps appended text as separate lines.
 */
#include "test_codec.h"

#include <cmath>
#include <cstring>

#include "edid/ec_text.h"
#include "edid_bytes.h"
#include "platform/cp1252_wide.h"

namespace {

// A free-standing byte reader for the Tag and Item entries, which bind no codec instance.
ECVariant ReadPlain(int, uint8_t *data, EntryInfo *) { return ECVariant::FromInt(*data); }

// Adds its block node under parent and then throws from the constructor, so whoever calls Create
// gets an exception and no codec object, while the node is already in the tree.
class ThrowingCodec : public ECHelper {
public:
    ThrowingCodec(ECEntry *parent, int index, ECTreeView *tree)
    {
        EntryInfo *info = MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY, L"Broken",
                                        std::to_wstring(index), L"", nullptr, &ECHelper::GetZero);
        new ECEntry(tree, parent, info, nullptr, 0);
        throw std::runtime_error("cannot decode");
    }
    void Message(std::string_view, int) override {}
};

} // namespace

TestBaseCodec::TestBaseCodec(ECEntry *parent, int index, uint8_t *bytes, ECTreeView *tree)
    : tree_(tree), bytes_(bytes)
{
    const std::wstring id = std::to_wstring(index);
    // The root's value is the fixed text "Valid Header=True" plus a newline; its key is the index,
    // and its name carries the "[Test]" tag that GetName later reports.
    Root = new ECEntry(tree, parent,
                       MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY,
                                     L"Block " + id + L" [Test]", id, L"", nullptr,
                                     [](int, uint8_t *, EntryInfo *) {
                                         return ECVariant::FromText(L"Valid Header=True\n");
                                     }),
                       bytes, 0);
    // The root's path is read back once it is built, so the dependencies below can name the fields
    // by absolute path.
    const std::wstring block = Root->GetPath();
    // The checksum field's pattern is built from this block's path and its Fields group, so it
    // follows this block only.
    ECHelper::AddChecksumField(tree, Root, bytes, L"*" + block + L"/Fields*");

    auto *fields = new ECEntry(tree, Root, MakeEntryInfo(ECT_GROUP, L"Fields", L"", L"", nullptr, nullptr),
                               bytes, 0);
    // Byte 8. SetA refuses values outside 0-100 and leaves the byte unchanged.
    new ECEntry(tree, fields,
                MakeEntryInfo(ECT_INT, L"Value A", L"", L"0 - 100", ECBindSetter<&TestBaseCodec::SetA>(this),
                              ECBindGetter<&TestBaseCodec::GetByte>(this)),
                bytes + 8, 0);
    // Marked for rewrite on a dependency change, with SetDerived as its setter: when A changes, B
    // is set to the byte before it plus one, whatever value is passed.
    auto *b = new ECEntry(tree, fields,
                          MakeEntryInfo(ECT_INT | ECT_REWRITE_ON_DEPEND, L"Value B", L"", L"",
                                        ECBindSetter<&TestBaseCodec::SetDerived>(this),
                                        ECBindGetter<&TestBaseCodec::GetByte>(this)),
                          bytes + 9, 0);
    b->AddDependency(block + L"/Fields/Value A");
    auto *c = new ECEntry(tree, fields,
                          MakeEntryInfo(ECT_INT | ECT_REWRITE_ON_DEPEND, L"Value C", L"", L"",
                                        ECBindSetter<&TestBaseCodec::SetDerived>(this),
                                        ECBindGetter<&TestBaseCodec::GetByte>(this)),
                          bytes + 10, 0);
    // C depends on B, so a change to A reaches C in two steps: A = 10 gives B = 11 and then C =
    // 12.
    c->AddDependency(block + L"/Fields/Value B");
    // Byte 11 holds tenths of a unit, shown with one decimal; the 22 stored by TestBaseBlock reads
    // as 2.2.
    new ECEntry(tree, fields,
                MakeEntryInfo(ECT_FLOAT, L"Gamma", L"%.1f", L"0.0 - 25.5",
                              ECBindSetter<&TestBaseCodec::SetGamma>(this),
                              ECBindGetter<&TestBaseCodec::GetGamma>(this)),
                bytes + 11, 0);
    new ECEntry(tree, fields, MakeEntryInfo(ECT_BIT, L"Flag", L" set", L"", &ECHelper::SetBit, &ECHelper::GetBit),
                bytes + 12, 0);
    // Shares byte 12 with Flag but covers only the mask 0xF0, bits 7-4, while Flag uses the bit
    // handlers on the same byte.
    new ECEntry(tree, fields,
                MakeEntryInfo(ECT_ACTION, L"Reserved", L"", L"", &ECHelper::ClearReserved,
                              &ECHelper::GetReservedState),
                bytes + 12, 0xF0);
    new ECEntry(tree, fields,
                MakeEntryInfo(ECT_INT, L"Count", L"", L"0 - 4", ECBindSetter<&TestBaseCodec::SetCount>(this),
                              ECBindGetter<&TestBaseCodec::GetByte>(this)),
                bytes + 13, 0);
    // Count and Items both bind byte 13; Items is not editable, and its rethink callback rebuilds
    // its children when Count changes.
    auto *items = new ECEntry(tree, fields,
                              MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_DEPEND, L"Items", L"", L"", nullptr,
                                            ECBindGetter<&TestBaseCodec::GetByte>(this)),
                              bytes + 13, 0, ECBindRethink<&TestBaseCodec::BuildItems>(this));
    items->AddDependency(block + L"/Fields/Count");
    // Called once directly so the children exist from the start; the bound rethink only runs on
    // later changes.
    BuildItems(items);
    auto *after = new ECEntry(tree, fields,
                              MakeEntryInfo(ECT_INT | ECT_REWRITE_ON_DEPEND, L"Blocks after this one", L"",
                                            L"", ECBindSetter<&TestBaseCodec::SetBlocksAfter>(this),
                                            ECBindGetter<&TestBaseCodec::GetByte>(this)),
                              bytes + 126, 0);
    // A path starting ":/" names the collection's block count node, which lies outside this
    // block's tree.
    after->AddDependency(L":/Blocks in collection");
}

TestBaseCodec::~TestBaseCodec()
{
    delete Root;
}

void TestBaseCodec::GetName(char *buffer, int size)
{
    std::string name = kv::wideToCp1252(Root->GetName());
    // snprintf cuts the converted name to size - 1 characters and terminates it.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", name.c_str());
}

ECVariant TestBaseCodec::GetByte(int, uint8_t *data, EntryInfo *)
{
    return ECVariant::FromInt(*data);
}

void TestBaseCodec::SetA(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // An out-of-range value only posts an error message; the stored byte stays as it was.
    if (value.Int < 0 || value.Int > 100) {
        Message("Value A - Value out of range. Possible range is 0 - 100", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(value.Int);
}

// B and C follow the byte before them.
void TestBaseCodec::SetDerived(int, uint8_t *data, EntryInfo *, ECVariant)
{
    *data = static_cast<uint8_t>(data[-1] + 1);
}

ECVariant TestBaseCodec::GetGamma(int, uint8_t *data, EntryInfo *)
{
    // Byte / 10, so 22 reads 2.2 and 255 reads 25.5.
    return ECVariant::FromReal(*data / 10.0);
}

void TestBaseCodec::SetGamma(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    double tenths = value.Real * 10.0;
    // Written as a negated range test, so NaN is refused as well as negatives and 25.6 or more
    // (256 tenths).
    if (!(tenths >= 0.0 && tenths < 256.0)) {
        Message("Gamma - Value out of range. Possible range is 0.0 - 25.5", EC_MSG_ERROR);
        return;
    }
    // The small nudge keeps a product that lands just below a whole number from being cut one
    // tenth low. For 2.25, tenths is 22.5 and code is 22; the difference of 0.5 posts the warning,
    // and 22 (2.2) is stored.
    int code = static_cast<int>(tenths + 1e-9);
    if (std::fabs(tenths - code) > 1e-6)
        Message("Gamma - Stored with reduced precision", EC_MSG_WARNING);
    *data = static_cast<uint8_t>(code);
}

void TestBaseCodec::SetCount(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Limited to 0-4 because Items has room for only four children, in bytes 14-17.
    if (value.Int < 0 || value.Int > 4) {
        Message("Count - Value out of range. Possible range is 0 - 4", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(value.Int);
}

void TestBaseCodec::SetBlocksAfter(int, uint8_t *data, EntryInfo *, ECVariant)
{
    // If the block count node is found, stores the count less one, so three blocks write 2; if not
    // found, the byte is left alone.
    if (ECEntry *count = Root->FindNode(L":/Blocks in collection"))
        *data = static_cast<uint8_t>(count->GetValue().Int - 1);
}

void TestBaseCodec::BuildItems(ECEntry *node)
{
    // Old children are removed first, so repeated rebuilds never add up.
    node->DeleteChilds();
    // Reads byte 13 straight from the block and stops at 4, so even a larger stored count only
    // makes children for bytes 14-17.
    for (int i = 0; i < bytes_[13] && i < 4; ++i)
        new ECEntry(tree_, node,
                    MakeEntryInfo(ECT_HEX, L"Item " + std::to_wstring(i), L"%.2X", L"", nullptr, &ReadPlain),
                    bytes_ + 14 + i, 0);
}

TestExtCodec::TestExtCodec(ECEntry *parent, int index, uint8_t *bytes, ECTreeView *tree)
{
    const std::wstring id = std::to_wstring(index);
    Root = new ECEntry(tree, parent,
                       MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY, L"Block " + id + L" [Test Ext]",
                                     id, L"", nullptr, &ECHelper::GetZero),
                       bytes, 0);
    // Byte 1 shown as hex; there is no checksum field and nothing can be edited.
    new ECEntry(tree, Root, MakeEntryInfo(ECT_HEX, L"Tag", L"", L"", nullptr, &ReadPlain), bytes + 1, 0);
}

const ECCodecRegistry &TestRegistry()
{
    // Allocated once and never deleted, so the returned reference stays valid for the whole run,
    // static destruction included.
    static ECCodecRegistry *registry = [] {
        auto *r = new ECCodecRegistry;
        // Registered out of rank order on purpose: rank decides.
        r->Register({EC_RANK_DISPLAYID, "throwing",
                     [](const uint8_t *b, int) { return b[0] == 0x70; },
                     [](ECEntry *root, int index, int, uint8_t *, ECTreeView *tree) -> ECHelper * {
                         // Recognised by byte 0 = 0x70 at the DisplayID rank; building it always
                         // throws.
                         return new ThrowingCodec(root, index, tree);
                     }});
        r->Register({EC_RANK_CEA861, "test-ext",
                     [](const uint8_t *b, int) { return b[0] == 0x02; },
                     [](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) -> ECHelper * {
                         return new TestExtCodec(root, index, bytes, tree);
                     }});
        r->Register({EC_RANK_BASE_BLOCK, "test-base",
                     [](const uint8_t *b, int) { return edid_bytes::IsBaseBlock(b); },
                     [](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) -> ECHelper * {
                         return new TestBaseCodec(root, index, bytes, tree);
                     }});
        return r;
    }();
    return *registry;
}

std::vector<uint8_t> TestBaseBlock()
{
    // A = 5, B = 6 and C = 7 already meet B = A + 1 and C = B + 1; gamma 22 reads 2.2; Count is 0,
    // so Items starts with no children.
    std::vector<uint8_t> block(128, 0);
    std::memcpy(block.data(), edid_bytes::kHeader, 8);
    block[8] = 5;
    block[9] = 6;
    block[10] = 7;
    block[11] = 22;
    block[127] = edid_bytes::Checksum(block.data());
    return block;
}

std::vector<uint8_t> TestExtBlock(uint8_t tag)
{
    // Only byte 0 (the 0x02 tag) and byte 1 (the Tag value) are set before the checksum.
    std::vector<uint8_t> block(128, 0);
    block[0] = 0x02;
    block[1] = tag;
    block[127] = edid_bytes::Checksum(block.data());
    return block;
}

ECTreeItem FakeTree::AddItem(ECTreeItem parent, std::wstring_view text, ECEntry *node)
{
    // Each item gets its own heap int, whose address serves as the handle. Handles are never
    // freed, so an address is never reused while the tree lives, even after DeleteItem.
    handles.push_back(std::make_unique<int>(0));
    int *handle = handles.back().get();
    items[handle] = Item{parent, std::wstring(text), node};
    return handle;
}

void FakeTree::DeleteItem(ECTreeItem item)
{
    // Only the map entry goes; the int behind the handle stays in handles.
    items.erase(static_cast<int *>(item));
}

void FakeTree::SetItemText(ECTreeItem item, std::wstring_view text)
{
    // Handles not in the map are ignored.
    auto it = items.find(static_cast<int *>(item));
    if (it != items.end())
        it->second.text = text;
}

void FakeLog::Append(const std::wstring &text)
{
    // Text holding several lines adds one entry per line, so LineCount and DeleteFirstLine work
    // per line.
    for (auto &line : ECSplitLines(text))
        lines.push_back(line);
}
