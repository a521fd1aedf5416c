// The CEA-861 codec's header, its two scans, the data-block types and the
// re-encoding: what loading keeps, what an edit rewrites, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cea_test_support.h"
#include "edid_bytes.h"
#include "edid/ec_text.h"
#include "edid/ec_registry.h"

using namespace cea_test;
using base_block_test::EditorSet;

namespace {

// A 3-byte video block (VIC 16 native, VIC 4), a 4-byte audio block with one PCM descriptor, and a
// 4-byte speaker block.
const std::vector<uint8_t> kVideo = {0x42, 0x90, 0x04};
const std::vector<uint8_t> kAudio = {0x23, 0x09, 0x7F, 0x07};
const std::vector<uint8_t> kSpeaker = {0x83, 0x4F, 0x07, 0x00};

ECVariant Int(int n) { return ECVariant::FromInt(n); }

// Gives the type shown for data block n, or (none) when there is no node for data block n.
std::wstring TypeOf(Loaded &l, int n)
{
    ECEntry *node = l.Node(L"CEA Data block count/Data block " + std::to_wstring(n) + L" Type");
    return node ? node->FormatChoice() : L"(none)";
}

TEST(Cea861, RecognisedAfterTheBaseBlockAndWarnedAtIndexZero)
{
    std::vector<uint8_t> cea = Block({kVideo});
    const ECCodecType *type = ECCodecRegistry::Standard().Recognize(cea.data(), 128);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Name, "CEA 861");
    // Byte 0 is the extension tag. With 03h there, some codec other than CEA 861 claims the block.
    cea[0] = 0x03;
    EXPECT_NE(ECCodecRegistry::Standard().Recognize(cea.data(), 128)->Name, "CEA 861");
    EXPECT_EQ(ECCodecRegistry::Standard().Recognize(base_block_test::SampleBlock().data(), 128)->Name, "VESA EDID");

    // A collection holding only the CEA block still loads it at index 0 and builds its tree, but
    // it reports a warning first.
    base_block_test::Collection c(&ECCodecRegistry::Standard());
    ASSERT_EQ(c.Add(Block({kVideo})), 0);
    ASSERT_FALSE(c.Reported().empty());
    EXPECT_EQ(c.Reported()[0].level, EC_MSG_WARNING);
    EXPECT_EQ(c.Reported()[0].text, L"CEA-861 block at index 0");
    EXPECT_NE(c.Node(L":/0/CEA Extensions Version"), nullptr);
}

TEST(Cea861, HeaderFields)
{
    // Byte 3 = C2h: bit 7 (underscan) and bit 6 (basic audio) are set, bit 5 (YCbCr 4:4:4) is
    // clear, and bits 3-0 give 2 native DTDs.
    Loaded l(Block({kVideo}, {}, 0xC2));
    ASSERT_NE(l.codec, nullptr);
    // The empty path names the version node, byte 1.
    EXPECT_EQ(l.Node(L"")->FormatInt(), L"3");
    EXPECT_EQ(l.Node(L"Sink Underscans IT video")->GetValue().Int, 1);
    EXPECT_EQ(l.Node(L"Basic audio")->GetValue().Int, 1);
    EXPECT_EQ(l.Node(L"YCbCr (4:4:4)")->GetValue().Int, 0);
    EXPECT_EQ(l.Node(L"Native DTD's in entire E-EDID")->GetValue().Int, 2);

    // Version 2 is accepted with a note in its text. Version 4 is refused and byte 1 keeps 2.
    EditorSet(l.Node(L""), Int(2));
    EXPECT_EQ(l.Node(L"")->FormatInt(), L"2 (NOTE: Codecs are V3 only)");
    EditorSet(l.Node(L""), Int(4));
    EXPECT_EQ(l.Bytes()[1], 2);
    EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{L"Version range error - Possible versios are 1, 2 and 3."});

    // 15 goes into bits 3-0 under C0h, giving CFh. 16 would need a fifth bit and is refused.
    EditorSet(l.Node(L"Native DTD's in entire E-EDID"), Int(15));
    EXPECT_EQ(l.Bytes()[3], 0xCF);
    EditorSet(l.Node(L"Native DTD's in entire E-EDID"), Int(16));
    EXPECT_EQ(l.Bytes()[3], 0xCF);
    EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{L"Out of range - Possible range 0-15"});
    // YCbCr 4:2:2 is bit 4: CFh | 10h = DFh.
    EditorSet(l.Node(L"YCbCr (4:2:2)"), Int(1));
    EXPECT_EQ(l.Bytes()[3], 0xDF);
    EXPECT_EQ(l.Node(L"YCbCr (4:2:2)")->GetValue().Int, 1);
    EXPECT_EQ(l.Bytes()[127], edid_bytes::Checksum(l.Bytes().data()));
}

// Loading shows what the block holds and never changes a byte of it, even
// when the scan stops or the layout is not what Encode would write.
TEST(Cea861, LoadingKeepsEveryByte)
{
    // Byte 30 lies past the descriptor at bytes 7-24, in the padding before the checksum.
    auto withJunkAfter = Block({kVideo}, {Timing()});
    withJunkAfter[4 + 3 + 18 + 5] = 0x77;
    Seal(withJunkAfter);
    // Byte 2 = 20 leaves zeros at bytes 7-19, so the scan meets a 00h header there. The descriptor
    // at byte 20 is still read.
    auto gapBeforeDescriptors = Block({kVideo}, {Timing()}, 0xF1, 20);
    // The all-zero 18 bytes between the two timings are not counted as a descriptor.
    auto descriptorGap = Block({kVideo}, {Timing(1), std::vector<uint8_t>(18, 0), Timing(2)});
    // A0h is a DTC block with length 0, a single byte, and the video block after it is still read.
    auto oneByteBlock = Block({{0xA0}, kVideo});
    // The 00h after the video block ends the scan, so the audio block after it is never counted.
    auto paddingInside = Block({kVideo, {0x00}, kAudio}, {}, 0xF1);
    // 32 + 32 + 32 + 27 bytes from byte 4: the last one is byte 126.
    std::vector<uint8_t> last(27, 0x5A);
    last[0] = 0x7A;
    auto endsAt126 = Block({std::vector<uint8_t>(32, 0x7F), std::vector<uint8_t>(32, 0x7F),
                            std::vector<uint8_t>(32, 0x7F), last});
    // Byte 2 = 10 leaves bytes 4-9 for data blocks, but 45h at byte 7 claims bytes 7-12.
    auto overflow = Block({kVideo, {0x45, 1, 2}}, {}, 0xF1, 10);
    // A block of bytes 7-9 with byte 2 = 9: its last byte is the first one
    // past the data blocks' room.
    auto overflowByOne = Block({kVideo, {0x42, 1, 0}}, {}, 0xF1, 9);
    // Seventy one-byte video blocks of length 0. The scan stops at 64.
    auto many = Block(std::vector<std::vector<uint8_t>>(70, std::vector<uint8_t>{0x40}));

    const std::wstring kOffset = L"Range error - CEA descriptor offset out of range";
    // A video and a speaker block with byte 2 forced to d, then sealed again.
    auto offset = [&](int d) {
        auto b = Block({kVideo, kSpeaker});
        b[2] = static_cast<uint8_t>(d);
        Seal(b);
        return b;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        int dataBlocks;
        int descriptors;
        std::vector<std::wstring> errors;
    };
    // Byte 2 = 1 or 3 points inside the header, so no data block is read. With 128 or 255 the two
    // data blocks are still read, as the scan runs up to byte 126 and stops at the zeros after
    // them. Byte 2 = 0 is not an error.
    const Case cases[] = {
        {"packed", Block({kVideo, kAudio, kSpeaker}, {Timing(), Timing(2)}), 3, 2, {}},
        {"byte after the last descriptor", withJunkAfter, 1, 2, {}},
        {"zeros between data blocks and byte 2", gapBeforeDescriptors, 1, 1, {L"CEA Datablock length is zero"}},
        {"an empty run between descriptors", descriptorGap, 1, 2, {}},
        {"A0h (DTC of length 0) then a video block", oneByteBlock, 2, 0, {}},
        {"a 00h byte ends the collection", paddingInside, 1, 0, {L"CEA Datablock length is zero"}},
        {"content up to byte 126", endsAt126, 4, 0, {}},
        {"a block past byte 2", overflow, 1, 0, {L"Range error - CEA Datablock overflows over allowed range"}},
        {"a block one byte past byte 2", overflowByOne, 1, 0,
         {L"Range error - CEA Datablock overflows over allowed range"}},
        {"more than 64 blocks", many, 64, 0,
         {L"Internal error triggered - Number of CEA data blocks has exceeded theoretical maximum, decoder halted"}},
        {"byte 2 = 0", Block({}, {}, 0xF0, 0), 0, 0, {}},
        {"byte 2 = 1", offset(1), 0, 0, {kOffset}},
        {"byte 2 = 3", offset(3), 0, 0, {kOffset}},
        {"byte 2 = 128: data blocks up to byte 126", offset(128), 2, 0,
         {kOffset, L"CEA Datablock length is zero"}},
        {"byte 2 = 255", offset(255), 2, 0, {kOffset, L"CEA Datablock length is zero"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Loaded l(k.block);
        ASSERT_EQ(l.index, 1);
        // Loading writes nothing back: the bytes equal the input, checksum included.
        EXPECT_EQ(l.Bytes(), k.block);
        EXPECT_EQ(l.codec->DataBlockCount, k.dataBlocks);
        EXPECT_EQ(l.Node(L"CEA Data block count")->GetValue().Int, k.dataBlocks);
        EXPECT_EQ(l.Node(L"CEA Data block count")->ChildCount(), k.dataBlocks);
        EXPECT_EQ(l.Node(L"18-Byte Descriptors in this block")->ChildCount(), k.descriptors);
        EXPECT_EQ(l.TakeErrors(), k.errors);
        // Encoded() stays false until an edit re-encodes the block.
        EXPECT_FALSE(l.codec->Encoded());
        // Another block entering re-evaluates every tree: still no re-encoding.
        l.c.Add(Block({kAudio}));
        EXPECT_EQ(l.Bytes(), k.block);
    }
}

// The type comes from bits 7-5 of the header. Tag 7 blocks are named by byte 1, the extended tag:
// 0-5 have their own names, while 6-15, 16-31 and 32-255 fall into video, audio and general
// ranges.
TEST(Cea861, DataBlockTypesAreNamedByTagAndExtendedTag)
{
    struct Case {
        std::vector<uint8_t> block;
        const wchar_t *name;
    };
    const Case cases[] = {
        {{0x01, 0}, L"RESERVED (0)"},
        {{0xC1, 0}, L"RESERVED (6)"},
        {kAudio, L"Audio"},
        {kVideo, L"Video"},
        {{0x63, 0x03, 0x0C, 0x00}, L"Vendor specific"},
        {kSpeaker, L"Speaker allocation"},
        {{0xA0}, L"VESA DTC"},
        {{0xE2, 0, 0}, L"Video capability"},
        {{0xE1, 1}, L"Vendor specific video"},
        {{0xE1, 2}, L"RESERVED (VESA Video Display Device Information data block)"},
        {{0xE1, 3}, L"RESERVED (VESA Video Data Block)"},
        {{0xE1, 4}, L"RESERVED (HDMI Video Data Block)"},
        {{0xE3, 5, 0, 0}, L"Colorimetry"},
        {{0xE1, 6}, L"Reserved for video related blocks"},
        {{0xE1, 15}, L"Reserved for video related blocks"},
        {{0xE1, 16}, L"CEA Misc. audio"},
        {{0xE1, 17}, L"Vendor specific audio"},
        {{0xE1, 18}, L"RESERVED (HDMI Audio data block)"},
        {{0xE1, 19}, L"Reserved for audio related blocks"},
        {{0xE1, 31}, L"Reserved for audio related blocks"},
        {{0xE1, 32}, L"Reserved for general use"},
        {{0xE1, 255}, L"Reserved for general use"},
    };
    for (const Case &k : cases) {
        Loaded l(Block({k.block}));
        EXPECT_EQ(TypeOf(l, 0), k.name);
    }
}

// Choosing a type writes its first bytes into the slot and re-encodes.
TEST(Cea861, ChoosingATypeWritesItsStart)
{
    // Choice 10 starts with the 32 bytes of the VDDI template.
    std::vector<uint8_t> vddi(CEA861::VddiBlockTemplate, CEA861::VddiBlockTemplate + 32);
    struct Case {
        int choice;
        std::vector<uint8_t> bytes;
    };
    // Each start is a header with the type's tag and its smallest length, plus the extended tag
    // for the tag-7 types, e.g. E3h 05h 00h 00h for choice 7.
    const Case cases[] = {
        {0, {0x23, 0, 0, 0}}, {1, {0x41, 0}},          {2, {0x63, 0, 0, 0}}, {3, {0x83, 0, 0, 0}},
        {4, {0xA0}},          {5, {0xE2, 0x00, 0x00}}, {6, {0xE1, 0x01}},    {7, {0xE3, 0x05, 0x00, 0x00}},
        {8, {0xE1, 0x10}},    {9, {0xE1, 0x11}},       {10, vddi},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.choice);
        // A block two lines long, so the old content is visibly cleared.
        Loaded l(Block({kAudio, {0xC5, 9, 9, 9, 9, 9}, kVideo}, {Timing()}));
        EditorSet(l.Node(L"CEA Data block count/Data block 1 Type"), ECVariant::FromChoice(k.choice));
        const auto b = l.Bytes();
        EXPECT_TRUE(std::equal(k.bytes.begin(), k.bytes.end(), b.begin() + 8));
        // 42h right after the new start shows the six old bytes are gone and the video block moved
        // up.
        EXPECT_EQ(b[8 + k.bytes.size()], 0x42); // the video block follows at once
        EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
        // The type node's format text lists the choice names one per line, so choice k must now be
        // the type shown.
        const auto names = ECSplitLines(l.Node(L"CEA Data block count/Data block 1 Type")->GetFormat());
        EXPECT_EQ(TypeOf(l, 1), names[static_cast<size_t>(k.choice)]);
    }
}

// Nothing chosen, a choice beyond the list, or the type already shown
// leaves the block as it is.
TEST(Cea861, TypeChoicesThatChangeNothing)
{
    const auto block = Block({kAudio, kVideo}, {Timing()}, 0xF1, 20);
    // -1 is no choice, 11 and 1000 lie past the choices 0-10, and 0 is Audio, already shown. None
    // of them rewrites the block, not even with Audio's start 23h 00h 00h 00h.
    for (int choice : {-1, 11, 1000, 0}) {
        SCOPED_TRACE(choice);
        Loaded l(block);
        EditorSet(l.Node(L"CEA Data block count/Data block 0 Type"), ECVariant::FromChoice(choice));
        EXPECT_EQ(l.Bytes(), block);
        EXPECT_EQ(TypeOf(l, 0), L"Audio");
    }
}

TEST(Cea861, RaisingTheCountBringsInAReservedSlot)
{
    // Video is at bytes 4-6, the speakers at 7-10, and the descriptor from byte 11.
    Loaded l(Block({kVideo, kSpeaker}, {Timing()}));
    ECEntry *count = l.Node(L"CEA Data block count");
    // A new slot holds a 00h header, tag 0 with length 0, one byte, shown as RESERVED (0). Byte 2
    // moves to 4 + 3 + 4 + 1 = 12.
    EditorSet(count, Int(3));
    auto b = l.Bytes();
    EXPECT_EQ(TypeOf(l, 2), L"RESERVED (0)");
    EXPECT_EQ(b[2], 4 + 3 + 4 + 1);
    EXPECT_EQ(b[11], 0x00);
    EXPECT_TRUE(EncodedFromCopies(b, *l.codec));

    // Choosing Audio writes 23h 00h 00h 00h at bytes 11-14, so byte 2 becomes 15.
    EditorSet(l.Node(L"CEA Data block count/Data block 2 Type"), ECVariant::FromChoice(0));
    b = l.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 11, b.begin() + 15), (std::vector<uint8_t>{0x23, 0, 0, 0}));
    EXPECT_EQ(b[2], 15);
    EXPECT_TRUE(EncodedFromCopies(b, *l.codec));

    // Lowering keeps the slot for a later raise.
    EditorSet(l.Node(L"CEA Data block count"), Int(1));
    EXPECT_EQ(l.Bytes()[2], 7);
    EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
    // Raising the count again brings back the kept Audio slot, so the bytes match those from
    // before the lowering.
    EditorSet(l.Node(L"CEA Data block count"), Int(3));
    EXPECT_EQ(l.Bytes(), b);

    // Both values are outside 0-64, so the count and the bytes stay.
    for (int refused : {-1, 65}) {
        EditorSet(l.Node(L"CEA Data block count"), Int(refused));
        EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{L"Out of range - Possible range 0-64"});
        EXPECT_EQ(l.Node(L"CEA Data block count")->GetValue().Int, 3);
        EXPECT_EQ(l.Bytes(), b);
    }
    // With no data blocks but a descriptor, byte 2 is 4 and the descriptor starts right after the
    // header.
    EditorSet(l.Node(L"CEA Data block count"), Int(0));
    EXPECT_EQ(l.Bytes()[2], 4); // the descriptor stays
    EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
}

// A full block: data blocks in bytes 4-53 (audio with one descriptor,
// video, speakers, an HDMI block whose video part has HDMI_VIC_LEN 0 and
// one 3D entry), byte 2 = 54 and four descriptors ending at byte 125. One
// byte is left before the checksum.
const std::vector<uint8_t> kFullAudio = {0x23, 0x09, 0x7F, 0x07};
// 30 bytes: the header 5Dh (tag 2, length 29) and VICs 1 to 29.
const std::vector<uint8_t> kFullVideo = [] {
    std::vector<uint8_t> v = {0x5D};
    for (uint8_t vic = 1; vic <= 29; ++vic)
        v.push_back(vic);
    return v;
}();
// 6Bh is tag 3 with length 11, 12 bytes. The data blocks thus fill 4 + 30 + 4 + 12 = 50 bytes.
const std::vector<uint8_t> kFullHdmi = {0x6B, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x3C, 0x20, 0x80, 0x01, 0x00};
const std::vector<std::vector<uint8_t>> kFullDescriptors = {Timing(1), Timing(2), Timing(3), Timing(4)};
const std::wstring kFullVideoPart = L"CEA Data block count/Data block 3 Type/Vendor specific data block/"
                                    L"Extension fields/HDMI Video present/";
// This message comes when the data blocks fit but the descriptors no longer do. The data-block
// overrun below names SaveCEABlock instead.
const std::wstring kDescriptorsDoNotFit =
    L"CEA-861 codec internal error triggered with message:\r\n'SaveBlock() Failed - Target space overrun'.";

std::vector<uint8_t> FullBlock(const std::vector<uint8_t> &hdmi = kFullHdmi)
{
    return Block({kFullAudio, kFullVideo, kSpeaker, hdmi}, kFullDescriptors);
}

// An edit whose block would no longer fit below the checksum is refused
// whole: no byte changes, no descriptor or data block is dropped, the node
// and the tree show what they showed, and the overrun is reported once.
// The codec goes on encoding sound edits afterwards.
TEST(Cea861, AGrowThatDoesNotFitIsRefused)
{
    // 54 + 4 × 18 = 126, so the last descriptor ends at byte 125.
    ASSERT_EQ(FullBlock()[2], 54);
    // Three 32-byte blocks and a one-byte one: a 32-byte fourth would need
    // bytes up to 131.
    const std::vector<uint8_t> big(32, 0x7F);
    const std::vector<uint8_t> bigBlock = Block({big, big, big, {0x40}});
    // The full block with a second 3D entry: its content ends at byte 126.
    std::vector<uint8_t> hdmiGrown = kFullHdmi;
    // The header length rises to 12 (6Ch), byte 10 goes from 01h to 02h, and one 00h byte is
    // appended.
    hdmiGrown[0] = 0x6C;
    hdmiGrown[10] = 0x02;
    hdmiGrown.push_back(0x00);
    const std::vector<uint8_t> grown = FullBlock(hdmiGrown);
    ASSERT_EQ(grown[2], 55);
    struct Case {
        const char *what;
        std::vector<uint8_t> block;
        std::wstring node;
        ECVariant value;
        std::wstring message;
    };
    // Every grow here needs more than the one spare byte. Two more 3D entries, three HDMI VICs, a
    // second 3-byte audio descriptor, and a 4-byte speaker block turned into a 32-byte VDDI (28
    // more bytes) all overrun.
    const Case cases[] = {
        {"3D entry list 1 -> 3", FullBlock(), kFullVideoPart + L"Additional 3D format info", Int(3),
         kDescriptorsDoNotFit},
        {"HDMI VIC list 0 -> 3", FullBlock(), kFullVideoPart + L"HDMI_VIC_LEN", Int(3), kDescriptorsDoNotFit},
        {"audio descriptors 1 -> 2", FullBlock(), L"CEA Data block count/Data block 0 Type/Audio Data Block count",
         Int(2), kDescriptorsDoNotFit},
        // Side-by-Side needs a detail byte: no structure code is written
        // without it.
        {"3D entry -> Side-by-Side", grown, kFullVideoPart + L"Additional 3D format info/3D_Structure_1",
         ECVariant::FromChoice(2), kDescriptorsDoNotFit},
        {"speakers -> 32-byte block", FullBlock(), L"CEA Data block count/Data block 2 Type",
         ECVariant::FromChoice(CEA861::TypeVddi), kDescriptorsDoNotFit},
        {"data blocks past the checksum", bigBlock, L"CEA Data block count/Data block 3 Type",
         ECVariant::FromChoice(CEA861::TypeVddi),
         L"CEA-861 codec internal error triggered with message:\r\n'SaveCEABlock() Failed - Target space overrun'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.block);
        ASSERT_EQ(l.Bytes(), c.block);
        ECEntry *node = l.Node(c.node);
        ASSERT_NE(node, nullptr);
        ECEntry *blocks = l.Node(L"CEA Data block count");
        ECEntry *descriptors = l.Node(L"18-Byte Descriptors in this block");
        // The node's text and the trees are captured so the refusal can be checked against them.
        // Messages from loading are dropped first.
        const std::wstring shown = node->FormatByKind();
        const auto children = Shown(node);
        const auto dataBlocks = Shown(blocks);
        const auto descriptorTree = Shown(descriptors);
        l.TakeErrors();

        EditorSet(node, c.value);
        // Exactly one message: the overrun is reported once.
        EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{c.message});
        EXPECT_EQ(l.Bytes(), c.block);
        EXPECT_EQ(node->FormatByKind(), shown);
        EXPECT_EQ(Shown(node), children);
        EXPECT_EQ(Shown(blocks), dataBlocks);
        EXPECT_EQ(Shown(descriptors), descriptorTree);
        // The unchanged bytes still match a re-encode from the codec's copies, so the copies hold
        // the old content too.
        EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
    }

    // One more byte fits: the content then ends at byte 126, every
    // descriptor kept. The same after a refused edit.
    for (bool afterRefusal : {false, true}) {
        SCOPED_TRACE(afterRefusal ? "after a refusal" : "first edit");
        Loaded l(FullBlock());
        if (afterRefusal) {
            EditorSet(l.Node(kFullVideoPart + L"HDMI_VIC_LEN"), Int(3));
            EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{kDescriptorsDoNotFit});
        }
        // One more 3D entry takes the spare byte: byte 2 becomes 55, the descriptors end at byte
        // 126, and the bytes equal grown.
        EditorSet(l.Node(kFullVideoPart + L"Additional 3D format info"), Int(2));
        EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{});
        EXPECT_EQ(l.Bytes(), grown);
        EXPECT_EQ(l.Node(L"18-Byte Descriptors in this block")->GetValue().Int, 4);
        EXPECT_EQ(l.Node(kFullVideoPart + L"Additional 3D format info")->ChildCount(), 4);
        EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
    }
}

TEST(Cea861, DescriptorCount)
{
    struct HintCase {
        std::vector<uint8_t> block;
        const wchar_t *hint;
    };
    // The hint's top is how many descriptors fit between the first free byte and byte 126. From
    // byte 4 that is 123 / 18 = 6, after 18 bytes of data blocks (from byte 22) 105 / 18 = 5, and
    // from byte 110 it is 17 / 18 = 0. Byte 2 = 0 counts from byte 4 as well.
    const HintCase hints[] = {
        {Block({}, {}, 0xF0, 0), L"0 - 6"},
        {Block({}, {}, 0xF0, 4), L"0 - 6"},
        {Block({kVideo}, {}), L"0 - 6"},
        {Block({kVideo, kAudio, kSpeaker, kAudio, kVideo}), L"0 - 5"},
        {Block({}, {}, 0xF0, 110), L"0 - 0"},
    };
    for (const auto &h : hints) {
        Loaded l(h.block);
        EXPECT_EQ(l.Node(L"18-Byte Descriptors in this block")->FormatInt(), L"0");
        EXPECT_EQ(l.Node(L"18-Byte Descriptors in this block")->Info->Hint, h.hint);
    }

    Loaded l(Block({}, {}, 0xF0, 4));
    ECEntry *count = l.Node(L"18-Byte Descriptors in this block");
    // One descriptor added to an empty block is the new-descriptor template at bytes 4-21, and
    // byte 2 stays 4.
    EditorSet(count, Int(1));
    auto b = l.Bytes();
    EXPECT_EQ(b[2], 4);
    EXPECT_TRUE(std::equal(b.begin() + 4, b.begin() + 22, CEA861::NewDescriptorTemplate));
    EXPECT_EQ(l.Node(L"18-Byte Descriptors in this block")->GetValue().Int, 1);
    EXPECT_NE(l.Node(L"18-Byte Descriptors in this block/Descriptor 0"), nullptr);
    EXPECT_TRUE(EncodedFromCopies(b, *l.codec));

    // 7 is more than the 6 that fit, so it is refused and nothing changes.
    EditorSet(count, Int(7));
    EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{L"Range error - Too many 18 byte descriptors."});
    EXPECT_EQ(l.Bytes(), b);

    // With nothing left, byte 2 goes back to 0 and the block equals one built with no content.
    EditorSet(count, Int(0));
    EXPECT_EQ(l.Bytes(), Block({}, {}, 0xF0, 0));
    EXPECT_EQ(count->ChildCount(), 0);
}

// An edit in a descriptor (a field, a kind, a Quick Config pick) reaches
// the live block through the copy: the block is re-encoded.
TEST(Cea861, DescriptorEditsReEncodeTheBlock)
{
    // Zeros between byte 2 and the first descriptor, a gap between two.
    const auto loaded = Block({kVideo}, {std::vector<uint8_t>(18, 0), Timing(1), std::vector<uint8_t>(18, 0),
                                         Timing(2)},
                              0xF1, 10);
    {
        // Re-encoding packs the two descriptors from byte 7 without the zero runs, so Descriptor 1
        // (Timing(2)) moves to bytes 25-42.
        Loaded l(loaded);
        ECEntry *clock = l.Node(L"18-Byte Descriptors in this block/Descriptor 1/Pixel Clock");
        ASSERT_NE(clock, nullptr);
        // The clock is stored in 10 kHz units: 74250 / 10 = 7425.
        EditorSet(clock, Int(74250));
        const auto b = l.Bytes();
        // The gap before the descriptors is dropped, so byte 2 now points right after the video
        // block.
        EXPECT_EQ(b[2], 7);
        EXPECT_EQ(b[7 + 18], 0x01); // 7425 = 1D01h, low byte first
        EXPECT_EQ(b[7 + 19], 0x1D);
        EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
    }
    {
        Loaded l(loaded);
        // Turning Descriptor 0 into a product-name descriptor writes FCh into its byte 3.
        EditorSet(l.Node(L"18-Byte Descriptors in this block/Descriptor 0"),
                  ECVariant::FromChoice(DisplayDescriptor::KindProductName));
        const auto b = l.Bytes();
        EXPECT_EQ(b[2], 7);
        EXPECT_EQ(b[7 + 3], 0xFC);
        EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
    }
    {
        // The editor's way after a Quick Config pick: the bytes change, then
        // the descriptor's rethink runs and propagates.
        Loaded l(loaded);
        ECEntry *top = l.Node(L"18-Byte Descriptors in this block/Descriptor 0");
        // The change is written straight into the descriptor's copy first. Only the rethink then
        // carries it into the block.
        top->Data[12] = 0x20;
        top->CallRethinkFunction();
        const auto b = l.Bytes();
        EXPECT_EQ(b[7 + 12], 0x20);
        EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
    }
}

// A real block with a descriptor gap stays as loaded while more blocks
// arrive, and is re-encoded at its first descriptor edit.
TEST(Cea861, CorpusBlockWithAGapIsReEncodedOnlyWhenEdited)
{
    const auto file = base_block_test::ReadFile(std::string(KV_EDID_CORPUS_DIR) +
                                                "/linuxhw/badck-Digital_Others_INS5013_96B4F14C3216.bin");
    ASSERT_EQ(file.size(), 256u);
    std::vector<uint8_t> cea(file.begin() + 128, file.end());
    Seal(cea);
    Loaded l(cea);
    ASSERT_NE(l.codec, nullptr);
    // Its layout differs from what Encode writes, so any re-encode would show up in the bytes.
    EXPECT_FALSE(EncodedLayout(cea));
    l.c.Add(Block({kAudio}));
    l.c.Add(Block({kVideo}));
    EXPECT_EQ(l.Bytes(), cea);

    ECEntry *clock = l.Node(L"18-Byte Descriptors in this block/Descriptor 0/Pixel Clock");
    ASSERT_NE(clock, nullptr);
    // Moving the clock by 10 re-encodes the block: the bytes change and now match a re-encode of
    // the copies.
    EditorSet(clock, Int(clock->GetValue().Int + 10));
    EXPECT_NE(l.Bytes(), cea);
    EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
}

// The shared handlers of the data-block content, on a slot's bytes.
TEST(Cea861, SharedHandlersRefuseOutOfRangeAndEncode)
{
    // E8h is tag 7 with length 8: extended tag 01h, then 8Bh 84h 90h, then 01h-04h. Byte 2 = 20
    // leaves zeros at bytes 13-19.
    const auto block = Block({{0xE8, 0x01, 0x8B, 0x84, 0x90, 0x01, 0x02, 0x03, 0x04}}, {}, 0xF1, 20);
    Loaded l(block);
    l.TakeErrors(); // the zeros before byte 2 end the scan
    CEA861 &codec = *l.codec;
    // The slot starts at the data block's header, so slot + k is byte 4 + k of the block.
    uint8_t *slot = codec.DataBlocks[0];
    struct Refusal {
        std::function<void()> set;
        const wchar_t *text;
    };
    // SetByte takes 0-255, SetOui 24 bits and SetPayloadSize 4-31. Each refused value leaves every
    // byte as it was.
    const Refusal refusals[] = {
        {[&] { codec.SetByte(7, slot + 5, nullptr, Int(256)); }, L"Out of range - Possible range 0-255"},
        {[&] { codec.SetByte(7, slot + 5, nullptr, Int(-1)); }, L"Out of range - Possible range 0-255"},
        {[&] { codec.SetOui(0, slot + 2, nullptr, Int(0x1000000)); }, L"Out of range - Possible range 0-16777215"},
        {[&] { codec.SetPayloadSize(0, slot, nullptr, Int(3)); }, L"Out of range - Possible range 4-31"},
        {[&] { codec.SetPayloadSize(0, slot, nullptr, Int(32)); }, L"Out of range - Possible range 4-31"},
    };
    for (const auto &r : refusals) {
        r.set();
        EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{r.text});
        EXPECT_EQ(l.Bytes(), block);
    }
    // GetOui reads three bytes lowest first: 8Bh, 84h and 90h give 90848Bh.
    EXPECT_EQ(codec.GetOui(0, slot + 2, nullptr).Int, 0x90848B);
    // The OUI is written back lowest first at bytes 6-8. The re-encode drops the zero gap, so byte
    // 2 = 4 + 9 = 13.
    codec.SetOui(0, slot + 2, nullptr, Int(0x00D046));
    auto b = l.Bytes();
    EXPECT_EQ(b[2], 13);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 6, b.begin() + 9), (std::vector<uint8_t>{0x46, 0xD0, 0x00}));
    EXPECT_TRUE(EncodedFromCopies(b, codec));

    // The payload size is the length in bits 4-0, so E8h becomes E6h with tag 7 kept.
    codec.SetPayloadSize(0, slot, nullptr, Int(6));
    EXPECT_EQ(codec.GetPayloadSize(0, slot, nullptr).Int, 6);
    EXPECT_EQ(slot[0], 0xE6);
    ECEntry *typeNode = l.Node(L"CEA Data block count/Data block 0 Type");
    // A Payload size node is built by hand with the extended-vendor payload rethink. Its children
    // are the bytes after the extended tag and the three OUI bytes.
    ECEntry *size = codec.Add(typeNode,
                              MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_SET, L"Payload size", L"", L"4-31",
                                            ECBindSetter<&CEA861::SetPayloadSize>(&codec),
                                            ECBindGetter<&CEA861::GetPayloadSize>(&codec)),
                              slot, 0, ECBindRethink<&CEA861::BuildExtendedVendorPayload>(&codec));
    // Length 6 less 4 leaves 2 payload bytes, slot[5] and slot[6]. Payload Byte 1 is slot[6] =
    // 02h.
    size->CallRethinkFunction();
    ASSERT_EQ(size->ChildCount(), 2);
    EXPECT_EQ(size->GetChild(1)->GetName(), L"Payload Byte 1");
    EXPECT_EQ(size->GetChild(1)->GetValue().Int, 0x02);
    // Setting it writes slot[6], which is byte 10 of the block.
    EditorSet(size->GetChild(1), Int(0xAB));
    b = l.Bytes();
    EXPECT_EQ(b[4], 0xE6);
    EXPECT_EQ(b[10], 0xAB);
    EXPECT_TRUE(EncodedFromCopies(b, codec));

    // This sets bit 3 of slot[5]: 01h | 08h = 09h at byte 9.
    codec.SetBitEncode(3, slot + 5, nullptr, Int(1));
    EXPECT_EQ(l.Bytes()[9], 0x09);
    // Here the first argument is a mask, so both bits of 09h are cleared, leaving 00h.
    codec.ClearReservedEncode(0x09, slot + 5, nullptr, Int(0));
    EXPECT_EQ(l.Bytes()[9], 0x00);
    EXPECT_TRUE(EncodedFromCopies(l.Bytes(), codec));
}

} // namespace
