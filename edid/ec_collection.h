// A collection of 128-byte EDID blocks and their field tree.
//
// Tree: the root ":" (a summary of the library version and block count),
// its first child ":/Blocks in collection" (the block count; setting it to
// -1 announces a change of the block list to every node depending on it),
// then one top node per block, ":/0", ":/1", ..., built by the block's codec.
//
// Every entering block has byte 127 set to its checksum before anyone can
// read it back. A collection holds at most ECCollection::MaxBlocks blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_registry.h"
#include "edid/ec_view.h"

// One block of a collection, with its codec.
class ECRootParser : public ECHelper {
public:
    // Copies the block and builds its codec under root; throws ECException
    // "Unrecognized block type" when no codec accepts it, or whatever the
    // codec throws (its nodes are then removed again).
    ECRootParser(ECEntry *root, int index, int length, const uint8_t *bytes, ECTreeView *tree,
                 const ECCodecRegistry &registry);
    ~ECRootParser() override;

    // To the collection root's message handler.
    void Message(std::string_view text, int level) override;
    void GetName(char *buffer, int size) override;

    // With a buffer and size: 0 when size < Length, else copies Length bytes
    // and returns Length. Without buffer or with size 0: Length.
    int CopyOut(uint8_t *buffer, int size) const;
    void TakeSnapshot();
    // The codec's name, at most 255 characters.
    std::string GetBlockName() const;

    std::unique_ptr<uint8_t[]> Bytes;    // the live block
    std::unique_ptr<uint8_t[]> Snapshot; // taken on demand; the first when added
    int Length = 0;
    std::unique_ptr<ECHelper> Codec; // deleted through its virtual destructor
    ECEntry *Root = nullptr;
    std::string CodecName; // the registered codec type
};

class ECCollection {
public:
    static constexpr int MaxBlocks = 256;

    // Headless: the root passes messages straight to onMessage (which may be empty).
    explicit ECCollection(ECMessageFn onMessage, const ECCodecRegistry *registry = nullptr);
    // With an editor: messages go to the log first (LogMessage), then to onMessage.
    ECCollection(ECTreeView *tree, ECChangeDialogView *changeDialog, ECMessageFn onMessage,
                 ECLogView *log, const ECCodecRegistry *registry = nullptr);
    ~ECCollection();

    ECCollection(const ECCollection &) = delete;
    ECCollection &operator=(const ECCollection &) = delete;

    // Index of the new block, or -1 when it is empty, all zero, unrecognised,
    // refused by its codec, or the collection is full.
    int AddBlock(const uint8_t *bytes, unsigned length);
    void Clear();
    void SnapshotAll();
    int Count() const { return static_cast<int>(Parsers.size()); }
    ECRootParser *GetParser(int i) const;
    // The top node of block i, ":/i", whose name is the block's caption in
    // the tree; null when its codec made none.
    ECEntry *BlockNode(int i) const;

    // Number typed by the user: decimal, "$hex" or "0xhex", no sign.
    // Invalid text and values beyond 32 bits give -1 with *valid false;
    // "ffffffff" is a valid -1. Empty text, "$" and "0x" give 0.
    static int ParseNumber(const std::wstring &text, bool *valid = nullptr);

    // The root's message handler with an editor.
    void LogMessage(int level, const std::wstring &text);

    ECVariant GetSummary(int param, uint8_t *data, EntryInfo *info);
    ECVariant GetBlockCount(int param, uint8_t *data, EntryInfo *info);
    void OpenChangeDialog(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    std::vector<std::unique_ptr<ECRootParser>> Parsers;
    std::unique_ptr<ECEntry> Root;
    ECEntry *BlocksNode = nullptr;
    ECTreeView *Tree = nullptr;
    ECLogView *Log = nullptr;
    ECChangeDialogView *ChangeDialog = nullptr;
    ECMessageFn OnMessage;

private:
    void BuildRoot(bool withLog);

    const ECCodecRegistry *registry_;
};
