// Blocks no codec knows are kept as they are: their small tree, their bytes
// through loading and saving, and every block of the real corpus.
#include <gtest/gtest.h>

#include <QDirIterator>

#include <algorithm>

#include "edid/ec_collection.h"
#include "edid_bytes.h"
#include "edid/ec_primary.h"
#include "edid/unknown_block.h"
#include "host_test_support.h"
#include "platform/c_format.h"
#include "stand_in_codecs.h"

using namespace blockfile_test;

namespace {

TEST(UnknownBlock, TreeNamesTheTagAndShowsTheBytes)
{
    // The callback ignores every notification, so only return values and the tree are checked.
    ECCollection c([](int, const std::wstring &) {});
    std::vector<uint8_t> base = BaseBlock();
    base[18] = 1; // version 1.3, so the base block decodes its fields
    base[19] = 3;
    // The base block has to come first to get index 0; the unknown block then gets index 1.
    ASSERT_EQ(c.AddBlock(base.data(), 128), 0);
    std::vector<uint8_t> block = TaggedBlock(0x50, 3);
    block[127] ^= 0x5A; // a wrong checksum is corrected on entry, nothing else changes
    ASSERT_EQ(c.AddBlock(block.data(), 128), 1);

    // The block at index 1 has the path ":/1".
    ECEntry *top = c.Root->FindNode(L":/1");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName(), L"Block 1 [Unknown extension (tag 50h)]");
    EXPECT_EQ(c.GetParser(1)->GetBlockName(), "Unknown extension (tag 50h)");
    // Nine children: the checksum field, then eight rows of 16 bytes covering 00h-7Fh.
    ASSERT_EQ(top->ChildCount(), 9);
    EXPECT_EQ(top->GetChild(0)->GetPath(), L":/1/Checksum");
    EXPECT_EQ(top->GetChild(0)->GetValue().Text.str().substr(0, 4), L"Good");
    for (int line = 0; line < 8; ++line)
        EXPECT_EQ(top->GetChild(line + 1)->GetName(), kv::formatC(L"Bytes %.2X-%.2X", 16 * line, 16 * line + 15));

    std::vector<uint8_t> kept(128);
    ASSERT_EQ(c.GetParser(1)->CopyOut(kept.data(), 128), 128);
    // The expected bytes are the tampered block with its checksum computed again, which must equal
    // what the collection kept.
    block[127] = edid_bytes::Checksum(block.data());
    EXPECT_EQ(kept, block);

    ECEntry *last = c.Root->FindNode(L":/1/Bytes 70-7F");
    ASSERT_NE(last, nullptr);
    // The byte rows are read-only.
    EXPECT_NE(last->GetFlags() & ECT_READ_ONLY, 0);
    std::wstring expected;
    // Two-digit hex values with one space between them and none in front, for bytes 70h-7Fh.
    for (int i = 0x70; i < 0x80; ++i)
        expected += (i > 0x70 ? L" " : L"") + kv::formatC(L"%.2X", block[static_cast<size_t>(i)]);
    EXPECT_EQ(last->FormatByKind(), expected);
    // The base block counts it.
    ECEntry *count = c.Root->FindNode(L":/0/Version/Extension flag");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetValue().Int, 1);
}

TEST(UnknownBlock, AnyBlockButAnEmptyOneIsKept)
{
    // one has a single nonzero byte at 64, so it is not an empty block even though its tag is 0.
    std::vector<uint8_t> ff(128, 0xFF), secondBase = BaseBlock(9), one(128, 0);
    one[64] = 1;
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *codec;
    } cases[] = {
        {"all 0xFF", ff, "Unknown extension"},
        {"tag 10h", TaggedBlock(0x10), "Unknown extension"},
        {"tag 40h", TaggedBlock(0x40), "Unknown extension"},
        {"tag 60h", TaggedBlock(0x60), "Unknown extension"},
        {"zero tag, one byte set", one, "Unknown extension"},
        {"a second base block", secondBase, "VESA EDID"},
    };
    ECCollection c([](int, const std::wstring &) {});
    ASSERT_EQ(c.AddBlock(BaseBlock().data(), 128), 0);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const int index = c.AddBlock(k.bytes.data(), 128);
        // Each case must be accepted with a positive index, after the base block at 0.
        ASSERT_GT(index, 0);
        EXPECT_EQ(c.GetParser(index)->CodecName, k.codec);
    }
    const std::vector<uint8_t> zero(128, 0);
    // An all-zero block is refused with -1, and so is a block one byte short of 128.
    EXPECT_EQ(c.AddBlock(zero.data(), 128), -1);
    EXPECT_EQ(c.AddBlock(ff.data(), 127), -1);
}

TEST(UnknownBlock, LoadingKeepsEveryBlockOfTheCorpus)
{
    EnsureStandInCodecs();
    int files = 0, keptOthers = 0;
    QDirIterator it(QStringLiteral(KV_EDID_CORPUS_DIR), {"*.bin"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        const QByteArray file = ReadFile(path);
        // Files that are not a whole number of 128-byte blocks are skipped and not counted.
        if (file.size() % 128 != 0)
            continue;
        ++files;
        size_t pieces = 0;
        for (qsizetype at = 0; at < file.size(); at += 128) {
            const auto *b = reinterpret_cast<const uint8_t *>(file.constData() + at);
            // The expected block count leaves out all-zero blocks.
            if (std::all_of(b, b + 128, [](uint8_t x) { return x == 0; }))
                continue;
            ++pieces;
            // Tags other than 00h, 02h, 70h and F0h count toward keptOthers, which shows the
            // corpus holds blocks no codec knows.
            if (!(b[0] == 0x00 || b[0] == 0x02 || b[0] == 0x70 || b[0] == 0xF0))
                ++keptOthers;
        }
        ECPrimary p(0);
        ASSERT_TRUE(p.LoadBlocks(path));
        EXPECT_EQ(BlocksOf(&p).size(), pieces);
    }
    // More than 100 usable files are required, so an empty or misplaced corpus fails the test.
    EXPECT_GT(files, 100);
    EXPECT_GT(keptOthers, 0) << "the corpus has blocks of other tags";
}

TEST(UnknownBlock, FileWithoutBlocksLeavesTheCollection)
{
    ECPrimary p(0);
    Recorder rec;
    rec.Attach(&p);
    const std::vector<uint8_t> base = BaseBlock(), other = TaggedBlock(0x50);
    ASSERT_EQ(p.AddBlock(base.data(), 128), 0);
    ASSERT_EQ(p.AddBlock(other.data(), 128), 1);
    const auto before = BlocksOf(&p);
    // Notes from the two AddBlock calls are cleared, so only the failed load's notes are compared.
    rec.notes.clear();

    const std::string letters = "Quiz: why? No joy.\r\n"; // no hexadecimal digit
    // The hex-dump load finds no data and fails; the blocks stay as they were, and exactly one
    // file-error note is posted.
    EXPECT_FALSE(p.LoadBlockData(letters.data(), letters.size(), ECBlockFileKind::HexDump));
    EXPECT_EQ(BlocksOf(&p), before);
    EXPECT_EQ(rec.notes, (std::vector<Note>{Msg(ECN_MSG_FILE_ERROR, L"No EDID data found.")}));
}

} // namespace
