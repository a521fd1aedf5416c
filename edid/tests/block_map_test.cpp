// Block maps and DisplayID blocks: the map's entries against edid-decode on
// the blocks as the collection gives them back, DisplayID checksums, and the
// map following the collection through adds and clears.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "edid/ec_block_file.h"
#include "edid/ec_collection.h"
#include "edid/ec_primary.h"
#include "edid_bytes.h"
#include "host_test_support.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"
#include "reference_decoder.h"
#include "stand_in_codecs.h"

using namespace blockfile_test;
using base_block_test::ReferenceDecoderAvailable;
using base_block_test::ReferenceOutput;

namespace {

// What edid-decode says about each block: the title of its section and,
// for a block map, the lines naming the blocks it lists.
struct RefBlock {
    // The section title edid-decode gives the block, from its "Block N, title:" header line.
    std::string title;
    // Every line after the header up to the next "----" line, kept whatever its indentation.
    std::vector<std::string> lines;
    // Filled only for block map sections, from lines of the form "  Block   N: text"; a block the
    // map does not list has no key here.
    std::map<int, std::string> mapped; // block number -> text
};

// Splits edid-decode output into sections by block number. A header line opens a section, and a
// line starting with "----" closes it. Lines outside any section are dropped. For example "Block
// 1, Block Map Extension Block:" followed by "  Block   2: CTA-861 Extension Block" gives
// blocks[1].mapped[2] == "CTA-861 Extension Block".
std::map<int, RefBlock> ParseReference(const std::string &output)
{
    static const std::regex header(R"(^Block (\d+), (.*):$)");
    static const std::regex mapLine(R"(^  Block +(\d+): (.*)$)");
    std::map<int, RefBlock> blocks;
    RefBlock *current = nullptr;
    std::istringstream in(output);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, header)) {
            // operator[] creates the section on first sight; a repeated block number reuses it,
            // overwriting the title and appending to its lines.
            current = &blocks[std::stoi(m[1])];
            current->title = m[2];
        } else if (current && line.rfind("----", 0) == 0) {
            current = nullptr;
        } else if (current) {
            current->lines.push_back(line);
            // Only map sections get mapped entries, so a "Block N:" line inside any other section
            // stays a plain line.
            if (current->title == "Block Map Extension Block" && std::regex_match(line, m, mapLine))
                current->mapped[std::stoi(m[1])] = m[2];
        }
    }
    return blocks;
}

// Our entry text for a map line of edid-decode (empty: the map byte is 0).
std::wstring OurTagText(const std::string &reference)
{
    // Keys are the reference's titles for the blocks a map names; the empty key stands for a map
    // byte of 0, which the reference leaves unlisted.
    static const std::map<std::string, std::wstring> names = {
        {"", L"Un-used"},
        {"CTA-861 Extension Block", L"CEA-EXT: CEA 861 Series Extension"},
        {"Video Timing Extension Block", L"VTB-EXT: Video Timing Block Extension"},
        {"Display Information Extension Block", L"DI-EXT: Display Information Extension"},
        {"Localized String Extension Block", L"LS-EXT: Localized String Extension"},
        {"Microdisplay Interface Extension Block", L"DPVL-EXT: Digital Packet Video Link Extension"},
        {"Block Map Extension Block", L"Extension Block Map"},
        {"Manufacturer-Specific Extension Block", L"Extension defined by the display manufacturer"},
    };
    const auto it = names.find(reference);
    // Any title not in the table expects L"Unkonw", the codec's text for tags without a name of
    // their own.
    return it == names.end() ? L"Unkonw" : it->second;
}

// Looks up the entry the codec builds for map block `map` naming block `block`, e.g. (1, 2) gives
// L":/1/Block map/Extension Block 2". A missing node yields a readable string, so the comparison
// fails with text instead of dereferencing null.
std::wstring EntryText(ECCollection &c, int map, int block)
{
    ECEntry *n = c.Root->FindNode(kv::formatC(L":/%d/Block map/Extension Block %d", map, block));
    return n ? n->FormatChoice() : L"<no entry>";
}

// A block of the tag: a base block for 0, the empty CEA template for 2.
std::vector<uint8_t> BlockWithTag(uint8_t tag)
{
    // Tag 0 stands for the base block, which has no tag byte of its own.
    if (tag == 0)
        return BaseBlock();
    // A CEA block with no data blocks: tag 2 and revision 3, zeros after, and a checksum computed
    // so it arrives valid.
    if (tag == 0x02) {
        std::vector<uint8_t> cea(128);
        cea[0] = 0x02;
        cea[1] = 0x03;
        cea[127] = edid_bytes::Checksum(cea.data());
        return cea;
    }
    return TaggedBlock(tag);
}

// Wraps the 128 bytes so blocks can be concatenated with + into a file image.
QByteArray WithTag(uint8_t tag)
{
    const auto b = BlockWithTag(tag);
    return QByteArray(reinterpret_cast<const char *>(b.data()), 128);
}

// Loads blocks into an instance, writes back what it holds and runs the
// reference decoder on that.
struct WrittenBack {
    // Owns the instance; the collection checked by the tests hangs off it.
    std::unique_ptr<ECPrimary> primary = std::make_unique<ECPrimary>(0);
    // The blocks as the collection gives them back, not as they were loaded; the reference runs on
    // these.
    std::vector<std::vector<uint8_t>> blocks;
    // Reference sections by block number, parsed from the output for the written-back file.
    std::map<int, RefBlock> ref;

    // Order matters: load, take the blocks back, write them to tmpFile, then decode that file, so
    // the reference judges what the instance would write. A failed load is reported, and the steps
    // still run.
    WrittenBack(const QByteArray &content, const QString &tmpFile)
    {
        EXPECT_TRUE(primary->LoadBlockData(content.constData(), static_cast<size_t>(content.size()),
                                           ECBlockFileKind::Raw));
        blocks = BlocksOf(primary.get());
        WriteFile(tmpFile, Joined(blocks));
        ref = ParseReference(ReferenceOutput(tmpFile.toStdString()));
    }
};

// Takes the file by value so the caller's copy is untouched; XOR with 0x5A always changes byte 127
// of the block, e.g. block 2 changes index 383, so a checksum that held no longer does.
QByteArray Corrupted(QByteArray file, int block)
{
    file[block * 128 + 127] = static_cast<char>(file[block * 128 + 127] ^ 0x5A);
    return file;
}

// Every corpus file with a block of the tag, read whole.
std::vector<std::pair<QString, QByteArray>> CorpusWith(uint8_t tag)
{
    // Each matching file is added once, with its whole content.
    std::vector<std::pair<QString, QByteArray>> out;
    QDirIterator it(QStringLiteral(KV_EDID_CORPUS_DIR), {"*.bin"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray file = ReadFile(path);
        // Starts at 128 so the base block's first byte is never taken for a tag; a trailing
        // partial block is not read.
        for (qsizetype at = 128; at + 128 <= file.size(); at += 128)
            if (static_cast<uint8_t>(file[at]) == tag) {
                out.emplace_back(path, file);
                break;
            }
    }
    return out;
}

TEST(BlockMapReference, EntriesNameTheTagsEdidDecodeReads)
{
    if (!ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    QTemporaryDir tmp;
    // Corpus files holding a block map somewhere after the base block.
    auto inputs = CorpusWith(0xF0);
    ASSERT_GE(inputs.size(), 5u);
    // Every tag with a name of its own, unknown ones, and a map out of place.
    QByteArray all = WithTag(0) + WithTag(0xF0);
    // Placed after the base block and the map at block 1, these take blocks 2 to 11, so the second
    // map sits at block 7.
    for (uint8_t tag : {0x02, 0x10, 0x40, 0x50, 0x60, 0xF0, 0xFF, 0x70, 0x20, 0x3A})
        all += WithTag(tag);
    inputs.emplace_back("every tag", all);

    int maps = 0;
    for (const auto &[name, content] : inputs) {
        SCOPED_TRACE(name.toStdString());
        // Each input overwrites the same temporary file, so the reference always reads the current
        // input's blocks.
        WrittenBack back(content, tmp.filePath("back.bin"));
        ECCollection &c = *back.primary->Collection;
        // Each input must carry its map at block 1, since only that map's entries are checked.
        ASSERT_EQ(back.blocks[1][0], 0xF0);
        const RefBlock &map = back.ref[1];
        ASSERT_EQ(map.title, "Block Map Extension Block");
        ++maps;
        // The map at block 1 covers blocks 2 to 127, one byte each.
        for (int k = 2; k <= 127; ++k) {
            SCOPED_TRACE(k);
            const auto line = map.mapped.find(k);
            // No reference line means a map byte of 0, which must show as "Un-used".
            const std::string refText = line == map.mapped.end() ? "" : line->second;
            EXPECT_EQ(EntryText(c, 1, k), OurTagText(refText));
            // The map lists exactly the blocks the collection holds.
            const bool held = k < c.Count() && back.blocks[static_cast<size_t>(k)][0] != 0;
            EXPECT_EQ(line != map.mapped.end(), held);
            if (held) {
                // The map must name each block by the same title the reference gives that block's
                // own section.
                EXPECT_EQ(refText, back.ref[k].title);
            }
        }
    }
    // Every input, corpus and synthetic, went through the map comparison.
    EXPECT_EQ(maps, static_cast<int>(inputs.size()));
}

TEST(BlockMapReference, DisplayIdBlocksAreWrittenBackWithGoodChecksums)
{
    if (!ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    QTemporaryDir tmp;
    // Corpus files holding a DisplayID block after the base block.
    auto inputs = CorpusWith(0x70);
    ASSERT_GE(inputs.size(), 20u);
    // Wrong byte 127 on arrival.
    const auto first = inputs.front();
    // Adds one copy of the first file per DisplayID block in it, each with only that block's byte
    // 127 spoiled. The written-back block must still pass.
    for (int i = 1; i * 128 < first.second.size(); ++i)
        if (static_cast<uint8_t>(first.second[i * 128]) == 0x70)
            inputs.emplace_back(first.first + " corrupted", Corrupted(first.second, i));

    int checked = 0;
    for (const auto &[name, content] : inputs) {
        SCOPED_TRACE(name.toStdString());
        WrittenBack back(content, tmp.filePath("back.bin"));
        for (const auto &[index, block] : back.ref) {
            if (block.title != "DisplayID Extension Block")
                continue;
            ++checked;
            // A line containing "(should be" fails the test, including for the spoiled copies.
            for (const auto &line : block.lines)
                EXPECT_EQ(line.find("(should be"), std::string::npos) << index << ": " << line;
            // Reference block numbers and collection indexes are the same, since the reference
            // decodes the blocks in the order the collection gave them back.
            const ECRootParser *parser = back.primary->Collection->GetParser(index);
            ASSERT_NE(parser, nullptr);
            EXPECT_EQ(parser->CodecName, "VESA DisplayID");
            EXPECT_EQ(parser->GetBlockName(), "");
        }
    }
    // Strictly greater: with at most one DisplayID block per input the count could only reach
    // inputs.size(), so some input must contribute two or more.
    EXPECT_GT(checked, static_cast<int>(inputs.size()));
}

// Collections built block by block with the library's codecs.
struct Built {
    // Every message the collection reports is kept with its level, so tests can count warnings by
    // exact text.
    ECCollection c{[this](int level, const std::wstring &text) { messages.emplace_back(level, text); }};
    std::vector<std::pair<int, std::wstring>> messages;

    // Appends one 128-byte block per tag in order; a block map is given a bad checksum first, so
    // the checks show that the collection rewrites it.
    void Add(const std::vector<uint8_t> &tags)
    {
        for (uint8_t tag : tags) {
            auto b = BlockWithTag(tag);
            if (tag == 0xF0)
                b[127] ^= 0x33; // arrives with a wrong checksum
            // A negative result means the collection refused the block; the assertion ends only
            // this Add call.
            ASSERT_GE(c.AddBlock(b.data(), 128), 0);
        }
    }
    // The bytes the collection holds for block i, after any rewrite.
    const uint8_t *Bytes(int i) const { return c.GetParser(i)->Bytes.get(); }
    // The map's bytes 1-126 and whether its checksum holds.
    std::vector<uint8_t> Entries(int i) const { return {Bytes(i) + 1, Bytes(i) + 127}; }
    // Recomputes the checksum over the held bytes and compares it with the byte 127 they carry.
    bool ChecksumGood(int i) const { return edid_bytes::Checksum(Bytes(i)) == Bytes(i)[127]; }
    // Counts each matching message, so a warning given twice counts 2.
    int Warnings(const std::wstring &text) const
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), std::make_pair(EC_MSG_WARNING, text)));
    }
};

// Expands (count, tag) runs, e.g. {{1, 0x00}, {2, 0xF0}} gives {0x00, 0xF0, 0xF0}.
std::vector<uint8_t> Tags(std::initializer_list<std::pair<int, uint8_t>> runs)
{
    std::vector<uint8_t> out;
    for (auto [count, tag] : runs)
        out.insert(out.end(), static_cast<size_t>(count), tag);
    return out;
}

// Entries with the given bytes at the given places, 0 elsewhere.
std::vector<uint8_t> MapOf(std::initializer_list<std::pair<int, uint8_t>> at, uint8_t fill = 0)
{
    // 126 bytes, one per map byte 1 to 126, so offset 1 lands at out[0]; MapOf({{1, 0x02}}) is
    // 0x02 followed by 125 zeros.
    std::vector<uint8_t> out(126, fill);
    for (auto [offset, tag] : at)
        out[static_cast<size_t>(offset - 1)] = tag;
    return out;
}

// The warning expected when a block map arrives anywhere but index 1 or 128.
const std::wstring kWrongIndex = L"VESA Block Map Extension block index should be either 1 or 128";

TEST(BlockMap, FollowsTheCollection)
{
    struct Case {
        const char *name;
        std::function<void(Built &)> build;
        std::function<void(Built &)> check;
    };
    const std::vector<Case> cases = {
        {"base, map, CEA",
         [](Built &b) { b.Add({0x00, 0xF0, 0x02}); },
         [](Built &b) {
             // The CEA block at index 2 is listed at map byte 1; the map had a bad checksum on
             // arrival, and ChecksumGood shows it was recomputed.
             EXPECT_EQ(b.Entries(1), MapOf({{1, 0x02}}));
             EXPECT_TRUE(b.ChecksumGood(1));
             EXPECT_EQ(EntryText(b.c, 1, 2), L"CEA-EXT: CEA 861 Series Extension");
             EXPECT_EQ(EntryText(b.c, 1, 3), L"Un-used");
             EXPECT_EQ(b.c.GetParser(1)->GetBlockName(), "Block 1 [VESA BME]");
             EXPECT_EQ(b.Warnings(kWrongIndex), 0);
             // Nothing of the map can be edited but the checksum.
             ECEntry *top = b.c.Root->FindNode(L":/1");
             // Recurses through the map's whole subtree: each node must be read-only exactly when
             // its name is not "Checksum".
             std::function<void(ECEntry *)> walk = [&](ECEntry *n) {
                 EXPECT_EQ(n->GetName() != L"Checksum", (n->GetFlags() & ECT_READ_ONLY) != 0)
                     << kv::wideToCp1252(n->GetPath());
                 for (int i = 0; i < n->ChildCount(); ++i)
                     walk(n->GetChild(i));
             };
             walk(top);
             EXPECT_EQ(top->GetValue().Text, L"VESA Block Map Extension Decoder=V1.0.0\nValid Header=True\n");
         }},
        {"CEA removed by a rebuild",
         [](Built &b) {
             // Copies the base and map bytes while they still list the CEA block, then clears and
             // re-adds only those two.
             b.Add({0x00, 0xF0, 0x02});
             std::vector<uint8_t> base(b.Bytes(0), b.Bytes(0) + 128), map(b.Bytes(1), b.Bytes(1) + 128);
             b.c.Clear();
             b.c.AddBlock(base.data(), 128);
             b.c.AddBlock(map.data(), 128); // still lists the CEA block
         },
         [](Built &b) {
             ASSERT_EQ(b.c.Count(), 2);
             // With the CEA block gone the map is rebuilt to all zeros, and its checksum is
             // recomputed to match.
             EXPECT_EQ(b.Entries(1), MapOf({}));
             EXPECT_TRUE(b.ChecksumGood(1));
             EXPECT_EQ(EntryText(b.c, 1, 2), L"Un-used");
         }},
        {"130 blocks, maps at 1 and 128",
         [](Built &b) { b.Add(Tags({{1, 0x00}, {1, 0xF0}, {125, 0x02}, {1, 0x10}, {1, 0xF0}, {1, 0x70}})); },
         [](Built &b) {
             // Index 0 base, 1 map, 2 to 126 CEA, 127 the 0x10 block, 128 the second map, 129 the
             // 0x70 block.
             ASSERT_EQ(b.c.Count(), 130);
             // Blocks 2-127; the second map (block 128) is not among them.
             EXPECT_EQ(b.Entries(1), MapOf({{126, 0x10}}, 0x02));
             // The second map's byte 1 names block 129; its entries are numbered 129 to 254.
             EXPECT_EQ(b.Entries(128), MapOf({{1, 0x70}}));
             EXPECT_TRUE(b.ChecksumGood(1));
             EXPECT_TRUE(b.ChecksumGood(128));
             EXPECT_EQ(EntryText(b.c, 1, 127), L"VTB-EXT: Video Timing Block Extension");
             // Tag 0x70 has no name in the map's list, so its entry reads "Unkonw".
             EXPECT_EQ(EntryText(b.c, 128, 129), L"Unkonw");
             EXPECT_EQ(EntryText(b.c, 128, 254), L"Un-used");
         }},
        {"map at index 3",
         [](Built &b) { b.Add({0x00, 0x02, 0x02, 0xF0, 0x02}); },
         [](Built &b) {
             EXPECT_EQ(b.Warnings(kWrongIndex), 1);
             // A map at index 3 gets a warning and no entries, and its bytes 1 to 126 stay as they
             // arrived.
             EXPECT_EQ(b.c.Root->FindNode(L":/3/Block map")->ChildCount(), 0);
             const auto arrived = TaggedBlock(0xF0);
             EXPECT_EQ(b.Entries(3), std::vector<uint8_t>(arrived.begin() + 1, arrived.begin() + 127));
             // Byte 127 was spoiled on arrival, yet it matches afterwards.
             EXPECT_TRUE(b.ChecksumGood(3));
         }},
        {"DisplayID",
         [](Built &b) { b.Add({0x00, 0x70}); },
         [](Built &b) {
             ECEntry *top = b.c.Root->FindNode(L":/1");
             EXPECT_EQ(top->GetName(), L"Block 1 [VESA DisplayID]");
             EXPECT_EQ(top->ChildCount(), 0);
             EXPECT_EQ(top->GetFlags() & ECT_READ_ONLY, ECT_READ_ONLY);
             EXPECT_EQ(top->GetValue().Text, L"Valid Header=True\n");
             // The hex dump carries a heading line for block 1 with nothing between the dash and
             // the colon.
             EXPECT_NE(ECWriteHexDump(b.c).find("\r\n;1 - :\r\n"), std::string::npos);
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh collection and message list for each case, so warnings do not carry over.
        Built b;
        k.build(b);
        k.check(b);
    }
}

} // namespace
