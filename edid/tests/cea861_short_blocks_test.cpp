// Audio, video, speaker-allocation and VESA DTC blocks: their nodes, what
// each edit writes (and nothing else), the refusals, and the layout of the
// re-encoded block after every change.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "cea_test_support.h"
#include "edid_bytes.h"

using namespace cea_test;
using base_block_test::EditorSet;

namespace {

// Path of data block 0's type node; every built block puts the tested data block first, so that
// block's header lands at byte 4 and its fields' nodes sit below this path.
const std::wstring kBlock0 = L"CEA Data block count/Data block 0 Type";

ECVariant Int(int n) { return ECVariant::FromInt(n); }

// One edit of a block's first data block and what it must leave.
struct Edit {
    const char *name;
    std::vector<uint8_t> block;  // the data block before
    std::wstring node;           // below the type node
    ECVariant value;
    std::vector<uint8_t> after;  // the data block after (the same when refused)
    const wchar_t *error = nullptr;
};

// Each edit is loaded as its data block, then a one-VIC video block (41h 10h), then one timing
// descriptor. The edit is applied the way the editor applies it, and then the test checks the
// edited bytes, the block after them, the messages and how the block was written.
void RunEdits(const std::vector<Edit> &edits)
{
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        Loaded l(Block({e.block, {0x41, 0x10}}, {Timing()}));
        ECEntry *node = l.Node(kBlock0 + L"/" + e.node);
        ASSERT_NE(node, nullptr);
        EditorSet(node, e.value);
        const auto b = l.Bytes();
        // Data blocks start at byte 4, after the four header bytes. Taking after.size() bytes from
        // there also covers a block that grew or shrank.
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 4 + static_cast<long>(e.after.size())), e.after);
        // 41h is the video block's header (tag 2, length 1). Finding it at the first byte past the
        // edited block shows a resized block was packed up against its neighbour.
        EXPECT_EQ(b[4 + e.after.size()], 0x41); // the next block follows at once
        EXPECT_EQ(l.TakeErrors(), e.error ? std::vector<std::wstring>{e.error} : std::vector<std::wstring>{});
        // An edit that leaves the data block as it was, refused or not, must leave all 128 bytes
        // alone, byte 2 and the checksum included. Any other edit must give the layout a re-encode
        // from the codec's copies gives.
        if (e.after == e.block)
            EXPECT_EQ(b, Block({e.block, {0x41, 0x10}}, {Timing()})); // nothing re-encoded
        else
            EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
    }
}

TEST(Cea861ShortBlocks, AudioBlock)
{
    // 23h is tag 1 (audio) with length 3, one descriptor. 09h holds format code 1 (PCM) in bits
    // 6-3 and 1 in bits 2-0, shown as 2 channels. 7Fh sets all seven rate bits and 07h the three
    // sample-size bits.
    Loaded l(Block({{0x23, 0x09, 0x7F, 0x07}}));
    ECEntry *count = l.Node(kBlock0 + L"/Audio Data Block count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->FormatInt(), L"1");
    ECEntry *format = count->GetChild(0);
    EXPECT_EQ(format->FormatChoice(), L"PCM");
    std::vector<std::wstring> lines;
    for (int i = 0; i < format->ChildCount(); ++i)
        lines.push_back(format->GetChild(i)->GetName() + L"=" + format->GetChild(i)->FormatByKind());
    // The reserved bits here are bit 7 of bytes 1 and 2 and bits 7-3 of byte 3, all clear, so they
    // read Good.
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"Maximum number of channels=2", L"192 kHz samplerate=Yes", L"176.4 kHz samplerate=Yes",
                         L"96 kHz samplerate=Yes", L"88.2 kHz samplerate=Yes", L"48 kHz samplerate=Yes",
                         L"44.1 kHz samplerate=Yes", L"32 kHz samplerate=Yes", L"24 bits per sample=Yes",
                         L"20 bits per sample=Yes", L"16 bits per sample=Yes", L"Reserved bits=Good"}));

    // A second descriptor from a fresh slot reads format code 0.
    EditorSet(count, Int(2));
    auto b = l.Bytes();
    // Two descriptors need length 6: tag 1 in bits 7-5 and 6 in bits 4-0 give 26h.
    EXPECT_EQ(b[4], 0x26);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 11), (std::vector<uint8_t>{0, 0, 0}));
    ASSERT_EQ(count->ChildCount(), 2);
    EXPECT_EQ(count->GetChild(1)->FormatChoice(), L"Index reference out of range");
    EXPECT_TRUE(EncodedFromCopies(b, *l.codec));

    // Choosing AC-3 for it rebuilds its fields.
    EditorSet(count->GetChild(1), ECVariant::FromChoice(1));
    // Choice n writes format code n + 1 into bits 6-3: choice 1 gives 2 << 3 = 10h over the fresh
    // slot's zero channel bits.
    EXPECT_EQ(l.Bytes()[8], 0x10);
    EXPECT_NE(l.Node(kBlock0 + L"/Audio Data Block count/Audio Format/Max. Bitrate"), nullptr);

    EditorSet(count, Int(11));
    // Eleven descriptors would need 33 bytes, more than the 5-bit length's 31.
    EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{L"Out of range - Possible range 0-10"});
    EXPECT_EQ(l.Bytes()[4], 0x26);
}

TEST(Cea861ShortBlocks, AudioFieldEdits)
{
    const std::vector<uint8_t> pcm = {0x23, 0x09, 0x7F, 0x07};
    // 15h is code 2 (AC-3). 50h in byte 3 is 80, and the bit-rate field counts it in steps of 8:
    // 641 / 8 truncates to 80, and 2040 / 8 = 255 (FFh) is the top.
    const std::vector<uint8_t> ac3 = {0x23, 0x15, 0x07, 0x50};
    const std::vector<uint8_t> ac3Reserved = {0x23, 0x95, 0x87, 0x50};
    // 71h is code 14 (WMA Pro). The profile is bits 2-0 of byte 3, here 1 under F8h, so setting 2
    // gives FAh.
    const std::vector<uint8_t> wma = {0x23, 0x71, 0x07, 0xF9};
    const std::vector<uint8_t> dsd = {0x23, 0x49, 0x07, 0x33};
    // 79h is code 15 (Extended). Byte 3's bits 7-3 hold 1 as the extended type, and bits 2-0 hold
    // 101b, which the reserved-bits field clears to 08h. Choice 2 writes type 3 (1Dh).
    const std::vector<uint8_t> extended = {0x23, 0x79, 0x07, 0x0D};
    const std::wstring f = L"Audio Data Block count/Audio Format";
    // Channels 8 is stored as 7 (0Fh). Format choice 9 writes code 10 (51h) and keeps the channel
    // and rate bits. Choice -1 or 15 leaves the block as it was.
    RunEdits({
        {"channels", pcm, f + L"/Maximum number of channels", Int(8), {0x23, 0x0F, 0x7F, 0x07}},
        {"channels 9", pcm, f + L"/Maximum number of channels", Int(9), pcm, L"Out of range - Possible range 1-8"},
        {"channels 0", pcm, f + L"/Maximum number of channels", Int(0), pcm, L"Out of range - Possible range 1-8"},
        {"a rate off", pcm, f + L"/48 kHz samplerate", Int(0), {0x23, 0x09, 0x7B, 0x07}},
        {"a size off", pcm, f + L"/20 bits per sample", Int(0), {0x23, 0x09, 0x7F, 0x05}},
        {"bit rate 641 stores 80", ac3, f + L"/Max. Bitrate", Int(641), {0x23, 0x15, 0x07, 0x50}},
        {"bit rate 2040", ac3, f + L"/Max. Bitrate", Int(2040), {0x23, 0x15, 0x07, 0xFF}},
        {"bit rate 2048", ac3, f + L"/Max. Bitrate", Int(2048), ac3, L"Out of range - Possible range 0-2040 kHz"},
        {"reserved bits keep the bit rate", ac3Reserved, f + L"/Reserved bits", Int(0), {0x23, 0x15, 0x07, 0x50}},
        {"PCM reserved bits", {0x23, 0x89, 0xFF, 0xFF}, f + L"/Reserved bits", Int(0), {0x23, 0x09, 0x7F, 0x07}},
        {"WMA Pro profile", wma, f + L"/WMPA Pro profile", Int(2), {0x23, 0x71, 0x07, 0xFA}},
        {"WMA Pro profile 8", wma, f + L"/WMPA Pro profile", Int(8), wma, L"Out of range - Possible range 0-7"},
        {"format dependent value", dsd, f + L"/Audio format dependent value", Int(255), {0x23, 0x49, 0x07, 0xFF}},
        {"format dependent value 256", dsd, f + L"/Audio format dependent value", Int(256), dsd,
         L"Out of range - Possible range 0-255"},
        {"extended format", extended, f + L"/Extended audio format", ECVariant::FromChoice(2),
         {0x23, 0x79, 0x07, 0x1D}},
        {"extended format, nothing chosen", extended, f + L"/Extended audio format", ECVariant::FromChoice(-1),
         extended},
        {"extended reserved bits", extended, f + L"/Reserved bits", Int(0), {0x23, 0x79, 0x07, 0x08}},
        {"format, nothing chosen", pcm, f, ECVariant::FromChoice(-1), pcm},
        {"format beyond the list", pcm, f, ECVariant::FromChoice(15), pcm},
        {"format keeps channels and rates", pcm, f, ECVariant::FromChoice(9), {0x23, 0x51, 0x7F, 0x07}},
    });
}

TEST(Cea861ShortBlocks, AudioFieldsByFormat)
{
    struct Case {
        uint8_t byte0;
        const wchar_t *format;
        const wchar_t *extra; // the field after the rates, or none
        // How the reserved-bits field reads when byte 3 = 0Dh (bits 7-3 = 1, bits 2-0 = 5).
        const wchar_t *reserved;
    };
    const Case cases[] = {
        {0x01, L"Index reference out of range", nullptr, nullptr},
        {0x11, L"AC-3", L"Max. Bitrate", L"Good"},
        {0x41, L"ATRAC", L"Max. Bitrate", L"Good"},
        {0x49, L"DSD", L"Audio format dependent value", L"Good"},
        {0x69, L"DST", L"Audio format dependent value", L"Good"},
        {0x71, L"WMA Pro", L"WMPA Pro profile", L"Bad"}, // byte 2 = 0x0D is above 7
        {0x79, L"Extended", L"Extended audio format", L"Bad"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.byte0);
        // Bytes 2 and 3 are the same for every case, so only the format code decides which byte-3
        // field appears and how its reserved bits read.
        Loaded l(Block({{0x23, k.byte0, 0x07, 0x0D}}));
        ECEntry *format = l.Node(kBlock0 + L"/Audio Data Block count/Audio Format");
        EXPECT_EQ(format->FormatChoice(), k.format);
        // The eight children are the channel count and the seven rates. A format with a byte-3
        // field adds that field and the reserved bits, and format code 0 adds neither.
        EXPECT_EQ(format->ChildCount(), 8 + (k.extra ? 2 : 0));
        if (k.extra) {
            EXPECT_EQ(format->GetChild(8)->GetName(), k.extra);
            EXPECT_EQ(format->GetChild(9)->FormatChoice(), k.reserved);
        }
    }
    // 25h puts 4 in bits 7-3 of byte 3, an extended type shown as RESERVED.
    Loaded l(Block({{0x23, 0x79, 0x07, 0x25}}));
    EXPECT_EQ(l.Node(kBlock0 + L"/Audio Data Block count/Audio Format/Extended audio format")->FormatChoice(),
              L"RESERVED");
}

TEST(Cea861ShortBlocks, VideoBlock)
{
    // 42h is tag 2 (video) with length 2. 90h sets the native bit 7 with VIC 16, and 04h is VIC 4
    // without it.
    Loaded l(Block({{0x42, 0x90, 0x04}}));
    ECEntry *count = l.Node(kBlock0 + L"/Short video descriptor count");
    ASSERT_EQ(count->ChildCount(), 2);
    EXPECT_EQ(count->GetChild(0)->GetName(), L"Short video desc 0");
    EXPECT_EQ(count->GetChild(0)->GetSummary(), L"Native mode=Yes\nVideo mode=1920x1080p 59.94Hz/60Hz 16:9\n");
    EXPECT_EQ(count->GetChild(1)->GetSummary(), L"Native mode=No\nVideo mode=1280x720p 59.94Hz/60Hz 16:9\n");

    const std::vector<uint8_t> video = {0x42, 0x90, 0x04};
    const std::wstring d1 = L"Short video descriptor count/Short video desc 1";
    // Choice n writes VIC n + 1 into bits 6-0 and keeps bit 7, so choice 3 under 90h gives 84h.
    // Choice 64 (VIC 65) is past the list and changes nothing. A count of 32 does not fit the
    // 5-bit length.
    RunEdits({
        {"line 0 writes VIC 1", video, d1 + L"/Video mode", ECVariant::FromChoice(0), {0x42, 0x90, 0x01}},
        {"line 63 writes VIC 64", video, d1 + L"/Video mode", ECVariant::FromChoice(63), {0x42, 0x90, 0x40}},
        {"native bit", video, d1 + L"/Native mode", Int(1), {0x42, 0x90, 0x84}},
        {"nothing chosen", video, d1 + L"/Video mode", ECVariant::FromChoice(-1), video},
        {"beyond the list", video, d1 + L"/Video mode", ECVariant::FromChoice(64), video},
        {"VIC keeps the native bit", video, L"Short video descriptor count/Short video desc 0/Video mode",
         ECVariant::FromChoice(3), {0x42, 0x84, 0x04}},
        {"count 32", video, L"Short video descriptor count", Int(32), video, L"Out of range - Possible range 0-31"},
    });
    // Bit 7 is read as the native flag, so only bits 6-0 pick the VIC: 00h and 80h are VIC 0, 41h
    // and C1h are 65, and FFh is 127, all outside the list that ends at VIC 64.
    for (uint8_t byte : {0x00, 0x80, 0x41, 0xC1, 0xFF}) {
        Loaded v(Block({{0x41, byte}}));
        EXPECT_EQ(v.Node(kBlock0 + L"/Short video descriptor count/Short video desc 0/Video mode")->FormatChoice(),
                  L"Index reference out of range")
            << int(byte);
    }
}

TEST(Cea861ShortBlocks, SpeakerAllocation)
{
    // 83h is tag 4 with length 3. 4Fh sets bits 6, 3, 2, 1 and 0 of byte 1, 07h sets bits 2-0 of
    // byte 2, and byte 3 is zero.
    Loaded l(Block({{0x83, 0x4F, 0x07, 0x00}}));
    ECEntry *type = l.Node(kBlock0);
    std::wstring ticked;
    for (int i = 0; i < type->ChildCount(); ++i)
        if (type->GetChild(i)->GetKind() == ECT_BIT && type->GetChild(i)->GetValue().IsTrue())
            ticked += type->GetChild(i)->GetName() + L" ";
    EXPECT_EQ(ticked, L"RLC/RRC RL/RR FC LFE FL/FR FCH TC FLH/FRH ");
    EXPECT_EQ(type->GetChild(8)->FormatBit(), L"Yes");
    EXPECT_EQ(l.Node(kBlock0 + L"/Reserved bits")->FormatChoice(), L"Good");

    // The reserved bits are bits 7-3 of byte 2 and all of byte 3, so 0Fh becomes 07h and 12h
    // becomes 00h. FLW/FRW is bit 7 of byte 1 (4Fh to CFh), and TC is bit 1 of byte 2 (07h to
    // 05h).
    RunEdits({
        {"reserved bits", {0x83, 0x4F, 0x0F, 0x12}, L"Reserved bits", Int(0), {0x83, 0x4F, 0x07, 0x00}},
        {"FLW/FRW", {0x83, 0x4F, 0x07, 0x00}, L"FLW/FRW", Int(1), {0x83, 0xCF, 0x07, 0x00}},
        {"TC off", {0x83, 0x4F, 0x07, 0x00}, L"TC", Int(0), {0x83, 0x4F, 0x05, 0x00}},
    });
    Loaded bad(Block({{0x83, 0x4F, 0x0F, 0x00}}));
    EXPECT_EQ(bad.Node(kBlock0 + L"/Reserved bits")->FormatChoice(), L"Bad");
}

TEST(Cea861ShortBlocks, VesaDtcShowsEveryPayloadByte)
{
    // A5h is tag 5 (VESA DTC) with length 5. The length node's children are the payload bytes in
    // order.
    Loaded l(Block({{0xA5, 1, 2, 3, 4, 5}}));
    ECEntry *length = l.Node(kBlock0 + L"/[Not supported] VESA DTC");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->FormatInt(), L"5");
    ASSERT_EQ(length->ChildCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(length->GetChild(i)->GetName(), L"Data Byte " + std::to_wstring(i));
        EXPECT_EQ(length->GetChild(i)->GetValue().Int, i + 1);
    }
    // Raising the length appends zero bytes and keeps tag 5 in bits 7-5: A0h raised to 31 becomes
    // BFh followed by 31 zeros. 32 does not fit the 5-bit field, and a data byte holds only 0-255.
    RunEdits({
        {"length 6", {0xA5, 1, 2, 3, 4, 5}, L"[Not supported] VESA DTC", Int(6), {0xA6, 1, 2, 3, 4, 5, 0}},
        {"length 31 keeps the tag", {0xA0}, L"[Not supported] VESA DTC", Int(31),
         std::vector<uint8_t>{0xBF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"length 32", {0xA5, 1, 2, 3, 4, 5}, L"[Not supported] VESA DTC", Int(32), {0xA5, 1, 2, 3, 4, 5},
         L"Out of range - Possible range 0-31"},
        {"last byte", {0xA5, 1, 2, 3, 4, 5}, L"[Not supported] VESA DTC/Data Byte 4", Int(0xEE),
         {0xA5, 1, 2, 3, 4, 0xEE}},
        {"byte 256", {0xA5, 1, 2, 3, 4, 5}, L"[Not supported] VESA DTC/Data Byte 0", Int(256),
         {0xA5, 1, 2, 3, 4, 5}, L"Out of range - Possible range 0-255"},
    });
}

// The corpus has no DTC block worth the name; the reference decoder must
// see the synthetic ones as DTC blocks with the same length.
TEST(Cea861ShortBlocks, SyntheticDtcBlocksAgreeWithTheReference)
{
    if (!base_block_test::ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    QTemporaryDir dir;
    for (const auto &dtc : std::vector<std::vector<uint8_t>>{{0xA0}, {0xA3, 0x10, 0x20, 0x30},
                                                             std::vector<uint8_t>(32, 0xBF)}) {
        auto base = base_block_test::SampleBlock();
        // Byte 126 of the base block counts the extension blocks, so the checksum in byte 127 must
        // be redone after it changes.
        base[126] = 1;
        base[127] = edid_bytes::Checksum(base.data());
        // The DTC block sits between a video and an audio block, so a DTC length read wrongly
        // would move where the audio block is found.
        const auto cea = Block({{0x41, 0x10}, dtc, {0x23, 0x09, 0x7F, 0x07}});
        const std::string path = dir.filePath("dtc.bin").toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(base.data()), 128)
            .write(reinterpret_cast<const char *>(cea.data()), 128);
        const auto refs = base_block_test::DecodeCtaWithReference(path);
        ASSERT_EQ(refs.size(), 1u);
        ASSERT_EQ(refs[0].dataBlocks.size(), 3u);
        EXPECT_EQ(refs[0].dataBlocks[1].name, "VESA Display Transfer Characteristics Data Block");

        Loaded l(cea);
        ECEntry *length = l.Node(L"CEA Data block count/Data block 1 Type/[Not supported] VESA DTC");
        ASSERT_NE(length, nullptr);
        // The children are the payload bytes: the size less the one header byte, so 31 for the
        // 32-byte block.
        EXPECT_EQ(length->ChildCount(), static_cast<int>(dtc.size()) - 1);
        // The audio block after it is where the reference says.
        EXPECT_EQ(refs[0].dataBlocks[2].tag, 1);
    }
}

// Each edit changes only the bits of its own field, whatever the bits
// around it hold.
TEST(Cea861ShortBlocks, EditsChangeOnlyTheirBits)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        std::wstring node;
        ECVariant value;
        size_t byte;  // within the data block
        uint8_t mask; // the bits the edit may change
    };
    const std::wstring f = L"Audio Data Block count/Audio Format";
    // Every bit around each field is set. Channels may touch only bits 2-0 of byte 1, the format
    // code bits 6-3, the VIC bits 6-0, the native flag bit 7, and the counts bits 4-0 of the
    // header.
    const Case cases[] = {
        {"channels", {0x23, 0xFF, 0xFF, 0xFF}, f + L"/Maximum number of channels", Int(3), 1, 0x07},
        {"format", {0x23, 0x87, 0xFF, 0xFF}, f, ECVariant::FromChoice(1), 1, 0x78},
        {"profile", {0x23, 0xF7, 0xFF, 0xFF}, f + L"/WMPA Pro profile", Int(2), 3, 0x07},
        {"extended format", {0x23, 0xFF, 0xFF, 0x0F}, f + L"/Extended audio format", ECVariant::FromChoice(1), 3,
         0xF8},
        {"VIC", {0x41, 0xFF}, L"Short video descriptor count/Short video desc 0/Video mode",
         ECVariant::FromChoice(4), 1, 0x7F},
        {"native", {0x41, 0x7F}, L"Short video descriptor count/Short video desc 0/Native mode", Int(1), 1, 0x80},
        {"video count", {0x41, 0x10}, L"Short video descriptor count", Int(0), 0, 0x1F},
        {"DTC length", {0xA1, 0x10}, L"[Not supported] VESA DTC", Int(0), 0, 0x1F},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Loaded l(Block({k.block}, {}, 0xF0, 40));
        // DataBlocks[0] is the codec's slot for the first data block. The whole slot is compared,
        // so bytes past the block's length must keep their values too: a video count of 0 leaves
        // 10h in the slot's byte 1.
        uint8_t *slot = l.codec->DataBlocks[0];
        std::vector<uint8_t> before(slot, slot + CEA861::SlotSize);
        EditorSet(l.Node(kBlock0 + L"/" + k.node), k.value);
        EXPECT_TRUE(OnlyTheseBitsChanged(before, slot, {{k.byte, k.mask}}));
        EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
    }
}

} // namespace
