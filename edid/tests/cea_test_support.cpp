/*
 * Gives the CEA-861 tests their fixtures and checks: building 128-byte extension blocks from data
 * blocks and descriptors, loading one behind a sample base block, and judging re-encoded bytes
 * against the layout rules and the codec's own copies. The corpus helpers split each file into
 * 128-byte blocks, pair every loaded CTA block with the reference decoder's view by position, and
 * hand both to a caller's compare function. Differences pile up as text in a problems list that
 * the test prints at the end.
 */
#include "cea_test_support.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "cea_layout.h"
#include "edid_bytes.h"
#include "edid/ec_registry.h"
#include "platform/c_format.h"

namespace cea_test {

void Seal(std::vector<uint8_t> &block)
{
    block[127] = edid_bytes::Checksum(block.data());
}

std::vector<uint8_t> Timing(uint8_t tag)
{
    return {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, tag};
}

std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>> &dataBlocks,
                           const std::vector<std::vector<uint8_t>> &descriptors, uint8_t flags, int offset)
{
    // Any byte past 126 is dropped without notice, so oversized input is cut short rather than
    // failing. Byte 127 is left for Seal to fill last.
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x02;
    b[1] = 3;
    b[3] = flags;
    size_t at = 4;
    for (const auto &d : dataBlocks)
        for (uint8_t x : d)
            if (at < 127)
                b[at++] = x;
    // With the default offset -1, byte 2 points just past the data blocks, e.g. one 4-byte block
    // gives 8. An explicit offset goes into byte 2 as given, even if it is wrong.
    b[2] = static_cast<uint8_t>(offset >= 0 ? offset : static_cast<int>(at));
    // Only an offset of 4 or more moves the descriptors; an offset of 0 to 3 still writes them
    // right after the data blocks.
    if (offset >= 0 && offset >= 4)
        at = static_cast<size_t>(offset);
    for (const auto &d : descriptors)
        for (uint8_t x : d)
            if (at < 127)
                b[at++] = x;
    Seal(b);
    return b;
}

Loaded::Loaded(const std::vector<uint8_t> &cea) : c(&ECCodecRegistry::Standard())
{
    // The base block goes in first so that the CEA block lands at index 1, which Bytes and Node
    // rely on.
    c.Add(base_block_test::SampleBlock());
    index = c.Add(cea);
    if (index >= 0)
        codec = dynamic_cast<CEA861 *>(c.Get().GetParser(index)->Codec.get());
}

ECEntry *Loaded::Node(const std::wstring &relative)
{
    // An empty relative gives the version node itself, with no trailing slash.
    return c.Node(L":/1/CEA Extensions Version" + (relative.empty() ? std::wstring() : L"/" + relative));
}

std::vector<std::wstring> Loaded::TakeErrors()
{
    std::vector<std::wstring> out;
    // seen_ moves past every message, not only errors, so each error is returned once.
    for (; seen_ < c.messages.size(); ++seen_)
        if (c.messages[seen_].level == EC_MSG_ERROR)
            out.push_back(c.messages[seen_].text);
    return out;
}

namespace {

std::string Hex(const std::vector<uint8_t> &b)
{
    std::ostringstream s;
    // Writes 16 bytes per line as two lowercase hex digits each, so {0x02, 0x3A} prints "02 3a".
    for (size_t i = 0; i < b.size(); ++i)
        s << (i % 16 ? " " : (i ? "\n" : "")) << std::hex << (b[i] < 16 ? "0" : "") << int(b[i]);
    return s.str();
}

::testing::AssertionResult Fail(const std::vector<uint8_t> &b, const std::string &what)
{
    return ::testing::AssertionFailure() << what << "\n" << Hex(b);
}

} // namespace

::testing::AssertionResult EncodedLayout(const std::vector<uint8_t> &b)
{
    if (b.size() != 128)
        return Fail(b, "not 128 bytes");
    const std::string problem = LayoutProblem(b.data());
    return problem.empty() ? ::testing::AssertionSuccess() : Fail(b, problem);
}

::testing::AssertionResult EncodedFromCopies(const std::vector<uint8_t> &b, const CEA861 &codec)
{
    ::testing::AssertionResult layout = EncodedLayout(b);
    if (!layout)
        return layout;
    std::vector<uint8_t> content;
    // Each copied data block is its header byte plus the length in its low 5 bits, e.g. header
    // 0x43 gives 4 bytes.
    for (int i = 0; i < codec.DataBlockCount; ++i)
        content.insert(content.end(), codec.DataBlocks[i], codec.DataBlocks[i] + 1 + (codec.DataBlocks[i][0] & 0x1F));
    // Data blocks start at byte 4, so this is where byte 2 should point.
    const size_t dataEnd = content.size() + 4;
    // Descriptors end at the first null slot. All-zero copies are skipped because the layout reads
    // them as padding.
    for (int i = 0; i < CEA861::MaxDescriptors && codec.Descriptors[i]; ++i)
        if (std::any_of(codec.DescriptorBytes[i], codec.DescriptorBytes[i] + 18, [](uint8_t x) { return x != 0; }))
            content.insert(content.end(), codec.DescriptorBytes[i], codec.DescriptorBytes[i] + 18);
    // Bytes 4 to 126 give 123 bytes of room.
    if (content.size() > 123)
        return Fail(b, "the copies do not fit in the block");
    if (!std::equal(content.begin(), content.end(), b.begin() + 4))
        return Fail(b, "the block does not hold the copies");
    // An empty block keeps byte 2 at 0, so it is checked only when there is content.
    if (!content.empty() && b[2] != dataEnd)
        return Fail(b, "byte 2 is not where the copies' data blocks end");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult OnlyTheseBitsChanged(const std::vector<uint8_t> &before, const uint8_t *after,
                                                const std::map<size_t, uint8_t> &masks)
{
    bool changed = false;
    for (size_t i = 0; i < before.size(); ++i) {
        const auto it = masks.find(i);
        // A byte with no mask entry has mask 0, so any change to it fails.
        const uint8_t mask = it == masks.end() ? 0 : it->second;
        // The & 0xFF undoes the int widening that ~ causes before the two sides are compared.
        if ((after[i] & ~mask & 0xFF) != (before[i] & ~mask & 0xFF))
            return ::testing::AssertionFailure() << "byte " << i << " changed outside the field: "
                                                 << int(before[i]) << " -> " << int(after[i]);
        changed = changed || (after[i] & mask) != (before[i] & mask);
    }
    if (!changed)
        return ::testing::AssertionFailure() << "the field's bits did not change";
    return ::testing::AssertionSuccess();
}

int ForEachCorpusCta(const CtaCompareFn &compare, std::vector<std::string> *problems)
{
    int compared = 0;
    for (const std::string &file : base_block_test::CorpusFiles()) {
        const auto bytes = base_block_test::ReadFile(file);
        base_block_test::Collection c(&ECCodecRegistry::Standard());
        std::vector<int> cta;
        // A partial block at the end of the file is ignored. Loading stops once the collection is
        // full.
        for (size_t at = 0; at + 128 <= bytes.size() && c.Get().Count() < ECCollection::MaxBlocks; at += 128) {
            const int index = c.Add(std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                                         bytes.begin() + static_cast<long>(at) + 128));
            // Only blocks that loaded and carry tag 0x02 are paired with the reference.
            if (index >= 0 && bytes[at] == 0x02)
                cta.push_back(index);
        }
        if (cta.empty())
            continue;
        // Drops the path up to and including "edid-corpus/", whose 12 characters are skipped.
        const std::string name = file.substr(file.find("edid-corpus/") + 12);
        const auto refs = base_block_test::DecodeCtaWithReference(file);
        // Pairing goes by position, so a file whose counts differ is reported and skipped as a
        // whole.
        if (refs.size() != cta.size()) {
            problems->push_back(name + ": " + std::to_string(cta.size()) + " CTA blocks, the reference shows " +
                                std::to_string(refs.size()));
            continue;
        }
        for (size_t i = 0; i < cta.size(); ++i, ++compared)
            compare(name, c, cta[i], refs[i]);
    }
    return compared;
}

void ExpectCorpusAgrees(const CtaCheckFn &check)
{
    if (!base_block_test::ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    Explained explained;
    std::vector<std::string> problems;
    const int compared = ForEachCorpusCta(
        [&](const std::string &name, base_block_test::Collection &c, int block,
            const base_block_test::RefCtaBlock &ref) { check(name, c, block, ref, explained, problems); },
        &problems);
    // Fewer than 300 compared blocks fails the test even when no problem was found.
    EXPECT_GT(compared, 300);
    EXPECT_TRUE(problems.empty()) << Listed(problems);
}

std::vector<std::wstring> Shown(ECEntry *node)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < node->ChildCount(); ++i)
        out.push_back(node->GetChild(i)->GetName() + L"=" + node->GetChild(i)->FormatByKind());
    return out;
}

std::vector<int> CorpusComparer::HexLines(const std::vector<std::string> &lines)
{
    std::vector<int> bytes;
    for (const std::string &line : lines) {
        // The text rendering after the first quote is cut off, and every remaining token is read
        // as base-16.
        std::istringstream in(line.substr(0, line.find('\'')));
        std::string hex;
        while (in >> hex)
            bytes.push_back(std::stoi(hex, nullptr, 16));
    }
    return bytes;
}

void CorpusComparer::ForEachDataBlock(
    base_block_test::Collection &c, int block, const base_block_test::RefCtaBlock &ref,
    const std::function<void(ECEntry *type, const base_block_test::RefDataBlock &r)> &compare)
{
    ECEntry *count = c.Node(block, L"CEA Extensions Version/CEA Data block count");
    // Blocks are paired by position and the walk stops at the shorter list.
    for (int i = 0; i < count->ChildCount() && static_cast<size_t>(i) < ref.dataBlocks.size(); ++i) {
        ECEntry *type = count->GetChild(i);
        const base_block_test::RefDataBlock &r = ref.dataBlocks[static_cast<size_t>(i)];
        // The tag is the top 3 bits of the header byte.
        if ((type->Data[0] >> 5) != r.tag)
            continue; // the block list itself is compared elsewhere
        // at_ is set before compare runs, so Same reports name this block.
        at_ = kv::formatC(" block %d data block %d", block, i);
        compare(type, r);
    }
}

ECEntry *CorpusComparer::Child(ECEntry *node, const wchar_t *name)
{
    // Returns the first child whose name matches exactly.
    for (int i = 0; i < node->ChildCount(); ++i)
        if (node->GetChild(i)->GetName() == name)
            return node->GetChild(i);
    return nullptr;
}


} // namespace cea_test
