// Extended-tag blocks: video capability, vendor-specific video and audio,
// the VESA display device, colorimetry and raw blocks; what each edit
// writes, the refusals, and the layout of the re-encoded block.
#include <gtest/gtest.h>

#include "cea_test_support.h"

using namespace cea_test;
using base_block_test::EditorSet;

namespace {

// Path of the type node of the first data block; every node an edit addresses is looked up below
// it, so tests can name a field by its label alone.
const std::wstring kBlock0 = L"CEA Data block count/Data block 0 Type";

// Short wrappers so the edit tables can write Int(3), Text(L"4:3") or Real(0.29) instead of the
// full factory calls.
ECVariant Int(int n) { return ECVariant::FromInt(n); }
ECVariant Text(const wchar_t *t) { return ECVariant::FromText(t); }
ECVariant Real(double x) { return ECVariant::FromReal(x); }

// A display-device block built from the first 32 bytes of the codec's template; tests change
// single bytes of this copy and index it from the data block header at 0.
std::vector<uint8_t> Vddi()
{
    return std::vector<uint8_t>(CEA861::VddiBlockTemplate, CEA861::VddiBlockTemplate + 32);
}

// An edit of one field of the block's first data block: the bytes of the
// slot it must change (index, value), or the refusal it gives.
struct Edit {
    // Passed to SCOPED_TRACE, so a failing row is named in the output.
    const char *name;
    // The whole data block, header included; it is placed at byte 4 of the extension.
    std::vector<uint8_t> block;
    std::wstring node; // below the type node
    ECVariant value;
    // Pairs of (index into block, new byte); empty means the edit must leave the whole image
    // unchanged, checksum included.
    std::vector<std::pair<size_t, uint8_t>> after;
    // The one error text the edit must report; nullptr means it must report none.
    const wchar_t *error = nullptr;
    std::wstring shown = L""; // the node's text afterwards, when given
};

// Each row loads its block followed by a second data block (header 0x41, one byte), so the edited
// block is never the last one. It then applies the value through the editor and checks the bytes,
// the errors, the re-encoding and, when given, the text.
void RunEdits(const std::vector<Edit> &edits)
{
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        const auto loaded = Block({e.block, {0x41, 0x10}});
        Loaded l(loaded);
        ECEntry *node = l.Node(kBlock0 + L"/" + e.node);
        ASSERT_NE(node, nullptr);
        // The expected bytes are the loaded block with only the listed slots overwritten, so a
        // write to any other byte of the block fails the comparison.
        std::vector<uint8_t> expected = e.block;
        for (const auto &[at, value] : e.after)
            expected[at] = value;
        EditorSet(node, e.value);
        const auto b = l.Bytes();
        // Offset 4 skips the four-byte header of the CEA extension; only as many bytes as the
        // block holds are compared.
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 4 + static_cast<long>(expected.size())), expected);
        EXPECT_EQ(l.TakeErrors(), e.error ? std::vector<std::wstring>{e.error} : std::vector<std::wstring>{});
        // A refusal or a no-op must not touch the image at all; an accepted edit must leave the
        // image consistent with the codec's own copies.
        if (e.after.empty())
            EXPECT_EQ(b, loaded);
        else
            EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
        if (!e.shown.empty()) {
            // The node is fetched again by path rather than reused, so the check reads the text
            // the tree shows after the edit.
            EXPECT_EQ(l.Node(kBlock0 + L"/" + e.node)->FormatByKind(), e.shown);
        }
    }
}

TEST(Cea861ExtendedBlocks, VideoCapability)
{
    {
        // Header 0xE2 is tag 7 with length 2, and extended tag 0 follows. Byte 0xC0 sets bits 7
        // and 6, which both show as Selectable.
        Loaded l(Block({{0xE2, 0x00, 0xC0}}));
        EXPECT_EQ(Shown(l.Node(kBlock0)),
                  (std::vector<std::wstring>{L"Quantization range=Selectable", L"Quantization range=Selectable",
                                             L"PT Overscan / Underscan behaviour=No Data",
                                             L"IT Overscan / Underscan behaviour=No Data",
                                             L"CE Overscan / Underscan behaviour=No Data"}));
        // Both quantization children share one name; only their hints tell bit 7 (QY) from bit 6
        // (QS).
        EXPECT_EQ(l.Node(kBlock0)->GetChild(0)->GetHint(), L"QY");
        EXPECT_EQ(l.Node(kBlock0)->GetChild(1)->GetHint(), L"QS");
    }
    // 0x2D puts 2 in bits 5-4 (PT, Always Underscanned), 3 in bits 3-2 (IT, both supported) and 1
    // in bits 1-0 (CE, Always Overscanned).
    Loaded l(Block({{0xE2, 0x00, 0x2D}}));
    EXPECT_EQ(Shown(l.Node(kBlock0)),
              (std::vector<std::wstring>{L"Quantization range=No Data", L"Quantization range=No Data",
                                         L"PT Overscan / Underscan behaviour=Always Underscanned",
                                         L"IT Overscan / Underscan behaviour=Over- and Underscan supported",
                                         L"CE Overscan / Underscan behaviour=Always Overscanned"}));
    // PT choice 1 writes 01 to bits 5-4 (0x2D→0x1D), and CE choice 3 writes 11 to bits 1-0 (0x2F).
    // The path "Quantization range" reaches the first same-named child, so choice 1 sets bit 7
    // (0xAD). Choice -1 changes nothing.
    RunEdits({
        {"PT", {0xE2, 0x00, 0x2D}, L"PT Overscan / Underscan behaviour", ECVariant::FromChoice(1), {{2, 0x1D}}},
        {"CE", {0xE2, 0x00, 0x2D}, L"CE Overscan / Underscan behaviour", ECVariant::FromChoice(3), {{2, 0x2F}}},
        {"QS", {0xE2, 0x00, 0x2D}, L"Quantization range", ECVariant::FromChoice(1), {{2, 0xAD}}},
        {"nothing chosen", {0xE2, 0x00, 0x2D}, L"PT Overscan / Underscan behaviour", ECVariant::FromChoice(-1), {}},
    });
}

TEST(Cea861ExtendedBlocks, VendorSpecificVideoAndAudio)
{
    // The same layout is checked under extended tags 0x01 and 0x11.
    for (uint8_t code : {0x01, 0x11}) {
        Loaded l(Block({{0xE7, code, 0x8B, 0x84, 0x90, 0x01, 0x02, 0x03}}));
        ECEntry *oui = l.Node(kBlock0 + L"/IEEE Registration Identifier");
        ASSERT_NE(oui, nullptr);
        // The three identifier bytes are read least significant first: 8B 84 90 gives 0x90848b.
        EXPECT_EQ(oui->FormatInt(), L"0x90848b");
        ECEntry *size = l.Node(kBlock0 + L"/Payload size");
        // The size node shows the header length (7), while its children are only the bytes after
        // the extended tag and the three identifier bytes: 7 - 4 = 3.
        EXPECT_EQ(size->FormatInt(), L"7");
        EXPECT_EQ(Shown(size), (std::vector<std::wstring>{L"Payload Byte 0=1", L"Payload Byte 1=2",
                                                          L"Payload Byte 2=3"}));
    }
    const std::vector<uint8_t> vsv = {0xE7, 0x01, 0x8B, 0x84, 0x90, 0x01, 0x02, 0x03};
    // 0x00D046 is stored low byte first in bytes 2-4. The identifier is refused above 24 bits. The
    // size is refused below 4 (tag plus identifier) and above 31, the largest 5-bit length.
    RunEdits({
        {"identifier", vsv, L"IEEE Registration Identifier", Int(0x00D046), {{2, 0x46}, {3, 0xD0}, {4, 0x00}}},
        {"identifier too big", vsv, L"IEEE Registration Identifier", Int(0x1000000), {},
         L"Out of range - Possible range 0-16777215"},
        {"payload byte", vsv, L"Payload size/Payload Byte 2", Int(0xEE), {{7, 0xEE}}},
        {"size 3", vsv, L"Payload size", Int(3), {}, L"Out of range - Possible range 4-31"},
        {"size 32", vsv, L"Payload size", Int(32), {}, L"Out of range - Possible range 4-31"},
    });
    Loaded l(Block({vsv}));
    // Growing the length to 9 rewrites only the low five bits of the header (0xE7→0xE9), and the
    // tree then holds 9 - 4 = 5 payload bytes.
    EditorSet(l.Node(kBlock0 + L"/Payload size"), Int(9));
    EXPECT_EQ(l.Bytes()[4], 0xE9);
    EXPECT_EQ(l.Node(kBlock0 + L"/Payload size")->ChildCount(), 5);
    EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
}

TEST(Cea861ExtendedBlocks, Colorimetry)
{
    {
        // Length 3, extended tag 5. Byte 2 = 0x01 sets only bit 0, the first of the nine flags;
        // the tenth child judges the reserved bits.
        Loaded l(Block({{0xE3, 0x05, 0x01, 0x00}}));
        const auto shown = Shown(l.Node(kBlock0));
        ASSERT_EQ(shown.size(), 10u);
        EXPECT_EQ(shown[0], L"SD Colorimetry [IEC 61966-2-4]=Yes");
        for (size_t i = 1; i < 9; ++i)
            EXPECT_EQ(shown[i].substr(shown[i].size() - 3), L"=No") << i;
        EXPECT_EQ(shown[9], L"Reserved bits=Good");
    }
    Loaded l(Block({{0xE3, 0x05, 0x10, 0x00}}));
    // 0x10 is bit 4 of byte 2, which is shown as the fifth flag.
    EXPECT_EQ(Shown(l.Node(kBlock0))[4], L"Colorimetry based on IEC 61966-2-5 [33]=Yes");
    // Metadata profile 2 is bit 2 of byte 3 (0x04), and clearing HD colorimetry drops bit 1
    // (0x13→0x11). Clearing the reserved bits keeps bits 4-0 of byte 2 and bits 3-0 of byte 3, so
    // 0xFF 0xFF becomes 0x1F 0x0F.
    RunEdits({
        {"profile 2", {0xE3, 0x05, 0x10, 0x00}, L"Metadata profile (2)", Int(1), {{3, 0x04}}},
        {"xvYCC709 off", {0xE3, 0x05, 0x13, 0x00}, L"HD Colorimetry [IEC 61966-2-4]", Int(0), {{2, 0x11}}},
        // Later revisions' bits go, the nine flags stay.
        {"reserved bits", {0xE3, 0x05, 0xFF, 0xFF}, L"Reserved bits", Int(0), {{2, 0x1F}, {3, 0x0F}}},
    });
    // Bits 7-6 of byte 2 and bit 7 of byte 3 lie outside the nine flags, so the reserved-bits node
    // reads Bad.
    Loaded bad(Block({{0xE3, 0x05, 0xC0, 0x80}}));
    EXPECT_EQ(bad.Node(kBlock0 + L"/Reserved bits")->FormatChoice(), L"Bad");
    EXPECT_EQ(bad.Bytes(), Block({{0xE3, 0x05, 0xC0, 0x80}})); // shown, never cleared unasked
}

TEST(Cea861ExtendedBlocks, RawBlocks)
{
    struct Label {
        uint8_t code;
        const wchar_t *label;
    };
    // Extended tags without a decoder each get a raw node; the table pairs a code with the label
    // that node must carry, including ranges checked at both ends (6 and 15, 19 and 31, 32 and
    // 255).
    const Label labels[] = {
        {3, L"[Not supported] VESA Video Data Block size"},
        {4, L"[Not supported] HDMI Video Data Block size"},
        {6, L"[Not supported] Reserved for video related blocks"},
        {15, L"[Not supported] Reserved for video related blocks"},
        {16, L"[Not supported] CEA Misc audio"},
        {18, L"[Not supported] HDMI Audio data block"},
        {19, L"[Not supported] Reserved for audio related blocks"},
        {31, L"[Not supported] Reserved for audio related blocks"},
        {32, L"[Not supported] Reserved for general use"},
        {255, L"[Not supported] Reserved for general use"},
    };
    for (const Label &k : labels) {
        // Header 0xE4 gives length 4, which is the extended tag plus three payload bytes, so the
        // size node reads 3. Its hint 0-30 is the 5-bit length less the tag byte.
        Loaded l(Block({{0xE4, k.code, 0x11, 0x22, 0x33}}));
        ECEntry *size = l.Node(kBlock0 + L"/" + k.label);
        ASSERT_NE(size, nullptr) << int(k.code);
        EXPECT_EQ(size->FormatInt(), L"3");
        EXPECT_EQ(size->GetHint(), L"0-30");
        // Every payload byte after the extended tag, the last one included.
        EXPECT_EQ(Shown(size),
                  (std::vector<std::wstring>{L"Data Byte 0=17", L"Data Byte 1=34", L"Data Byte 2=51"}));
    }
    // Length 1 holds only the extended tag: size 0 and no data-byte children.
    Loaded one(Block({{0xE1, 0x06}}));
    ECEntry *size = one.Node(kBlock0 + L"/[Not supported] Reserved for video related blocks");
    EXPECT_EQ(size->FormatInt(), L"0");
    EXPECT_EQ(size->ChildCount(), 0);

    const std::vector<uint8_t> raw = {0xE4, 0x06, 0x11, 0x22, 0x33};
    const std::wstring label = L"[Not supported] Reserved for video related blocks";
    // The size is stored as length minus one in the header: 5 gives 0xE6, and 30 gives 0xFF from
    // 0xE1. 31 and -1 are refused with the image unchanged.
    RunEdits({
        {"size 5", raw, label, Int(5), {{0, 0xE6}}},
        {"size 30", {0xE1, 0x06}, label, Int(30), {{0, 0xFF}}},
        {"size 31", raw, label, Int(31), {}, L"Out of range - Possible range 0-30"},
        {"size -1", raw, label, Int(-1), {}, L"Out of range - Possible range 0-30"},
        {"last byte", raw, label + L"/Data Byte 2", Int(0x44), {{4, 0x44}}},
    });
}

TEST(Cea861ExtendedBlocks, DisplayDeviceFields)
{
    const auto v = Vddi();
    // Byte 16 with its low three bits set, so clearing the reserved bits can be seen as 0xD7→0xD0.
    auto caps = Vddi();
    caps[16] = 0xD7;
    // The aspect byte stores (ratio - 1) × 100: 16:9 = 1.777… becomes 78 and shows 1.78:1, and
    // 3.55:1 is the largest ratio it can hold. Pixel pitch is in hundredths of a millimetre
    // (0.29→29, 2.55→255). Audio delay keeps a sign in bit 7 and the delay halved in bits 6-0: -3
    // stores 0x01 and reads back -2, and 0 is 0x80. The version byte is major nibble over minor
    // nibble (2→0x20). Width is stored low byte first (1920→0x80 0x07). The 10-bit maximum clock
    // takes bits 1-0 of byte 5 and all of byte 6, and the minimum clock takes bits 7-2 of byte 5.
    // An interface choice rewrites the high nibble of byte 2.
    RunEdits({
        {"aspect 16:9", v, L"Aspect Ratio", Text(L"16:9"), {{11, 78}}, nullptr, L"1.78:1"},
        {"aspect 4:3", v, L"Aspect Ratio", Text(L"4:3"), {{11, 33}}, nullptr, L"1.33:1"},
        {"aspect 1:1", v, L"Aspect Ratio", Text(L"1:1"), {{11, 0}}, nullptr, L"1.00:1"},
        {"aspect 9:16", v, L"Aspect Ratio", Text(L"9:16"), {}, L"The left value must be greater than right value"},
        {"aspect 16", v, L"Aspect Ratio", Text(L"16"), {}, L"Invalid Aspect ratio - Enter aspect as <value>:<value>"},
        {"aspect 4:1", v, L"Aspect Ratio", Text(L"4:1"), {},
         L"Out of range - Aspect must be in range of 1:1 to 3.55:1"},
        {"pitch 0.29 rounds", v, L"Horizontal pixel pitch", Real(0.29), {{14, 29}}, nullptr, L"0.29"},
        {"pitch 2.55", v, L"Vertical pixel pitch", Real(2.55), {{15, 255}}},
        {"pitch 2.56", v, L"Vertical pixel pitch", Real(2.56), {}, L"Out of range - Possible range 0.00-2.55mm"},
        {"audio delay -3", v, L"Audio delay", Int(-3), {{18, 0x01}}, nullptr, L"-2"},
        {"audio delay 254", v, L"Audio delay", Int(254), {{18, 0xFF}}, nullptr, L"254"},
        {"audio delay 0", v, L"Audio delay", Int(0), {{18, 0x80}}, nullptr, L"0"},
        {"audio delay 256", v, L"Audio delay", Int(256), {}, L"Out of range - Possible range -254-254ms"},
        {"version 2", v, L"Version", Text(L"2"), {{3, 0x20}}, nullptr, L"2.0"},
        {"version 1.20", v, L"Version", Text(L"1.20"), {}, L"Revision out of range - Possible range 0-15"},
        {"version 16.1", v, L"Version", Text(L"16.1"), {}, L"Version out of range - Possible range 0-15"},
        {"width 1920", v, L"Native horizontal resolution", Int(1920), {{7, 0x80}, {8, 0x07}}},
        {"width 65536", v, L"Native horizontal resolution", Int(65536), {},
         L"Out of range - Possible range 0-65535"},
        {"max clock 1023", v, L"Maximum lane/channel clock frequency", Int(1023), {{5, 0x03}, {6, 0xFF}}},
        {"max clock 1024", v, L"Maximum lane/channel clock frequency", Int(1024), {},
         L"Out of range - Possible range 0-1023MHz"},
        {"min clock 63", v, L"Minimum lane/channel clock frequency", Int(63), {{5, 0xFC}}},
        {"min clock 64", v, L"Minimum lane/channel clock frequency", Int(64), {},
         L"Out of range - Possible range 0-63MHz"},
        {"content protection", v, L"Content protection support", ECVariant::FromChoice(1), {{4, 0x01}}},
        {"scan direction", v, L"Scan direction", ECVariant::FromChoice(2), {{12, 0x12}}},
        {"subpixel", v, L"Subpixel information (Layout/Configuration)", ECVariant::FromChoice(12), {{13, 12}}},
        {"framerate deviation 64", v, L"Framerate deviation", Int(64), {}, L"Out of range - Possible range 0-63"},
        {"colordepth", v, L"Display colordepth", Int(15), {{21, 0x8F}}},
        {"response time 128", v, L"Response time", Int(128), {}, L"Out of range - Possible range 0-127ms"},
        {"response direction", v, L"Response time direction", ECVariant::FromChoice(0), {{30, 0x0C}}},
        {"overscan 16", v, L"Horizontal overscan", Int(16), {}, L"Out of range - Possible range 0-15%"},
        {"caps reserved", caps, L"Misc. display caps./Reserved bits", Int(0), {{16, 0xD0}}},
        {"lanes 4", v, L"Interface Type/Lanes / Channels", Text(L"4"), {{2, 0x94}}},
        {"lanes 16", v, L"Interface Type/Lanes / Channels", Text(L"16"), {}, L"Out of range - Possible range 0-15"},
        {"interface HDMI-A", v, L"Interface Type", ECVariant::FromChoice(6), {{2, 0x61}}},
        {"interface analog", v, L"Interface Type", ECVariant::FromChoice(0), {{2, 0x00}}},
        {"interface, nothing chosen", v, L"Interface Type", ECVariant::FromChoice(-1), {}},
    });
}

TEST(Cea861ExtendedBlocks, DisplayDeviceInterfaceSubfield)
{
    struct Case {
        uint8_t byte2;
        const wchar_t *interface;
        std::vector<std::wstring> children;
    };
    // Byte 2's high nibble picks the interface, and the low nibble is read per interface. It is a
    // lane count for Display Port and LVDS (0x1F gives 15), an analog subtype for Analog, and
    // nothing for HDMI-A or a reserved code.
    const Case cases[] = {
        {0x90, L"Display Port", {L"Lanes / Channels=0"}},
        {0x92, L"Display Port", {L"Lanes / Channels=2"}},
        {0x60, L"HDMI-A", {}},
        {0x01, L"Analog", {L"Analog interface type=VESA NAVI-V (15HD)"}},
        {0x05, L"Analog", {L"Analog interface type=RESERVED"}},
        {0x1F, L"LVDS", {L"Lanes / Channels=15"}},
        {0xE0, L"RESERVED", {}},
    };
    for (const Case &k : cases) {
        auto v = Vddi();
        v[2] = k.byte2;
        Loaded l(Block({v}));
        ECEntry *node = l.Node(kBlock0 + L"/Interface Type");
        EXPECT_EQ(node->FormatChoice(), k.interface);
        EXPECT_EQ(Shown(node), k.children);
    }
}

TEST(Cea861ExtendedBlocks, AdditionalPrimaries)
{
    auto v = Vddi();
    // Bits 1-0 hold the count; bits 7-4 hold the low two bits of both coordinates of primary 6,
    // and bytes 24-29 hold the high eight bits of each coordinate.
    v[23] = 0x03 | 0x50; // three primaries; the low bits of primary 6
    for (int i = 24; i < 30; ++i)
        v[static_cast<size_t>(i)] = 0xAA;
    // Byte 22 holds the low bits of primaries 4 and 5: bits 7-6 and 5-4 for primary 4, bits 3-2
    // and 1-0 for primary 5.
    v[22] = 0xFF;
    Loaded l(Block({v}));
    ECEntry *count = l.Node(kBlock0 + L"/Number of additional primary colors");
    // Three primaries give six coordinates, listed from primary 6 down to primary 4, and the
    // reserved-bits node last.
    ASSERT_EQ(count->ChildCount(), 7);
    EXPECT_EQ(count->GetChild(0)->GetName(), L"Primary color 6, X coordinate");
    EXPECT_EQ(count->GetChild(5)->GetName(), L"Primary color 4, Y coordinate");
    EXPECT_EQ(count->GetChild(6)->FormatChoice(), L"Good");

    // From 3 to 1: bytes 26-29, bits 3-0 of byte 22 and 7-4 of byte 23 go.
    EditorSet(count, Int(1));
    auto b = l.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4 + 22, b.begin() + 4 + 30),
              (std::vector<uint8_t>{0xF0, 0x01, 0xAA, 0xAA, 0, 0, 0, 0}));
    EXPECT_EQ(count->ChildCount(), 3);
    EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
    EditorSet(count, Int(4));
    // Only 0-3 primaries fit in two bits; a refused count leaves the bytes as they were.
    EXPECT_EQ(l.TakeErrors(), std::vector<std::wstring>{L"Out of range - Possible range 0-3"});
    EXPECT_EQ(l.Bytes(), b);

    const std::wstring p4x = L"Number of additional primary colors/Primary color 4, X coordinate";
    // Coordinates are 10-bit codes of value/1024. 0.64 × 1024 = 655.36 → 655 = 0xA3 << 2 | 3, so
    // byte 24 gets 0xA3 and bits 7-6 of byte 22 get 11. 1.0 is clamped to 1023, which reads back
    // as 1023/1024 = 0.999.
    RunEdits({
        {"0.64 is code 655", Vddi(), p4x, Real(0.64), {{24, 0xA3}, {22, 0xC1}}, nullptr, L"0.64"},
        {"1.0 stores 1023", Vddi(), p4x, Real(1.0), {{24, 0xFF}, {22, 0xC1}}, nullptr, L"0.999"},
        {"1.01", Vddi(), p4x, Real(1.01), {}, L"Out of range - Possible range 0.000 - 1.000"},
        {"-0.1", Vddi(), p4x, Real(-0.1), {}, L"Out of range - Possible range 0.000 - 1.000"},
    });

    auto dirty = Vddi();
    // 0x0E gives a count of 2 in bits 1-0, with bits 3-2 set. Byte 28 belongs to primary 6, which
    // two primaries leave unused, so it counts as reserved as well.
    dirty[23] = 0x0E; // two primaries, a reserved bit
    dirty[28] = 0x55;
    Loaded r(Block({dirty}));
    ECEntry *reserved = r.Node(kBlock0 + L"/Number of additional primary colors/Reserved bits");
    EXPECT_EQ(reserved->FormatChoice(), L"Bad");
    // Clearing the reserved bits zeroes both the stray count bits (0x0E→0x02) and the unused
    // primary's byte.
    EditorSet(reserved, Int(0));
    b = r.Bytes();
    EXPECT_EQ(b[4 + 23], 0x02);
    EXPECT_EQ(b[4 + 28], 0x00);
    EXPECT_EQ(reserved->FormatChoice(), L"Good");
}

// A display-device block shorter than 31 bytes shows every field; edits
// beyond L stay in the copy until L covers them.
TEST(Cea861ExtendedBlocks, ShortDisplayDeviceEditsTheCopy)
{
    auto v = Vddi();
    v.resize(12);
    // The header keeps tag 7 and sets the length to 11, so the image holds only the first twelve
    // bytes of the block.
    v[0] = 0xEB; // L = 11
    const auto loaded = Block({v, {0x41, 0x10}});
    Loaded l(loaded);
    ECEntry *overscan = l.Node(kBlock0 + L"/Horizontal overscan");
    ASSERT_NE(overscan, nullptr);
    EditorSet(overscan, Int(9));
    EXPECT_EQ(overscan->FormatInt(), L"9");
    // The codec's slot keeps the full-length copy; horizontal overscan is bits 7-4 of slot byte
    // 31, far past L, so only the copy changes.
    EXPECT_EQ(l.codec->DataBlocks[0][31] >> 4, 9);
    const auto b = l.Bytes();
    // The image still holds the short block unchanged, and the next block's header follows right
    // after it at byte 16.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 16), v);
    EXPECT_EQ(b[16], 0x41);
    EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
}

// Split fields change their own bits only.
TEST(Cea861ExtendedBlocks, SplitFieldsChangeOnlyTheirBits)
{
    struct Case {
        const char *name;
        std::wstring node;
        ECVariant value;
        // For each byte index, the bits the edit may change; every other bit of the slot must keep
        // its value.
        std::map<size_t, uint8_t> masks;
    };
    const std::wstring primaries = L"Number of additional primary colors/";
    const Case cases[] = {
        {"max lane clock", L"Maximum lane/channel clock frequency", Int(0x155), {{5, 0x03}, {6, 0xFF}}},
        {"min lane clock", L"Minimum lane/channel clock frequency", Int(0x15), {{5, 0xFC}}},
        {"primary 4 x", primaries + L"Primary color 4, X coordinate", Real(0.333), {{24, 0xFF}, {22, 0xC0}}},
        {"primary 5 y", primaries + L"Primary color 5, Y coordinate", Real(0.333), {{27, 0xFF}, {22, 0x03}}},
        {"primary 6 y", primaries + L"Primary color 6, Y coordinate", Real(0.333), {{29, 0xFF}, {23, 0x30}}},
        {"frame rate conversion", L"Framerate conversion", ECVariant::FromChoice(1), {{19, 0xC0}}},
        {"interface colordepth", L"Interface colordepth", Int(3), {{21, 0xF0}}},
        {"lanes", L"Interface Type/Lanes / Channels", Text(L"5"), {{2, 0x0F}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto v = Vddi();
        // Neighbouring bits are set to mixed patterns so an edit that clears or overwrites a whole
        // byte is caught.
        v[5] = 0xAA;
        v[6] = 0x55;
        v[21] = 0x99;
        v[22] = 0xAA;
        // 0xA7 gives a count of 3 in bits 1-0 and sets bits that belong to primary 6 and to
        // reserved positions.
        v[23] = 0xA7; // three primaries, bits around
        Loaded l(Block({v}, {}, 0xF0, 60));
        // A snapshot of the codec's whole slot, so the check also covers bytes that lie beyond the
        // block's length.
        const std::vector<uint8_t> before(l.codec->DataBlocks[0], l.codec->DataBlocks[0] + CEA861::SlotSize);
        EditorSet(l.Node(kBlock0 + L"/" + k.node), k.value);
        EXPECT_TRUE(OnlyTheseBitsChanged(before, l.codec->DataBlocks[0], k.masks));
    }
}

} // namespace
