// The HDMI video part of the HDMI vendor-specific data block: what its
// nodes show, the resizes (each grown and shrunk back to the same bytes),
// the refusals that leave the block as it was, and nodes that find their
// bytes again after another part moved them.
#include <gtest/gtest.h>

#include "cea_test_support.h"

using namespace cea_test;
using base_block_test::EditorSet;

namespace {

// Four short video descriptors, so that 3D indexes have VICs to point at.
const std::vector<uint8_t> kVideo = {0x44, 0x90, 0x04, 0x05, 0x10};
// Bytes 1-7 of an HDMI block: identifier, address 1.0.0.0, flags, TMDS.
const std::vector<uint8_t> kHead = {0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x3C};
const std::wstring kPath =
    L"CEA Data block count/Data block 1 Type/Vendor specific data block/Extension fields/HDMI Video present";

const std::wstring kInvalid = L"Invalid encoding - Please re-build HDMI VSDB from scratch";

using Bytes = std::vector<uint8_t>;

// An HDMI block of kHead followed by from8 (byte 8 on).
Bytes Vsdb(const Bytes &from8)
{
    Bytes b = {0};
    b.insert(b.end(), kHead.begin(), kHead.end());
    b.insert(b.end(), from8.begin(), from8.end());
    b[0] = static_cast<uint8_t>(0x60 | (b.size() - 1));
    return b;
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes Cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ECVariant Int(int n) { return ECVariant::FromInt(n); }

class Video {
public:
    explicit Video(const Bytes &from8) : l(Block({kVideo, Vsdb(from8)})) {}

    ECEntry *Node(const std::wstring &relative = L"")
    {
        return l.Node(kPath + (relative.empty() ? L"" : L"/" + relative));
    }
    std::wstring Shown(const std::wstring &relative)
    {
        ECEntry *n = Node(relative);
        return n ? n->FormatByKind() : L"(no node)";
    }
    void Set(const std::wstring &relative, int value)
    {
        ECEntry *n = Node(relative);
        ASSERT_NE(n, nullptr) << std::string(relative.begin(), relative.end());
        EditorSet(n, Int(value));
    }
    // The block's bytes from 8 as the extension holds them.
    Bytes From8()
    {
        const Bytes b = l.Bytes();
        const size_t at = 4 + kVideo.size();
        return Bytes(b.begin() + static_cast<long>(at) + 8, b.begin() + static_cast<long>(at) + 1 + (b[at] & 0x1F));
    }
    uint8_t *Slot() { return l.codec->DataBlocks[1]; }

    Loaded l;
};

// Multi 10 with image size 01 and reserved bit 0 set; VIC_LEN 2, 3D_LEN 10;
// HDMI VICs 1 and 5; ALL 81 41; mask bits 1, 2, 4; entries (0, 6),
// (0, 8 + detail 13), (5, F + detail 20), (0, 0).
const Bytes kFull = {0x20, 0xC9, 0x4A, 0x01, 0x05, 0x81, 0x41, 0x00, 0x16, 0x06, 0x08, 0x13, 0x5F, 0x20, 0x00};

TEST(HdmiVideo, ShowsEveryFieldOfTheVideoPart)
{
    Video v(kFull);
    struct Row {
        const wchar_t *node;
        const wchar_t *shown;
    };
    const Row rows[] = {
        {L"3D_present", L"Yes"},
        {L"3D_Multi_preset", L"3D_Structure_ALL_15...0 and 3D_MASK_15...0 present"},
        {L"Image_size", L"Correct aspect, size not guaranteed"},
        {L"HDMI_VIC_LEN", L"2"},
        {L"HDMI_VIC_LEN/VIC_0", L"3840x2160p 29.97Hz/30Hz 16:9"},
        {L"HDMI_VIC_LEN/VIC_1", L"Index reference out of range"},
        {L"Additional 3D format info", L"6"},
        {L"Reserved bits, (HDMI_video_present)", L"Bad"},
        {L"3D_Multi_preset/3D Mask bit, VIC Index 0", L"No"},
        {L"3D_Multi_preset/3D Mask bit, VIC Index 1", L"Yes"},
        {L"3D_Multi_preset/3D Mask bit, VIC Index 4", L"Yes"},
        {L"3D_Multi_preset/3D Mask bit, VIC Index 9", L"No"},
        {L"3D_Multi_preset/Frame Packing 3D format", L"Yes"},
        {L"3D_Multi_preset/Top and Bottom 3D format", L"Yes"},
        {L"3D_Multi_preset/Side-by-Side (half) 3D format", L"Yes"},
        {L"3D_Multi_preset/Reserved (3D format)", L"Bad"},
        {L"Additional 3D format info/2D_VIC_Order_1", L"0"},
        {L"Additional 3D format info/3D_Structure_1", L"Top-and-Bottom"},
        {L"Additional 3D format info/3D_Structure_1/3D_Detail_X", L"(no node)"},
        {L"Additional 3D format info/3D_Structure_2", L"Side-by-Side (Half)"},
        {L"Additional 3D format info/3D_Structure_2/3D_Detail_X", L"1"},
        {L"Additional 3D format info/3D_Structure_2/3D detail reserved bits", L"0"},
        {L"Additional 3D format info/2D_VIC_Order_3", L"5"},
        {L"Additional 3D format info/3D_Structure_3", L"Invalid"},
        {L"Additional 3D format info/3D_Structure_3/3D_Detail_X", L"2"},
        {L"Additional 3D format info/3D_Structure_3/3D detail reserved bits", L"1"},
        {L"Additional 3D format info/3D_Structure_4", L"Frame Packing"},
        {L"Additional 3D format info/3D_Structure_5", L"(no node)"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(v.Shown(r.node), r.shown) << std::string(r.node, r.node + wcslen(r.node));
    EXPECT_EQ(v.Node(L"3D_Multi_preset")->ChildCount(), 20);
    EXPECT_TRUE(v.l.TakeErrors().empty());

    // The same ALL bytes with 3D_Multi_present 01: no mask nodes.
    Video all({0x20, 0xA0, 0x02, 0x01, 0x40});
    EXPECT_EQ(all.Node(L"3D_Multi_preset")->ChildCount(), 4);
    EXPECT_EQ(all.Shown(L"3D_Multi_preset/Reserved (3D format)"), L"Good");
    EXPECT_EQ(all.Shown(L"Additional 3D format info"), L"0");
}

// HDMI VIC bytes are named from the HDMI VIC table; 0 and anything past
// its four VICs read as out of range; a pick writes index + 1.
TEST(HdmiVideo, HdmiVicsNamedFromTheHdmiTable)
{
    const std::pair<uint8_t, const wchar_t *> rows[] = {
        {1, L"3840x2160p 29.97Hz/30Hz 16:9"},    {2, L"3840x2160p 25Hz 16:9"},
        {3, L"3840x2160p 23.98Hz/24Hz 16:9"},    {4, L"4096x2160p 24Hz 256:135"},
        {0, L"Index reference out of range"},    {5, L"Index reference out of range"},
        {255, L"Index reference out of range"},
    };
    for (const auto &[vic, name] : rows) {
        Video v({0x20, 0x00, 0x20, vic});
        EXPECT_EQ(v.Shown(L"HDMI_VIC_LEN/VIC_0"), name) << int(vic);
    }
    Video v({0x20, 0x00, 0x20, 0x01});
    v.Set(L"HDMI_VIC_LEN/VIC_0", 3);
    EXPECT_EQ(v.From8(), (Bytes{0x20, 0x00, 0x20, 0x04}));
    v.Set(L"HDMI_VIC_LEN/VIC_0", -1);
    v.Set(L"HDMI_VIC_LEN/VIC_0", 4);
    EXPECT_EQ(v.From8(), (Bytes{0x20, 0x00, 0x20, 0x04}));
}

// Every resize, grown and then shrunk back: the bytes after the growth,
// and the very bytes of the start after the shrink.
TEST(HdmiVideo, ResizesGrowAndShrinkBackToTheSameBytes)
{
    struct Row {
        const char *what;
        Bytes start;
        const wchar_t *node;
        int grow, back;
        Bytes grown;
    };
    const Row rows[] = {
        {"HDMI video part on", {0x00}, L"", 1, 0, {0x20, 0x00, 0x00}},
        {"HDMI video part on in front of a stray byte", {0x00, 0xAA}, L"", 1, 0, {0x20, 0x00, 0x00, 0xAA}},
        {"HDMI VICs in front of the 3D part", {0x20, 0x00, 0x01, 0x06}, L"HDMI_VIC_LEN", 2, 0,
         {0x20, 0x00, 0x41, 0x00, 0x00, 0x06}},
        {"HDMI VICs in front of a stray byte", {0x20, 0x00, 0x00, 0x77}, L"HDMI_VIC_LEN", 1, 0,
         {0x20, 0x00, 0x20, 0x00, 0x77}},
        {"ALL to ALL and MASK in front of the entries", {0x20, 0xA0, 0x03, 0x01, 0x40, 0x16}, L"3D_Multi_preset", 2,
         1, {0x20, 0xC0, 0x05, 0x01, 0x40, 0x00, 0x00, 0x16}},
        {"no fields to ALL and MASK", {0x20, 0x00, 0x00}, L"3D_Multi_preset", 2, 0,
         {0x20, 0x40, 0x04, 0x00, 0x00, 0x00, 0x00}},
        {"entry list grows by zero entries", {0x20, 0x00, 0x01, 0x16}, L"Additional 3D format info", 3, 1,
         {0x20, 0x00, 0x03, 0x16, 0x00, 0x00}},
        {"Side-by-Side adds a detail byte", {0x20, 0x00, 0x02, 0x10, 0x20}, L"Additional 3D format info/3D_Structure_1",
         2, 0, {0x20, 0x00, 0x03, 0x18, 0x00, 0x20}},
        {"video part behind four latency bytes", {0xE0, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01, 0x06}, L"HDMI_VIC_LEN", 1,
         0, {0xE0, 0x01, 0x02, 0x03, 0x04, 0x00, 0x21, 0x00, 0x06}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Video v(r.start);
        v.Set(r.node, r.grow);
        EXPECT_EQ(v.From8(), r.grown);
        EXPECT_TRUE(EncodedFromCopies(v.l.Bytes(), *v.l.codec));
        v.Set(r.node, r.back);
        EXPECT_EQ(v.From8(), r.start);
        EXPECT_TRUE(v.l.TakeErrors().empty());
    }
}

// Shrinks that drop a part's bytes and keep those behind it.
TEST(HdmiVideo, ShrinksKeepTheBytesBehindTheVideoPart)
{
    Video vics({0x20, 0x00, 0x41, 0x01, 0x02, 0x06});
    vics.Set(L"HDMI_VIC_LEN", 0);
    EXPECT_EQ(vics.From8(), (Bytes{0x20, 0x00, 0x01, 0x06}));
    EXPECT_EQ(vics.Shown(L"Additional 3D format info/3D_Structure_1"), L"Top-and-Bottom");

    Video off(kFull);
    off.Set(L"", 0);
    EXPECT_EQ(off.From8(), Bytes{0x00});
    EXPECT_EQ(off.Node()->ChildCount(), 0);
}

// The entry list's length only ever keeps whole entries: with the entries
// 10, 08 + 00, 20 the new end may fall at 0, 1, 3, 4 or beyond.
TEST(HdmiVideo, EntryListLengthKeepsWholeEntries)
{
    const Bytes list = {0x10, 0x08, 0x00, 0x20};
    struct Accepted {
        int length;
        Bytes kept;
        int entries;
    };
    const Accepted accepted[] = {{0, {}, 0},
                                 {1, {0x10}, 1},
                                 {3, {0x10, 0x08, 0x00}, 2},
                                 {4, list, 3},
                                 {5, {0x10, 0x08, 0x00, 0x20, 0x00}, 4}};
    for (const Accepted &a : accepted) {
        Video v(Cat({0x20, 0x00, 0x04}, list));
        v.Set(L"Additional 3D format info", a.length);
        EXPECT_EQ(v.From8(), Cat({0x20, 0x00, static_cast<uint8_t>(a.length)}, a.kept)) << a.length;
        EXPECT_EQ(v.Node(L"Additional 3D format info")->ChildCount(), 2 * a.entries) << a.length;
        EXPECT_TRUE(v.l.TakeErrors().empty());
    }
    for (int length : {2, -1}) {
        Video v(Cat({0x20, 0x00, 0x04}, list));
        v.Set(L"Additional 3D format info", length);
        EXPECT_EQ(v.From8(), Cat({0x20, 0x00, 0x04}, list));
        EXPECT_EQ(v.l.TakeErrors(), std::vector<std::wstring>{L"Structural sanity test: Length " +
                                                                std::to_wstring(length) +
                                                                L" is invalid for this structure."});
    }
    // A cut right at the end of the list, inside the last entry.
    Video end({0x20, 0x00, 0x03, 0x10, 0x08, 0x00});
    end.Set(L"Additional 3D format info", 2);
    EXPECT_EQ(end.From8(), (Bytes{0x20, 0x00, 0x03, 0x10, 0x08, 0x00}));
    EXPECT_EQ(end.l.TakeErrors().size(), 1u);
}

// Bytes behind the 3D part are padding, never entries: the list ends where
// HDMI_3D_LEN ends it, and a grown list goes in front of the padding.
TEST(HdmiVideo, BytesBehindTheThreeDPartAreNoEntries)
{
    const Bytes padded = {0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Video v(padded);
    EXPECT_EQ(v.Shown(L"Additional 3D format info"), L"0");
    EXPECT_EQ(v.Node(L"Additional 3D format info")->ChildCount(), 0);
    v.Set(L"Additional 3D format info", 2);
    EXPECT_EQ(v.From8(), Cat({0x20, 0x00, 0x02, 0x00, 0x00}, Zeros(4)));
    EXPECT_EQ(v.Node(L"Additional 3D format info")->ChildCount(), 4);
    EXPECT_TRUE(EncodedFromCopies(v.l.Bytes(), *v.l.codec));
    v.Set(L"Additional 3D format info", 0);
    EXPECT_EQ(v.From8(), padded);
    EXPECT_TRUE(v.l.TakeErrors().empty());

    // One entry declared and a byte behind it; an entry whose detail byte
    // would lie behind the part has no detail.
    const struct {
        Bytes from8;
        int nodes;
        const wchar_t *detail;
    } rows[] = {
        {{0x20, 0x00, 0x01, 0x16, 0x20}, 2, L"(no node)"},
        {{0x20, 0x00, 0x01, 0x08, 0x20}, 2, L"(no node)"},
        {{0x20, 0x00, 0x02, 0x08, 0x20, 0x16}, 2, L"2"},
    };
    for (const auto &r : rows) {
        Video w(r.from8);
        EXPECT_EQ(w.Node(L"Additional 3D format info")->ChildCount(), r.nodes);
        EXPECT_EQ(w.Shown(L"Additional 3D format info/3D_Structure_1/3D_Detail_X"), r.detail);
        EXPECT_TRUE(w.l.TakeErrors().empty());
    }
}

// Refusals: the message, and not a byte changed.
TEST(HdmiVideo, RefusalsLeaveTheBlockAsItWas)
{
    // L = 30 and 31 with the HDMI video part up to the end.
    const Bytes at30 = Cat({0x20, 0x00, 0x14}, Zeros(20));
    const Bytes at31 = Cat({0x20, 0x00, 0x15}, Zeros(21));
    // The 3D part claims 31 bytes at L = 12.
    const Bytes pastL = {0x20, 0x00, 0x3F, 0x01, 0x00};
    struct Row {
        const char *what;
        Bytes start;
        const wchar_t *node;
        int value;
        std::wstring error;
    };
    const Row rows[] = {
        {"HDMI_VIC_LEN above 7", kFull, L"HDMI_VIC_LEN", 8, L"Out of range - Possible range 0-7"},
        {"HDMI VICs beyond 31 bytes", at30, L"HDMI_VIC_LEN", 3,
         L"Insufficient space - VSDB max. length (31 bytes) Exceeded by 2 bytes"},
        {"mask bytes beyond 31 bytes", at30, L"3D_Multi_preset", 2,
         L"Insufficient space - VSDB max. length (31 bytes) Exceeded by 3 bytes"},
        {"entries beyond 31 bytes", at31, L"Additional 3D format info", 22,
         L"Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte"},
        {"video part on beyond 31 bytes", Cat({0x00}, Zeros(22)), L"", 1,
         L"Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte"},
        {"a detail byte at L = 31", at31, L"Additional 3D format info/3D_Structure_1", 2,
         L"Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte"},
        {"3D_Multi_present 11", {0x20, 0xE0, 0x02, 0x01, 0x40}, L"3D_Multi_preset", 0, kInvalid},
        {"ALL and MASK longer than the 3D part", {0x20, 0x40, 0x02, 0x01, 0x40}, L"3D_Multi_preset", 1, kInvalid},
        {"HDMI VICs of a part past L", pastL, L"HDMI_VIC_LEN", 0, kInvalid},
        {"video part off when it runs past L", pastL, L"", 0, kInvalid},
        {"entry list of a part past L", pastL, L"Additional 3D format info", 1, kInvalid},
        {"a detail byte of a part past L", pastL, L"Additional 3D format info/3D_Structure_1", 2, kInvalid},
        {"2D_VIC_Order above 15", kFull, L"Additional 3D format info/2D_VIC_Order_1", 16,
         L"Out of range - Possible range 0-15"},
        {"3D_Detail_X above 15", kFull, L"Additional 3D format info/3D_Structure_2/3D_Detail_X", 16,
         L"Out of range - Possible range 0-15"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Video v(r.start);
        const Bytes before = v.l.Bytes();
        // Malformed parts also report the nodes that cannot find their bytes.
        v.l.TakeErrors();
        v.Set(r.node, r.value);
        EXPECT_EQ(v.l.Bytes(), before);
        const auto errors = v.l.TakeErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), r.error);
    }
}

// Choices of -1 and values a list does not have change nothing.
TEST(HdmiVideo, UnselectedChoicesChangeNothing)
{
    for (const wchar_t *node : {L"3D_Multi_preset", L"Image_size", L"HDMI_VIC_LEN/VIC_0",
                                L"Additional 3D format info/3D_Structure_1"}) {
        Video v(kFull);
        const Bytes before = v.l.Bytes();
        v.Set(node, -1);
        v.Set(node, 4);
        EXPECT_EQ(v.l.Bytes(), before) << std::string(node, node + wcslen(node));
        EXPECT_TRUE(v.l.TakeErrors().empty());
    }
}

// Nodes outside a rebuilt sub-tree find their bytes again after a resize
// moved them.
TEST(HdmiVideo, NodesFindTheirBytesAfterAResize)
{
    Video v(kFull);
    ECEntry *formats = v.Node(L"3D_Multi_preset/Side-by-Side (half) 3D format");
    ECEntry *order = v.Node(L"Additional 3D format info/2D_VIC_Order_3");
    ECEntry *detail = v.Node(L"Additional 3D format info/3D_Structure_2/3D_Detail_X");
    v.Set(L"HDMI_VIC_LEN", 0);
    EXPECT_EQ(formats->FormatByKind(), L"Yes");
    EXPECT_EQ(order->FormatByKind(), L"5");
    EXPECT_EQ(detail->FormatByKind(), L"1");
    EditorSet(formats, Int(0));
    EditorSet(detail, Int(7));
    EXPECT_EQ(v.From8(), (Bytes{0x20, 0xC9, 0x0A, 0x80, 0x41, 0x00, 0x16, 0x06, 0x08, 0x73, 0x5F, 0x20, 0x00}));
    EXPECT_TRUE(EncodedFromCopies(v.l.Bytes(), *v.l.codec));
}

// A node whose byte is gone reports its failure text and shows its
// fallback; its setter changes nothing.
TEST(HdmiVideo, NodesWithoutTheirByteReportIt)
{
    struct Row {
        const wchar_t *node;
        const wchar_t *readError;
        const wchar_t *shown;
        const wchar_t *writeError;
        int value;
    };
    const Row rows[] = {
        {L"3D_present", L"Error reading 3D_present bit", L"No", L"Error writing 3D_present bit", 1},
        {L"3D_Multi_preset", L"Error reading 3D_Multi_present field", L"No fields", L"Error writing 3D_Multi_present field", 1},
        {L"Image_size", L"Error reading Image_size field", L"No additional Info", L"Error writing Image_size field", 1},
        {L"HDMI_VIC_LEN", L"Error reading HDMI_VIC_LEN field", L"0", L"Error writing HDMI_VIC_LEN field", 1},
        {L"HDMI_VIC_LEN/VIC_0", L"Error reading VIC", L"Index reference out of range", L"Error writing VIC", 1},
        {L"Additional 3D format info", L"Error reading Additional 3D format info length field", L"0",
         L"Error writing Additional 3D format info length field", 1},
        {L"Reserved bits, (HDMI_video_present)", L"Error reading Reserved bits field", L"0",
         L"Error writing Reserved bits field", 0},
        {L"3D_Multi_preset/3D Mask bit, VIC Index 1", L"Error reading 3D mask bit", L"No", L"Error writing 3D mask bit",
         1},
        {L"3D_Multi_preset/Top and Bottom 3D format", L"Error reading 3D structure bit", L"No",
         L"Error writing 3D structure bit", 1},
        {L"3D_Multi_preset/Reserved (3D format)", L"Error reading 3D structure reserved bits", L"Unkown",
         L"Error writing 3D structure reserved bits", 0},
        {L"Additional 3D format info/2D_VIC_Order_1", L"Error reading 2D_VIC_Order_X field", L"0",
         L"Error writing 2D_VIC_Order_X field", 1},
        {L"Additional 3D format info/3D_Structure_1", L"Error reading 3D_Structure_X field", L"0",
         L"Error writing 3D_Structure_X field", 1},
        {L"Additional 3D format info/3D_Structure_2/3D_Detail_X", L"Error reading 3D_Detail_X field", L"0",
         L"Error writing 3D_Detail_X field", 1},
        {L"Additional 3D format info/3D_Structure_2/3D detail reserved bits", L"Error reading 3D_Reserved_X field",
         L"0", L"Error writing 3D_Reserved_X field", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.node, r.node + wcslen(r.node)));
        Video v(kFull);
        ECEntry *node = v.Node(r.node);
        ASSERT_NE(node, nullptr);
        // The block shrinks under the node to its byte 9.
        v.Slot()[0] = 0x69;
        const Bytes slot(v.Slot(), v.Slot() + CEA861::SlotSize);
        EXPECT_EQ(node->FormatByKind(), r.shown);
        EXPECT_EQ(v.l.TakeErrors().front(), r.readError);
        node->SetValue(Int(r.value));
        EXPECT_EQ(Bytes(v.Slot(), v.Slot() + CEA861::SlotSize), slot);
        // The engine reads the value again after a set: its read error follows.
        EXPECT_EQ(v.l.TakeErrors().front(), r.writeError);
    }
}

} // namespace
