// Every real EDID of the shared corpus survives loading, saving raw and as a
// hex dump, and loading again; only what follows the blocks held changes: a
// wrong checksum byte, the extension count and a block map's tags.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

#include <algorithm>

#include "edid/ec_collection.h"
#include "edid/ec_helper.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "edid/ec_registry.h"
#include "platform/cp1252_wide.h"
#include "base_block_support.h"
#include "host_test_support.h"
#include "edid_bytes.h"
#include "stand_in_codecs.h"

using namespace blockfile_test;

namespace {

// The blocks a collection keeps of a file: every one that is not all zero
// (a block no codec knows is kept as it is), with byte 127 set to the
// checksum.
std::vector<std::vector<uint8_t>> Expected(const QByteArray &file, int *corrected)
{
    std::vector<std::vector<uint8_t>> out;
    for (qsizetype at = 0; at + 128 <= file.size(); at += 128) {
        std::vector<uint8_t> b(reinterpret_cast<const uint8_t *>(file.constData() + at),
                               reinterpret_cast<const uint8_t *>(file.constData() + at + 128));
        if (std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; }))
            continue;
        if (b[127] != edid_bytes::Checksum(b.data())) {
            b[127] = edid_bytes::Checksum(b.data());
            ++*corrected;
        }
        out.push_back(b);
    }
    // A base block's extension count follows the blocks the collection
    // really holds, and so do the tags of a block map at index 1 or 128
    // (the map at 1 lists blocks 2-127, the one at 128 blocks 129-254).
    for (size_t i = 0; i < out.size(); ++i) {
        auto &b = out[i];
        if (edid_bytes::IsBaseBlock(b.data()))
            b[126] = static_cast<uint8_t>(out.size() - 1);
        if (b[0] == 0xF0 && (i == 1 || i == 128)) {
            for (size_t k = 1; k <= 126; ++k)
                b[k] = i + k < out.size() ? out[i + k][0] : 0;
        }
        b[127] = edid_bytes::Checksum(b.data());
    }
    return out;
}

bool HasFileError(const Recorder &rec)
{
    return std::any_of(rec.notes.begin(), rec.notes.end(), [](const Note &n) {
        return n.code == ECN_MESSAGE && n.arg == ECN_MSG_FILE_ERROR;
    });
}

// Loads a file into a new instance; its blocks, or nothing with a failure.
std::vector<std::vector<uint8_t>> Load(const QString &path)
{
    ECPrimary *p = EC_Create(0);
    Recorder rec;
    rec.Attach(p);
    const bool ok = p->LoadBlocks(path);
    EXPECT_TRUE(ok && !HasFileError(rec)) << path.toStdString();
    auto blocks = BlocksOf(p);
    EC_Delete(p);
    return blocks;
}

TEST(CorpusRoundTrip, BlocksSurviveRawAndHexDumpFiles)
{
    EnsureStandInCodecs();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString rawCopy = tmp.filePath("copy.bin"), dumpCopy = tmp.filePath("copy.ecd");

    int files = 0, corrected = 0;
    QDirIterator it(QStringLiteral(KV_EDID_CORPUS_DIR), {"*.bin"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        const QByteArray original = ReadFile(path);
        const auto expected = Expected(original, &corrected);

        ECPrimary *p = EC_Create(0);
        ASSERT_TRUE(p->LoadBlocks(path));
        ASSERT_EQ(BlocksOf(p), expected);
        ASSERT_TRUE(p->SaveBlocks(rawCopy));
        ASSERT_TRUE(p->SaveBlocks(dumpCopy));
        EC_Delete(p);

        EXPECT_EQ(ReadFile(rawCopy), Joined(expected));
        EXPECT_EQ(Load(rawCopy), expected);
        EXPECT_EQ(Load(dumpCopy), expected);
    }
    // The corpus is there and holds blocks with wrong checksums.
    EXPECT_GT(files, 100);
    EXPECT_GT(corrected, 0);
}

// Adding a block evaluates nothing beyond the block count's change: every
// node reads its value when it is built, and what a block shows of the
// others (a base block's extension count, a block map's tags, their
// checksums) follows the count. A whole evaluation after loading must then
// find nothing to change, neither a byte nor a value.
TEST(CorpusRoundTrip, LoadingLeavesNothingForAWholeEvaluation)
{
    for (const std::string &file : base_block_test::CorpusFiles()) {
        SCOPED_TRACE(file);
        const auto bytes = base_block_test::ReadFile(file);
        ECCollection c([](int, const std::wstring &) {});
        for (size_t at = 0; at + 128 <= bytes.size() && c.Count() < ECCollection::MaxBlocks; at += 128)
            c.AddBlock(bytes.data() + at, 128);
        auto state = [&c] {
            std::vector<uint8_t> out;
            for (int i = 0; i < c.Count(); ++i)
                out.insert(out.end(), c.GetParser(i)->Bytes.get(), c.GetParser(i)->Bytes.get() + 128);
            std::vector<std::pair<std::wstring, ECVariant>> values;
            for (ECEntry *node : *c.Root->EncodeChain)
                values.emplace_back(node->GetPath(), node->Info->LastValue);
            return std::make_pair(out, values);
        };
        const auto loaded = state();
        c.Root->ReevaluateAll();
        const auto evaluated = state();
        EXPECT_EQ(evaluated.first, loaded.first);
        ASSERT_EQ(evaluated.second.size(), loaded.second.size());
        for (size_t i = 0; i < loaded.second.size(); ++i) {
            EXPECT_EQ(evaluated.second[i].first, loaded.second[i].first);
            EXPECT_TRUE(evaluated.second[i].second.SameAs(loaded.second[i].second))
                << kv::wideToCp1252(loaded.second[i].first);
        }
    }
}

} // namespace
