// A small block codec standing in for the real ones, and fake editor views.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "edid/ec_collection.h"

// Recognised by the EDID header. Layout:
//   8  "Value A" 0-100 (refused outside, level 16)
//   9  "Value B" = A + 1, rewritten when A changes
//   10 "Value C" = B + 1, rewritten when B changes
//   11 "Gamma" tenths, 0.0-25.5; finer values are stored rounded down (level 32)
//   12 bit 0 "Flag", bits 7-4 "Reserved"
//   13 "Count" 0-4 and "Items", rebuilt with one child per item (bytes 14-17)
//   126 "Blocks after this one", follows the collection's block count
class TestBaseCodec : public ECHelper {
public:
    TestBaseCodec(ECEntry *parent, int index, uint8_t *bytes, ECTreeView *tree);
    ~TestBaseCodec() override;
    void Message(std::string_view text, int level) override { PostToNode(Root, text, level); }
    void GetName(char *buffer, int size) override;

    ECEntry *Root = nullptr;

private:
    ECVariant GetByte(int param, uint8_t *data, EntryInfo *info);
    void SetA(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void SetDerived(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetGamma(int param, uint8_t *data, EntryInfo *info);
    void SetGamma(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void SetCount(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void SetBlocksAfter(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildItems(ECEntry *node);

    ECTreeView *tree_;
    uint8_t *bytes_;
};

// Recognised by byte 0 = 0x02; one "Tag" field, no checksum field.
class TestExtCodec : public ECHelper {
public:
    TestExtCodec(ECEntry *parent, int index, uint8_t *bytes, ECTreeView *tree);
    ~TestExtCodec() override { delete Root; }
    void Message(std::string_view text, int level) override { PostToNode(Root, text, level); }
    ECEntry *Root = nullptr;
};

// Both test codecs, plus one for byte 0 = 0x70 that throws after building its
// block node.
const ECCodecRegistry &TestRegistry();

// A 128-byte block the base test codec accepts (A = 5, B = 6, C = 7), with
// a correct checksum.
std::vector<uint8_t> TestBaseBlock();
std::vector<uint8_t> TestExtBlock(uint8_t tag);

struct FakeTree : ECTreeView {
    struct Item {
        ECTreeItem parent;
        std::wstring text;
        ECEntry *node;
    };
    ECTreeItem AddItem(ECTreeItem parent, std::wstring_view text, ECEntry *node) override;
    void DeleteItem(ECTreeItem item) override;
    void SetItemText(ECTreeItem item, std::wstring_view text) override;
    std::map<int *, Item> items;
    std::vector<std::unique_ptr<int>> handles;
};

struct FakeLog : ECLogView {
    void Append(const std::wstring &text) override;
    int LineCount() const override { return static_cast<int>(lines.size()); }
    void DeleteFirstLine() override { lines.erase(lines.begin()); }
    void SelectLastLine() override { selected = LineCount() - 1; }
    std::vector<std::wstring> lines;
    int selected = -1;
};

struct Message {
    int level;
    std::wstring text;
};
