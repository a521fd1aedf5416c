/*
 * Lets the base block tests load whole EDIDs headlessly: a shared registry pairs the base codec
 * with a catch-all codec, and a Collection wrapper records every message its ECCollection sends.
 * Tests add blocks, look nodes up by exact path over the encode chain, change them the way the
 * editor does (set, then rethink when the flag asks for it), and read the bytes back. SampleBlock
 * supplies a hand-built block with a valid checksum as input.
 */
#include "base_block_support.h"
#include "edid_bytes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "edid/display_descriptor.h"
#include "edid/ec_shown_value.h"
#include "edid/ec_text.h"
#include "edid/vesa_edid.h"

namespace base_block_test {

namespace {

// Stands in for the extension codecs: one node per block.
class OtherBlock : public ECHelper {
public:
    // The single node's path component is its Format, the block index, rather than its name, so
    // Collection::Node can still address blocks the base codec does not handle.
    OtherBlock(ECEntry *parent, int index, uint8_t *bytes, ECTreeView *tree)
    {
        Root = new ECEntry(tree, parent,
                           MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY, L"Other block",
                                         std::to_wstring(index), L"", nullptr, &ECHelper::GetZero),
                           bytes, 0);
    }
    // The helper owns its root node; deleting the node also removes its tree item.
    ~OtherBlock() override { delete Root; }
    void Message(std::string_view text, int level) override { PostToNode(Root, text, level); }
    ECEntry *Root = nullptr;
};

} // namespace

const ECCodecRegistry &Registry()
{
    // The registry is built once, on first use, and never freed, so the returned reference stays
    // valid for every test in the process.
    static ECCodecRegistry *registry = [] {
        auto *r = new ECCodecRegistry;
        VESA_EDID::Register(*r);
        ECCodecType other;
        other.Rank = 1000;
        other.Name = "other block";
        // Recognize accepts any bytes, so every block finds a codec; Rank orders this codec
        // against the base codec registered above.
        other.Recognize = [](const uint8_t *, int) { return true; };
        other.Create = [](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) -> ECHelper * {
            return new OtherBlock(root, index, bytes, tree);
        };
        r->Register(other);
        return r;
    }();
    return *registry;
}

Collection::Collection(const ECCodecRegistry *registry)
{
    // The callback captures this, so it must not outlive the wrapper; collection_ is owned by the
    // wrapper and dies with it. A null registry selects the shared one.
    collection_ = std::make_unique<ECCollection>(
        [this](int level, const std::wstring &text) { messages.push_back({level, text}); },
        registry ? registry : &Registry());
}

int Collection::Add(const std::vector<uint8_t> &block)
{
    return collection_->AddBlock(block.data(), static_cast<unsigned>(block.size()));
}

std::vector<Message> Collection::Reported() const
{
    std::vector<Message> out;
    // Change-log lines come only from the dependency engine; dropping them leaves the errors and
    // warnings that tests compare.
    for (const auto &m : messages)
        if (m.level != EC_MSG_CHANGE_LOG)
            out.push_back(m);
    return out;
}

ECEntry *Collection::Node(const std::wstring &path)
{
    // A linear search in chain order with an exact, case-sensitive comparison; when two nodes
    // share a path, the earlier one is returned.
    for (ECEntry *node : *Root()->EncodeChain)
        if (node->GetPath() == path)
            return node;
    return nullptr;
}

std::vector<uint8_t> Collection::Bytes(int block)
{
    ECRootParser *parser = collection_->GetParser(block);
    // The vector is sized from the parser's Length so that CopyOut fills it exactly. block must be
    // the index of an existing block.
    std::vector<uint8_t> out(static_cast<size_t>(parser->Length));
    parser->CopyOut(out.data(), parser->Length);
    return out;
}

void EditorSet(ECEntry *node, const ECVariant &value)
{
    // For ECT_RETHINK_ON_SET nodes SetValue does not propagate by itself, so the rethink follows
    // it here in the editor's order: set first, then rethink.
    node->SetValue(value);
    if (node->GetFlags() & ECT_RETHINK_ON_SET)
        node->CallRethinkFunction();
}

void SetShownValue(ECEntry *node)
{
    ECVariant value;
    // The node is set only when ECShownValue yields a value; otherwise it is left untouched.
    if (ECShownValue(node, &value))
        EditorSet(node, value);
}

std::vector<uint8_t> SampleBlock()
{
    // Bytes not written below stay zero. The block holds the header and identification at 0, the
    // chromaticity at 25, the established timings at 35, the standard timings from 38 (unused
    // slots are 0x01 0x01), and four 18-byte descriptors at 54, 72, 90 and 108.
    std::vector<uint8_t> b(128, 0);
    const uint8_t head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                            0x2E, 0xCE,             // "KVN"
                            0x34, 0x12,             // product 0x1234
                            0x04, 0x03, 0x02, 0x01, // serial 0x01020304
                            10, 25,                 // week 10 of 2015
                            1, 3,                   // version 1.3
                            0x80, 52, 29, 0x78, 0x0A};
    std::copy(std::begin(head), std::end(head), b.begin());
    const uint8_t chroma[] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::copy(std::begin(chroma), std::end(chroma), b.begin() + 25);
    b[35] = 0x21;
    b[36] = 0x08;
    b[38] = 0xD1;
    b[39] = 0xC0;
    for (int i = 40; i < 54; ++i)
        b[static_cast<size_t>(i)] = 0x01;
    const uint8_t timing[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                              0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
    std::copy(std::begin(timing), std::end(timing), b.begin() + 54);
    const uint8_t name[] = {0, 0, 0, 0xFC, 0, 'K', 'V', 'N', ' ', '2', '4', 0x0A, ' ', ' ', ' ', ' ', ' ', ' '};
    std::copy(std::begin(name), std::end(name), b.begin() + 72);
    const uint8_t serial[] = {0, 0, 0, 0xFF, 0, 'A', 'B', 'C', '1', '2', '3', 0x0A, ' ', ' ', ' ', ' ', ' ', ' '};
    std::copy(std::begin(serial), std::end(serial), b.begin() + 90);
    const uint8_t range[] = {0, 0, 0, 0xFD, 0, 50, 75, 30, 80, 16, 0, 0x0A, ' ', ' ', ' ', ' ', ' ', ' '};
    std::copy(std::begin(range), std::end(range), b.begin() + 108);
    // The checksum is written last because it covers every other byte of the block.
    b[127] = edid_bytes::Checksum(b.data());
    return b;
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // When the file cannot be opened, the stream yields no characters and the result is an empty
    // vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    const std::filesystem::path dir = std::filesystem::path(KV_EDID_CORPUS_DIR);
    // The iterator throws if the corpus directory does not exist; only regular files whose
    // extension is exactly ".bin" are kept.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".bin")
            files.push_back(entry.path().string());
    // Sorting fixes the order of the files from run to run, whatever order the directory listing
    // has.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::wstring> AllPaths(ECEntry *root)
{
    std::vector<std::wstring> paths;
    // The walk starts at TopNode, so any node of a tree gives the paths of the whole tree.
    for (ECEntry *node : *root->TopNode()->EncodeChain)
        paths.push_back(node->GetPath());
    return paths;
}

} // namespace base_block_test
