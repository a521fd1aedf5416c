/*
 * Handles blocks no other codec claims: any 128-byte block that is not all zero, registered at the
 * unrecognised rank. The constructor builds a read-only group node, a checksum field and eight
 * text lines, each rendering 16 bytes in hex when evaluated. The block node owns that subtree; the
 * codec deletes it on destruction, or itself when construction throws.
 */
#include "edid/unknown_block.h"

#include <algorithm>

#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

constexpr int kBlockLength = 128;
constexpr int kBytesPerLine = 16;
// The lines' names, literals so that a block's nodes borrow them.
constexpr const wchar_t *kLineNames[kBlockLength / kBytesPerLine] = {
    L"Bytes 00-0F", L"Bytes 10-1F", L"Bytes 20-2F", L"Bytes 30-3F",
    L"Bytes 40-4F", L"Bytes 50-5F", L"Bytes 60-6F", L"Bytes 70-7F",
};

// Param is the offset of the line's first byte.
ECVariant GetByteLine(int param, uint8_t *data, EntryInfo *)
{
    // Read on every evaluation of every block no codec knows.
    std::wstring text(3 * kBytesPerLine - 1, L' ');
    // The 47 characters are 16 two-digit bytes at positions 3i with single spaces between them and
    // none at the end: i = 15 fills 45-46.
    for (int i = 0; i < kBytesPerLine; ++i)
        ECPutHexByte(&text[static_cast<size_t>(3 * i)], data[param + i]);
    return ECVariant::FromText(std::move(text));
}

} // namespace

bool ECUnknownBlock::Recognize(const uint8_t *bytes, int length)
{
    // A null pointer, another length or an all-zero block is not recognised.
    return bytes && length == kBlockLength
           && std::any_of(bytes, bytes + kBlockLength, [](uint8_t b) { return b != 0; });
}

void ECUnknownBlock::Register(ECCodecRegistry &registry)
{
    ECCodecType type;
    type.Rank = EC_RANK_UNRECOGNISED;
    type.Name = "Unknown extension";
    type.Recognize = &ECUnknownBlock::Recognize;
    // The block length argument is not used.
    type.Create = [](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) -> ECHelper * {
        return new ECUnknownBlock(root, index, bytes, tree);
    };
    registry.Register(std::move(type));
}

std::wstring ECUnknownBlock::KindName(const uint8_t *bytes)
{
    return kv::formatC(L"Unknown extension (tag %.2Xh)", bytes[0]);
}

ECUnknownBlock::ECUnknownBlock(ECEntry *parent, int blockIndex, uint8_t *bytes, ECTreeView *tree)
    : bytes_(bytes)
{
    // Example name: "Block 3 [Unknown extension (tag 50h)]" with path key "3".
    EntryInfo *info = MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY,
                                    kv::formatC(L"Block %d [", blockIndex) + KindName(bytes) + L"]",
                                    kv::formatC(L"%d", blockIndex), L"", nullptr,
                                    [](int, uint8_t *data, EntryInfo *) {
                                        return ECVariant::FromText(kv::formatC(L"Tag=%.2Xh\n", data[0]));
                                    });
    Root = new ECEntry(tree, parent, info, bytes, 0);
    try {
        AddChecksumField(tree, Root, bytes, L"*" + Root->GetPath() + L"/Bytes*");
        // Offsets 0, 16, …, 112; offset/16 picks the line's name and the offset becomes its param.
        for (int offset = 0; offset < kBlockLength; offset += kBytesPerLine)
            new ECEntry(tree, Root,
                        MakeEntryInfo(ECT_TEXT | ECT_READ_ONLY, kLineNames[offset / kBytesPerLine], L"", L"",
                                      nullptr, &GetByteLine),
                        bytes, offset);
    } catch (...) {
        // A throwing constructor runs no destructor, so the partly built node is freed here before
        // rethrowing.
        delete Root;
        Root = nullptr;
        throw;
    }
}

ECUnknownBlock::~ECUnknownBlock()
{
    delete Root;
}

void ECUnknownBlock::Message(std::string_view text, int level)
{
    PostToNode(Root, text, level);
}

void ECUnknownBlock::GetName(char *buffer, int size)
{
    // The name is built from the live tag byte on each call.
    WriteName(buffer, size, KindName(bytes_));
}
