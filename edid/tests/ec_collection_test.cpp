// The collection with the small test codec: blocks in and out, recognition,
// checksums, messages and the editor's views.
#include <gtest/gtest.h>

#include <cstring>

#include "edid/ec_collection.h"
#include "platform/c_format.h"
#include "test_codec.h"

namespace {

// Each test gets a fresh headless collection over the test registry. Its message callback appends
// every level and text to messages, so a test can check exactly what the collection reported. The
// refused-block test still finds messages empty at its end, so building the collection sends
// nothing.
class CollectionFixture : public ::testing::Test {
protected:
    ECCollection headless{[this](int level, const std::wstring &text) { messages.push_back({level, text}); },
                          &TestRegistry()};
    std::vector<Message> messages;

    // Copies the block at index out through its parser into a fresh 128-byte vector, and records a
    // failure unless CopyOut reports all 128 bytes. The index must name an existing block, since
    // GetParser gives null past the end and the result is dereferenced.
    std::vector<uint8_t> Bytes(int index)
    {
        std::vector<uint8_t> out(128);
        EXPECT_EQ(headless.GetParser(index)->CopyOut(out.data(), 128), 128);
        return out;
    }
    // Resolves an absolute path from the root. Matching ignores case, and a missing path gives
    // null, which several tests compare against.
    ECEntry *Node(const std::wstring &path) { return headless.Root->FindNode(path); }
    // Adds every byte and keeps the low eight bits, so a block whose bytes total a multiple of 256
    // gives 0. For example, if bytes 0 to 126 total 0x1234, byte 127 must be 0xCC to reach 0x1300
    // and a sum of 0.
    static int Sum(const std::vector<uint8_t> &b)
    {
        int s = 0;
        for (uint8_t x : b)
            s += x;
        return s & 0xFF;
    }
};

// The root's value is a summary of name=value lines joined by CRLF, and its block-count line
// follows AddBlock. The block-count node shows the same count as its choice text.
TEST_F(CollectionFixture, RootSummaryAndBlockCountNode)
{
    EXPECT_EQ(headless.Root->GetPath(), L":");
    EXPECT_EQ(headless.BlocksNode->GetPath(), L":/Blocks in collection");
    EXPECT_EQ(headless.BlocksNode->GetHint(), L"Click set to change config");
    EXPECT_EQ(headless.Root->GetValue().Text, L"Korvane E-EDID Codec=V1.0.21\r\nBlocks in collection=0");
    ASSERT_EQ(headless.AddBlock(TestBaseBlock().data(), 128), 0);
    ASSERT_EQ(headless.AddBlock(TestExtBlock(1).data(), 128), 1);
    EXPECT_EQ(headless.Root->GetValue().Text, L"Korvane E-EDID Codec=V1.0.21\r\nBlocks in collection=2");
    EXPECT_EQ(headless.BlocksNode->FormatChoice(), L"2");

    // Each collection of the process gets the next number.
    const std::wstring name = headless.Root->GetName();
    ECCollection next(nullptr, &TestRegistry());
    // Skipping the 11 characters of the prefix reads the number. That number depends on how many
    // collections earlier tests made, so only the step of one is checked.
    int first = std::stoi(name.substr(11));
    EXPECT_EQ(name.substr(0, 11), L"Collection ");
    EXPECT_EQ(next.Root->GetName(), L"Collection " + std::to_wstring(first + 1));
}

TEST_F(CollectionFixture, RefusedBlocksLeaveTheCollectionAsItWas)
{
    // Six inputs, each refused with -1: null data, zero length, an all-zero block, a first byte
    // that no codec accepts, an extension one byte short, and a first byte of 0x70, on which the
    // test codec throws.
    std::vector<uint8_t> zero(128, 0);
    std::vector<uint8_t> unknown = TestExtBlock(1);
    unknown[0] = 0x55;
    std::vector<uint8_t> shortExt = TestExtBlock(1);
    std::vector<uint8_t> throwing = TestExtBlock(1);
    throwing[0] = 0x70;

    // Taken before any attempt, so the end can show that failed attempts leave no encoder behind
    // in the root's chain.
    const size_t chainBefore = headless.Root->EncodeChain->size();
    EXPECT_EQ(headless.AddBlock(nullptr, 128), -1);
    EXPECT_EQ(headless.AddBlock(zero.data(), 0), -1);
    EXPECT_EQ(headless.AddBlock(zero.data(), 128), -1);
    EXPECT_EQ(headless.AddBlock(unknown.data(), 128), -1);
    EXPECT_EQ(headless.AddBlock(shortExt.data(), 127), -1) << "every codec needs 128 bytes";
    EXPECT_EQ(headless.AddBlock(throwing.data(), 128), -1) << "a codec that throws refuses the block";
    EXPECT_EQ(headless.Count(), 0);
    // In an empty collection the block-count node is the root's only child.
    EXPECT_EQ(headless.Root->ChildCount(), 1) << "the failed codec's node was taken out again";
    EXPECT_EQ(headless.Root->EncodeChain->size(), chainBefore);
    EXPECT_EQ(Node(L":/0"), nullptr);
    // Refusals are silent: none of them sends a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(CollectionFixture, RecognitionFollowsRankNotRegistration)
{
    // An EDID header followed by data that also starts like an extension.
    std::vector<uint8_t> both = TestBaseBlock();
    // Setting byte 8 to 2 gives a block that both test codecs would take. The base codec must win
    // on rank, whatever order the codecs were registered in.
    both[8] = 0x02;
    ASSERT_EQ(headless.AddBlock(both.data(), 128), 0);
    EXPECT_EQ(headless.GetParser(0)->CodecName, "test-base");
    EXPECT_EQ(headless.GetParser(0)->GetBlockName(), "Block 0 [Test]");
    ASSERT_EQ(headless.AddBlock(TestExtBlock(9).data(), 128), 1);
    EXPECT_EQ(headless.GetParser(1)->CodecName, "test-ext");
    EXPECT_EQ(headless.GetParser(1)->GetBlockName(), "") << "a codec without a name";
    // Indexes past the last block and negative indexes both give null.
    EXPECT_EQ(headless.GetParser(2), nullptr);
    EXPECT_EQ(headless.GetParser(-1), nullptr);
}

TEST_F(CollectionFixture, EveryEnteringBlockGetsItsChecksum)
{
    std::vector<uint8_t> base = TestBaseBlock();
    // Flipping bits of byte 127 spoils the base block's checksum, and the extension's last byte is
    // zeroed. After AddBlock both must sum to 0, so the collection rewrites byte 127 of every
    // entering block, whether or not its codec has a checksum field.
    base[127] ^= 0x5A;
    std::vector<uint8_t> ext = TestExtBlock(3); // its codec has no checksum field
    ext[127] = 0x00;
    for (auto *block : {&base, &ext}) {
        int i = headless.AddBlock(block->data(), 128);
        ASSERT_GE(i, 0);
        std::vector<uint8_t> out = Bytes(i);
        EXPECT_EQ(Sum(out), 0) << "block " << i;
        EXPECT_EQ(0, std::memcmp(block->data(), headless.GetParser(i)->Snapshot.get(), 128))
            << "the first snapshot holds the block as it arrived";
        EXPECT_EQ(0, std::memcmp(out.data(), block->data(), 127)) << "only byte 127 changes";
    }
    // Once the collection has repaired the byte, the checksum node's text starts with Good.
    EXPECT_EQ(Node(L":/0/Checksum")->GetValue().Text.str().substr(0, 4), L"Good");
}

TEST_F(CollectionFixture, ChecksumFollowsEveryChange)
{
    ASSERT_EQ(headless.AddBlock(TestBaseBlock().data(), 128), 0);
    struct Step {
        const wchar_t *path;
        ECVariant value;
    } steps[] = {
        {L":/0/Fields/Value A", ECVariant::FromInt(70)},
        {L":/0/Fields/Flag", ECVariant::FromInt(1)},
        {L":/0/Fields/Gamma", ECVariant::FromReal(2.5)},
        {L":/0/Fields/Count", ECVariant::FromInt(2)},
    };
    // Each step changes one field. Afterwards the bytes must differ, sum to 0 again, and the
    // checksum node's last value must show the new byte 127 as two upper-case hex digits, for
    // example 0x3C as Good (3Ch).
    for (const auto &step : steps) {
        std::vector<uint8_t> before = Bytes(0);
        Node(step.path)->SetValue(step.value);
        std::vector<uint8_t> after = Bytes(0);
        EXPECT_NE(before, after) << testing::PrintToString(std::wstring(step.path));
        EXPECT_EQ(Sum(after), 0) << testing::PrintToString(std::wstring(step.path));
        EXPECT_EQ(Node(L":/0/Checksum")->Info->LastValue.Text,
                  kv::formatC(L"Good (%.2Xh)", after[127]));
    }
    // The chain A -> B -> C followed the first step.
    std::vector<uint8_t> now = Bytes(0);
    // Setting Value A to 70 wrote byte 8, and its dependents wrote 71 and 72 into bytes 9 and 10.
    EXPECT_EQ(now[8], 70);
    EXPECT_EQ(now[9], 71);
    EXPECT_EQ(now[10], 72);

    // Clearing reserved bits is a change like any other.
    headless.GetParser(0)->Bytes[12] = 0xF1;
    // The write to the parser's bytes happened behind the tree's back, so Reserved reads Bad.
    // Setting it to 0 leaves 0x01, so only the bits 0xF0 are cleared, and the checksum is redone
    // as for any other change.
    ECEntry *reserved = Node(L":/0/Fields/Reserved");
    EXPECT_EQ(reserved->GetValue().Text, L"Bad");
    reserved->SetValue(ECVariant::FromInt(0));
    EXPECT_EQ(Bytes(0)[12], 0x01);
    EXPECT_EQ(Sum(Bytes(0)), 0);
}

TEST_F(CollectionFixture, RefusedValueGivesAnErrorAndLeavesTheBlock)
{
    ASSERT_EQ(headless.AddBlock(TestBaseBlock().data(), 128), 0);
    std::vector<uint8_t> before = Bytes(0);
    struct Case {
        const wchar_t *path;
        ECVariant value;
        const wchar_t *text;
    } cases[] = {
        {L":/0/Fields/Value A", ECVariant::FromInt(101), L"Value A - Value out of range. Possible range is 0 - 100"},
        {L":/0/Fields/Value A", ECVariant::FromInt(-1), L"Value A - Value out of range. Possible range is 0 - 100"},
        {L":/0/Fields/Gamma", ECVariant::FromReal(25.6), L"Gamma - Value out of range. Possible range is 0.0 - 25.5"},
        {L":/0/Fields/Count", ECVariant::FromInt(5), L"Count - Value out of range. Possible range is 0 - 4"},
    };
    // Each case sets an out-of-range value. Once change logs are filtered out, exactly one error
    // must remain, naming the field and its range. The block's bytes must still equal the copy
    // taken before the first case.
    for (const auto &c : cases) {
        messages.clear();
        Node(c.path)->SetValue(c.value);
        std::vector<Message> errors;
        for (const auto &m : messages)
            if (m.level != EC_MSG_CHANGE_LOG)
                errors.push_back(m);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(errors[0].level, EC_MSG_ERROR);
        EXPECT_EQ(errors[0].text, c.text);
        EXPECT_EQ(Bytes(0), before);
    }
    // After the refusals, the node re-reads its value from the unchanged block rather than keeping
    // the refused one.
    EXPECT_EQ(Node(L":/0/Fields/Value A")->Info->LastValue.Int, 5) << "the node shows the block's value again";
}

TEST_F(CollectionFixture, ReducedPrecisionGivesAWarning)
{
    ASSERT_EQ(headless.AddBlock(TestBaseBlock().data(), 128), 0);
    ECEntry *gamma = Node(L":/0/Fields/Gamma");
    // 2.25 cannot be stored exactly. The byte gets 22, which reads back as 2.2, so the field is
    // held in tenths and 22.5 is not rounded up. The first message is the precision warning, and
    // no message is an error.
    gamma->SetValue(ECVariant::FromReal(2.25));
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, EC_MSG_WARNING);
    EXPECT_EQ(messages[0].text, L"Gamma - Stored with reduced precision");
    EXPECT_EQ(Bytes(0)[11], 22);
    EXPECT_EQ(gamma->FormatReal(), L"2.2");
    for (const auto &m : messages)
        EXPECT_NE(m.level, EC_MSG_ERROR);
}

TEST_F(CollectionFixture, BlockCountReachesDependentFieldsAndClearEmpties)
{
    ASSERT_EQ(headless.AddBlock(TestBaseBlock().data(), 128), 0);
    // Byte 126 of the first block counts the blocks after it: 0 with one block, 2 once two
    // extensions follow. The first block's checksum is redone each time that byte changes.
    EXPECT_EQ(Bytes(0)[126], 0);
    ASSERT_EQ(headless.AddBlock(TestExtBlock(1).data(), 128), 1);
    ASSERT_EQ(headless.AddBlock(TestExtBlock(2).data(), 128), 2);
    EXPECT_EQ(Bytes(0)[126], 2);
    EXPECT_EQ(Sum(Bytes(0)), 0);
    // The tag of the third block is the value passed to TestExtBlock, shown in hex.
    EXPECT_EQ(Node(L":/2/Tag")->FormatInt(), L"0x2");

    // Snapshots are taken first, so Clear must also empty blocks that hold them. Afterwards only
    // the root and the block-count node remain in the chain, the count reads 0, and indexes start
    // again.
    headless.SnapshotAll();
    headless.Clear();
    EXPECT_EQ(headless.Count(), 0);
    EXPECT_EQ(headless.Root->ChildCount(), 1);
    EXPECT_EQ(headless.Root->EncodeChain->size(), 2u);
    EXPECT_EQ(headless.BlocksNode->Info->LastValue.Int, 0);
    EXPECT_EQ(headless.AddBlock(TestExtBlock(1).data(), 128), 0) << "indexes start again at 0";
}

TEST_F(CollectionFixture, HoldsAtMost256Blocks)
{
    // Each extension gets its index as its tag. The cast keeps the tag in a byte, and with 256
    // blocks it never wraps.
    for (int i = 0; i < ECCollection::MaxBlocks; ++i)
        ASSERT_EQ(headless.AddBlock(TestExtBlock(static_cast<uint8_t>(i)).data(), 128), i);
    // The 257th block is refused, and the count stays at 256, the value of MaxBlocks.
    EXPECT_EQ(headless.AddBlock(TestExtBlock(7).data(), 128), -1);
    EXPECT_EQ(headless.Count(), 256);
    EXPECT_EQ(Node(L":/255/Tag")->GetValue().Int, 255);
}

TEST_F(CollectionFixture, CopyOutNeedsRoomForTheWholeBlock)
{
    ASSERT_EQ(headless.AddBlock(TestExtBlock(4).data(), 128), 0);
    ECRootParser *parser = headless.GetParser(0);
    uint8_t small[100];
    std::memset(small, 0xEE, sizeof small);
    // A destination shorter than 128 bytes gets nothing and the call returns 0; the first byte
    // keeps its 0xEE fill. A null destination or a zero size returns 128, the size a full copy
    // needs.
    EXPECT_EQ(parser->CopyOut(small, 100), 0);
    EXPECT_EQ(small[0], 0xEE);
    EXPECT_EQ(parser->CopyOut(nullptr, 128), 128);
    EXPECT_EQ(parser->CopyOut(small, 0), 128);
}

TEST_F(CollectionFixture, CodecMessagesReachTheCollection)
{
    ASSERT_EQ(headless.AddBlock(TestBaseBlock().data(), 128), 0);
    messages.clear();
    // The codec's 8-bit text is widened to the text in the expected value. The parser's own
    // Message reaches the same callback.
    headless.GetParser(0)->Codec->Message("\x93quoted\x94", EC_MSG_WARNING);
    headless.GetParser(0)->Message("from the parser", EC_MSG_ERROR);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].level, EC_MSG_WARNING);
    EXPECT_EQ(messages[0].text, L"\u201cquoted\u201d") << "8-bit texts are Windows-1252";
    EXPECT_EQ(messages[1].text, L"from the parser");

    // A change that touches several fields goes out as one change log.
    messages.clear();
    // Setting Value A also changes the fields that follow it. One change-log message lists each
    // changed path, lowercased and ended with CRLF, instead of one message per field.
    Node(L":/0/Fields/Value A")->SetValue(ECVariant::FromInt(1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, EC_MSG_CHANGE_LOG);
    EXPECT_NE(messages[0].text.find(L"Changed value: :/0/fields/value c\r\n"), std::wstring::npos);
}

struct FakeDialog : ECChangeDialogView {
    // Records the collection it was opened with, so the test can see whether the block-count node
    // asked for the dialog.
    void Open(ECCollection *c) override { opened = c; }
    ECCollection *opened = nullptr;
};

TEST(EditorCollection, LogPrefixesLevelsCapsLinesAndForwardsEverything)
{
    FakeTree tree;
    FakeLog log;
    FakeDialog dialog;
    std::vector<Message> forwarded;
    {
        // The editor collection is built in its own scope, so the end of the test can check what
        // its destruction leaves in the tree view.
        ECCollection editor(&tree, &dialog,
                            [&](int level, const std::wstring &text) { forwarded.push_back({level, text}); }, &log,
                            &TestRegistry());
        // Error, warning and information lines get prefixes, and the change log is split into one
        // log line per CRLF-ended entry. Level 7 writes nothing to the log view, yet the host
        // callback still receives all five calls with their bare texts.
        editor.LogMessage(EC_MSG_ERROR, L"e");
        editor.LogMessage(EC_MSG_WARNING, L"w");
        editor.LogMessage(EC_MSG_INFO, L"i");
        editor.LogMessage(EC_MSG_CHANGE_LOG, L"Changed value: :/a\r\nChanged value: :/b\r\n");
        editor.LogMessage(7, L"other");
        EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"Error: e", L"Warning: w", L"Information: i",
                                                         L"Changed value: :/a", L"Changed value: :/b"}));
        EXPECT_EQ(forwarded.size(), 5u);
        EXPECT_EQ(forwarded[4].level, 7);
        EXPECT_EQ(forwarded[0].text, L"e") << "the host gets the bare text";

        for (int i = 0; i < 1100; ++i)
            editor.LogMessage(EC_MSG_ERROR, L"line " + std::to_wstring(i));
        EXPECT_EQ(log.LineCount(), 1024);
        EXPECT_EQ(log.lines.back(), L"Error: line 1099");
        EXPECT_EQ(log.selected, 1023);

        // The block-count node opens the dialog, except for -1.
        editor.BlocksNode->SetValue(ECVariant::FromInt(-1));
        EXPECT_EQ(dialog.opened, nullptr);
        // 0 is not -1, so this call opens the dialog and passes it this collection.
        editor.BlocksNode->SetValue(ECVariant::FromInt(0));
        EXPECT_EQ(&editor, dialog.opened);

        // The tree view mirrors the nodes, parents first.
        ASSERT_EQ(editor.AddBlock(TestBaseBlock().data(), 128), 0);
        ECEntry *a = editor.Root->FindNode(L":/0/Fields/Value A");
        ASSERT_NE(a->TreeItem, nullptr);
        EXPECT_EQ(tree.items.at(static_cast<int *>(a->TreeItem)).text, L"Value A");
        EXPECT_EQ(tree.items.at(static_cast<int *>(a->TreeItem)).parent, a->Parent->TreeItem);
        EXPECT_EQ(tree.items.at(static_cast<int *>(editor.Root->TreeItem)).parent, nullptr);
        // The item count equals the encode chain's size, so each node in the chain has exactly one
        // tree item. After Clear, the two items left belong to the root and the block-count node.
        EXPECT_EQ(tree.items.size(), editor.Root->EncodeChain->size());
        editor.Clear();
        EXPECT_EQ(tree.items.size(), 2u);
    }
    EXPECT_TRUE(tree.items.empty()) << "a deleted collection leaves no tree items behind";

    // This collection has no log view, so LogMessage throws instead of writing.
    ECCollection headless(nullptr, &TestRegistry());
    try {
        headless.LogMessage(EC_MSG_ERROR, L"x");
        FAIL();
    } catch (const ECException &e) {
        EXPECT_STREQ(e.what(), "Message without log component");
    }
}

} // namespace
