// The vendor-specific data block: its kind, other vendors' payloads, and
// the HDMI block up to its latency bytes; what each edit writes, what
// resizes keep, and the malformed blocks that are refused unchanged.
#include <gtest/gtest.h>

#include "cea_test_support.h"
#include "edid/cea861_hdmi_layout.h"

using namespace cea_test;
using base_block_test::EditorSet;

namespace {

// Path of the vendor block when it is data block 0; every test here loads the block under test
// first in the extension, so these paths only hold for that position.
const std::wstring kVendor = L"CEA Data block count/Data block 0 Type/Vendor specific data block";
// The extension and latency paths serve direct lookups through Loaded::Node; RunEdits instead
// takes node names relative to kVendor.
const std::wstring kExtension = kVendor + L"/Extension fields";
const std::wstring kLatency = kExtension + L"/Latency fields";
// The only error expected when a latency resize is refused on a block whose byte 8 claims more
// bytes than it has.
const char *const kInvalid = "Invalid encoding - Please re-build HDMI VSDB from scratch";

// Editor values by kind: integer, text, and choice index; Choice(-1) stands for no selection,
// which the kind and latency tests expect to leave the bytes alone.
ECVariant Int(int n) { return ECVariant::FromInt(n); }
ECVariant Text(const wchar_t *t) { return ECVariant::FromText(t); }
ECVariant Choice(int i) { return ECVariant::FromChoice(i); }

// An HDMI block: header with L, the identifier, then bytes 4 on.
std::vector<uint8_t> Hdmi(std::vector<uint8_t> from4)
{
    // Bits 7-5 of the header hold tag 3 (0x60) and the low five bits hold the length, which is the
    // three identifier bytes plus from4, so Hdmi({0x10, 0x00}) gives 0x65. The identifier is the
    // HDMI one, stored low byte first, as the identifier edit in OtherVendors shows (0xD85DC4
    // becomes C4 5D D8).
    std::vector<uint8_t> b = {static_cast<uint8_t>(0x60 | (from4.size() + 3)), 0x03, 0x0C, 0x00};
    b.insert(b.end(), from4.begin(), from4.end());
    return b;
}

// Messages of a level since the loading of the block, by text.
std::vector<std::wstring> Messages(Loaded &l, int level)
{
    // Reads l.c.messages without taking anything out, so every message of that level since the
    // load is listed, not just those of the last edit.
    std::vector<std::wstring> out;
    for (const auto &m : l.c.messages)
        if (m.level == level)
            out.push_back(m.text);
    return out;
}

std::vector<std::wstring> Wide(std::initializer_list<const char *> texts)
{
    std::vector<std::wstring> out;
    // Widens one char at a time, which is enough for the plain ASCII texts these tests compare
    // against.
    for (const char *t : texts)
        out.emplace_back(t, t + std::char_traits<char>::length(t));
    return out;
}

// An edit of one node of the block (a video block follows it, to show the
// blocks behind keep their place): the block's bytes afterwards, or the
// refusal that leaves the whole extension as it was.
struct Edit {
    const char *name;
    std::vector<uint8_t> block;
    std::wstring node; // below the vendor node
    ECVariant value;
    std::vector<uint8_t> after; // empty: refused or unchanged
    // error and warning name the one text expected at each level; null means that level must have
    // no text at all.
    const char *error = nullptr;
    const char *warning = nullptr;
    std::wstring shown = L""; // the node's text afterwards, when given
};

void RunEdits(const std::vector<Edit> &edits)
{
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        // Each case starts from a fresh load with a two-byte video block behind, so edits never
        // build on one another.
        const auto loaded = Block({e.block, {0x41, 0x10}});
        Loaded l(loaded);
        // An empty node names the vendor node itself, whose value is the HDMI/Other kind choice.
        const std::wstring path = kVendor + (e.node.empty() ? L"" : L"/" + e.node);
        ECEntry *node = l.Node(path);
        ASSERT_NE(node, nullptr);
        EditorSet(node, e.value);
        const auto b = l.Bytes();
        // An empty expectation means the whole extension must equal what was loaded, which covers
        // refusals and picks of the value already set.
        if (e.after.empty()) {
            EXPECT_EQ(b, loaded);
        } else {
            EXPECT_EQ(b, Block({e.after, {0x41, 0x10}}));
            // Besides matching exactly, the written bytes must also pass EncodedFromCopies against
            // the loaded codec.
            EXPECT_TRUE(EncodedFromCopies(b, *l.codec));
        }
        // The error list is compared in full, so an extra unexpected error fails the case even
        // when the bytes are right.
        EXPECT_EQ(l.TakeErrors(), e.error ? Wide({e.error}) : std::vector<std::wstring>{});
        EXPECT_EQ(Messages(l, EC_MSG_WARNING), e.warning ? Wide({e.warning}) : std::vector<std::wstring>{});
        if (!e.shown.empty()) {
            // Looks the node up again instead of reusing node, so the text checked is that of
            // whatever node the tree holds after the edit.
            EXPECT_EQ(l.Node(path)->FormatByKind(), e.shown);
        }
    }
}

TEST(HdmiVsdb, VendorKind)
{
    // A non-HDMI vendor block of length 8: identifier 0x1A 0x00 0x00, then five payload bytes.
    const std::vector<uint8_t> amd = {0x68, 0x1A, 0x00, 0x00, 0x01, 0x01, 0x28, 0x3C, 0x00};
    const auto hdmi = Hdmi({0x10, 0x00, 0xB8, 0x3C, 0x20});
    // Switching HDMI to Other leaves only a zero identifier at length 3 (0x63 0x00 0x00 0x00): no
    // byte after the identifier survives, which is the Payload size=3 checked below.
    RunEdits({
        // The address bytes stay; nothing behind them does.
        {"other to HDMI", amd, L"", Choice(0), {0x65, 0x03, 0x0C, 0x00, 0x01, 0x01}, nullptr, nullptr, L"HDMI VSDB"},
        {"HDMI to other", hdmi, L"", Choice(1), {0x63, 0x00, 0x00, 0x00}, nullptr, nullptr, L"Other"},
        {"HDMI picked again", hdmi, L"", Choice(0), {}},
        {"other picked again", amd, L"", Choice(1), {}},
        {"nothing picked", hdmi, L"", Choice(-1), {}},
    });
    // No video block behind here; the same Loaded is switched twice, so the second switch starts
    // from the HDMI form the first one wrote.
    Loaded l(Block({amd}));
    EditorSet(l.Node(kVendor), Choice(0));
    EXPECT_EQ(Shown(l.Node(kVendor)),
              (std::vector<std::wstring>{L"Component physical address=0.1.0.1", L"Extension fields=No"}));
    EditorSet(l.Node(kVendor), Choice(1));
    // Back to Other from that form: zero identifier and size 3, the length that holds the
    // identifier alone.
    EXPECT_EQ(Shown(l.Node(kVendor)),
              (std::vector<std::wstring>{L"IEEE registration Identification=0x000000", L"Payload size=3"}));
    // At size 3 there is no payload byte, so the size node has no children.
    EXPECT_EQ(l.Node(kVendor + L"/Payload size")->ChildCount(), 0);
}

TEST(HdmiVsdb, OtherVendors)
{
    // Length 6: identifier bytes 0x1A 0x00 0x00, which display as 0x00001a (low byte first), then
    // payload bytes 17, 34 and 51.
    const std::vector<uint8_t> other = {0x66, 0x1A, 0x00, 0x00, 0x11, 0x22, 0x33};
    Loaded l(Block({other}));
    EXPECT_EQ(l.Node(kVendor)->FormatChoice(), L"Other");
    // Payload size shows the header length (6), identifier included, while its children list only
    // the three bytes that follow the identifier.
    EXPECT_EQ(Shown(l.Node(kVendor)),
              (std::vector<std::wstring>{L"IEEE registration Identification=0x00001a", L"Payload size=6"}));
    EXPECT_EQ(Shown(l.Node(kVendor + L"/Payload size")),
              (std::vector<std::wstring>{L"Payload Byte 0=17", L"Payload Byte 1=34", L"Payload Byte 2=51"}));
    // Size edits resize in place: 8 appends two zeros after 0x33 and 4 keeps only 0x11. The field
    // takes 4-31, 31 being the most the five-bit length holds, so a size-3 block is reachable only
    // through the kind switch in VendorKind.
    RunEdits({
        {"identifier", other, L"IEEE registration Identification", Int(0xD85DC4),
         {0x66, 0xC4, 0x5D, 0xD8, 0x11, 0x22, 0x33}},
        {"identifier too big", other, L"IEEE registration Identification", Int(0x1000000), {},
         "Out of range - Possible range 0-16777215"},
        {"last payload byte", other, L"Payload size/Payload Byte 2", Int(0xEE), {0x66, 0x1A, 0x00, 0x00, 0x11, 0x22, 0xEE}},
        {"payload byte 256", other, L"Payload size/Payload Byte 0", Int(256), {}, "Out of range - Possible range 0-255"},
        {"size 8", other, L"Payload size", Int(8), {0x68, 0x1A, 0x00, 0x00, 0x11, 0x22, 0x33, 0x00, 0x00}},
        {"size 4", other, L"Payload size", Int(4), {0x64, 0x1A, 0x00, 0x00, 0x11}},
        {"size 3", other, L"Payload size", Int(3), {}, "Out of range - Possible range 4-31"},
        {"size 32", other, L"Payload size", Int(32), {}, "Out of range - Possible range 4-31"},
    });
}

TEST(HdmiVsdb, PhysicalAddress)
{
    const auto block = Hdmi({0x12, 0x34});
    const wchar_t *node = L"Component physical address";
    // Expected bytes from the two address bytes; the four parts are nibbles, the first in the high
    // nibble of byte 4.
    auto with = [](uint8_t b4, uint8_t b5) { return Hdmi({b4, b5}); };
    RunEdits({
        {"1.0.0.0", block, node, Text(L"1.0.0.0"), with(0x10, 0x00), nullptr, nullptr, L"1.0.0.0"},
        {"15.15.15.15", block, node, Text(L"15.15.15.15"), with(0xFF, 0xFF)},
        // The last point first: a part without a point serves those before it.
        {"1.2", block, node, Text(L"1.2"), with(0x11, 0x12), nullptr, nullptr, L"1.1.1.2"},
        {"5", block, node, Text(L"5"), with(0x55, 0x55)},
        {"five parts", block, node, Text(L"9.2.3.4.5"), with(0x23, 0x45)},
        {"no digits read 0", block, node, Text(L"a.3b.c.7"), with(0x03, 0x07)},
        {"16.0.0.0", block, node, Text(L"16.0.0.0"), {},
         "Address value out of range - Each address value must be in range 0-15"},
        {"empty", block, node, Text(L""), {}, "Invalid address - Format must be A.B.C.D"},
        {"runs out", block, node, Text(L".1"), {}, "Invalid address - Format must be A.B.C.D"},
    });
    // Without its bytes the block has no address.
    Loaded l(Block({{0x64, 0x03, 0x0C, 0x00, 0x10}}));
    // A length-4 HDMI block has only byte 4, too few for the two address bytes, so the node is
    // absent rather than shown from half an address.
    EXPECT_EQ(l.Node(kVendor + L"/Component physical address"), nullptr);
}

TEST(HdmiVsdb, ExtensionFields)
{
    struct Case {
        uint8_t length;
        const wchar_t *shown;
    };
    // Extension fields span bytes 6-8: length 5 has none, 6 and 7 only some, 8 all of them; 13
    // shows that bytes beyond 8 leave the state at Yes.
    for (const Case &k : {Case{5, L"No"}, Case{6, L"[Partial]Yes"}, Case{7, L"[Partial]Yes"}, Case{8, L"Yes"},
                          Case{13, L"Yes"}}) {
        // length - 3 zero bytes after the identifier make a block whose header length is exactly
        // k.length.
        auto block = Hdmi(std::vector<uint8_t>(k.length - 3u, 0));
        Loaded l(Block({block}));
        EXPECT_EQ(l.Node(kExtension)->FormatBit(), k.shown) << int(k.length);
    }
    const wchar_t *node = L"Extension fields";
    // Turning on pads with zeros up to byte 8, even from length 3, where bytes 4-5 become address
    // 0.0.0.0. Turning off truncates to length 5, also dropping latency and later bytes ("off at
    // 14").
    RunEdits({
        {"on at 5", Hdmi({0x10, 0x00}), node, Int(1), Hdmi({0x10, 0x00, 0, 0, 0}), nullptr, nullptr, L"Yes"},
        // The bytes the partial block has are kept.
        {"on at 6", Hdmi({0x10, 0x00, 0xB8}), node, Int(1), Hdmi({0x10, 0x00, 0xB8, 0, 0}), nullptr, nullptr, L"Yes"},
        {"on at 7", Hdmi({0x10, 0x00, 0xB8, 0x3C}), node, Int(1), Hdmi({0x10, 0x00, 0xB8, 0x3C, 0})},
        {"on at 8", Hdmi({0x10, 0x00, 0xB8, 0x3C, 0x20}), node, Int(1), {}},
        {"on without the address", {0x63, 0x03, 0x0C, 0x00}, node, Int(1), Hdmi({0, 0, 0, 0, 0})},
        {"off at 7", Hdmi({0x10, 0x00, 0xB8, 0x3C}), node, Int(0), Hdmi({0x10, 0x00}), nullptr, nullptr, L"No"},
        {"off at 14", Hdmi({0x10, 0x00, 0xB8, 0x3C, 0xE0, 1, 2, 3, 4, 0x20, 0x00}), node, Int(0), Hdmi({0x10, 0x00})},
        {"off at 5", Hdmi({0x10, 0x00}), node, Int(0), {}},
    });
    // Byte 6 is 0xB8, byte 7 is 0x3C and byte 8 is 0x0F.
    Loaded l(Block({Hdmi({0x10, 0x00, 0xB8, 0x3C, 0x0F})}));
    // Byte 7 counts 5 MHz steps, so 0x3C = 60 shows 300. Byte 8's low nibble 0xF sets all four
    // content types, and bits 7-4 are clear, so there are no latency fields, no HDMI video, and
    // the reserved bit is Good.
    EXPECT_EQ(Shown(l.Node(kExtension)),
              (std::vector<std::wstring>{
                  L"_AI=Yes", L"48bit/pixel=No", L"36bit/pixel=Yes", L"30bit/pixel=Yes", L"Y444=Yes", L"DVI_Dual=No",
                  L"Reserved bits, offset 6=Good", L"Max TMDS Clock rate=300", L"Content type 'Graphics (text)'=Yes",
                  L"Content type 'Photo'=Yes", L"Content type 'Cinema'=Yes", L"Content type 'Game'=Yes",
                  L"Latency fields=No latency fields", L"HDMI Video present=No", L"Reserved bits, offset 8=Good"}));
    // Length 6 has byte 6 only (0x01, bit 0 alone, read as DVI_Dual), so just that byte's fields
    // appear: no clock, no content types, no latency node.
    Loaded partial(Block({Hdmi({0x10, 0x00, 0x01})}));
    EXPECT_EQ(Shown(partial.Node(kExtension)),
              (std::vector<std::wstring>{L"_AI=No", L"48bit/pixel=No", L"36bit/pixel=No", L"30bit/pixel=No",
                                         L"Y444=No", L"DVI_Dual=Yes", L"Reserved bits, offset 6=Good"}));
}

TEST(HdmiVsdb, Byte6And8Fields)
{
    // Bytes 6 and 8 have every bit set, so each edit clears exactly one field. Byte 8's top bits
    // claim the four latency bytes 1-4.
    const auto block = Hdmi({0x10, 0x00, 0xFF, 0x44, 0xFF, 1, 2, 3, 4});
    // The edits locate the bits: DVI_Dual is bit 0 of byte 6 (0xFF to 0xFE), its reserved bits are
    // bits 1-2 (0xF9), Game is bit 3 of byte 8 (0xF7), and byte 8's reserved bit is bit 4 (0xEF).
    RunEdits({
        {"DVI_Dual off", block, L"Extension fields/DVI_Dual", Int(0), Hdmi({0x10, 0x00, 0xFE, 0x44, 0xFF, 1, 2, 3, 4})},
        {"reserved bits of byte 6", block, L"Extension fields/Reserved bits, offset 6", Int(0),
         Hdmi({0x10, 0x00, 0xF9, 0x44, 0xFF, 1, 2, 3, 4})},
        {"Game off", block, L"Extension fields/Content type 'Game'", Int(0),
         Hdmi({0x10, 0x00, 0xFF, 0x44, 0xF7, 1, 2, 3, 4})},
        {"reserved bit of byte 8", block, L"Extension fields/Reserved bits, offset 8", Int(0),
         Hdmi({0x10, 0x00, 0xFF, 0x44, 0xEF, 1, 2, 3, 4})},
    });
    // Set reserved bits read Bad, where the zero bits in ExtensionFields read Good.
    Loaded l(Block({block}));
    EXPECT_EQ(l.Node(kExtension + L"/Reserved bits, offset 6")->FormatChoice(), L"Bad");
    EXPECT_EQ(l.Node(kExtension + L"/Reserved bits, offset 8")->FormatChoice(), L"Bad");
}

TEST(HdmiVsdb, MaxTmdsClock)
{
    // Byte 7 starts at 0x3C (300 MHz), and bytes 6 and 7 exist, so the clock node is present.
    const auto block = Hdmi({0x10, 0x00, 0x00, 0x3C});
    const wchar_t *node = L"Extension fields/Max TMDS Clock rate";
    auto with = [](uint8_t b7) { return Hdmi({0x10, 0x00, 0x00, b7}); };
    // The byte holds MHz / 5: 340 gives 68 and 1275 gives 255. 342 is written as 68, the same as
    // 340, with a warning rather than a refusal. 0 is stored and then shown as Undefined.
    RunEdits({
        {"340", block, node, Int(340), with(68), nullptr, nullptr, L"340"},
        {"342 warns", block, node, Int(342), with(68), nullptr, "Precision - Max TMDS clock must be divisble by 5",
         L"340"},
        {"1275", block, node, Int(1275), with(255)},
        {"0 is undefined", block, node, Int(0), with(0), nullptr, nullptr, L"0 (Undefined)"},
        // One byte of 5 MHz steps: beyond it the value would wrap.
        {"1280", block, node, Int(1280), {}, "Out of range - Possible range 0 - 1275MHz"},
        {"-5", block, node, Int(-5), {}, "Out of range - Possible range 0 - 1275MHz"},
    });
}

TEST(HdmiVsdb, LatencyValues)
{
    // Byte 8 0xC0 claims four latency bytes: 0x00, 0x0B, 0xFB, 0x01.
    const auto block = Hdmi({0x10, 0x00, 0x00, 0x3C, 0xC0, 0x00, 0x0B, 0xFB, 0x01});
    Loaded l(Block({block}));
    // A latency byte b reads as (b - 1) * 2 ms, with 0 shown as Undefined: 0x0B = 11 gives 20,
    // 0xFB = 251 gives 500, 0x01 gives 0.
    EXPECT_EQ(Shown(l.Node(kLatency)),
              (std::vector<std::wstring>{L"Video Latency=0 (Undefined)", L"Audio Latency=20",
                                         L"Interlaced Video Latency=500", L"Interlaced Audio Latency=0"}));
    EXPECT_EQ(l.Node(kLatency + L"/Video Latency")->GetHint(), L"0-500 ms");
    const std::wstring video = L"Extension fields/Latency fields/Video Latency";
    auto with = [](uint8_t b9) { return Hdmi({0x10, 0x00, 0x00, 0x3C, 0xC0, b9, 0x0B, 0xFB, 0x01}); };
    // Writing reverses this as ms / 2 + 1: 20 gives 11, 0 gives 1, 500 gives 251. An odd 21 is
    // written as 11, like 20, with a warning, and values outside 0-500 are refused.
    RunEdits({
        {"20 ms", block, video, Int(20), with(11), nullptr, nullptr, L"20"},
        {"21 ms warns", block, video, Int(21), with(11), nullptr, "Precision - Latency must be divisble by 2ms"},
        {"0 ms", block, video, Int(0), with(1), nullptr, nullptr, L"0"},
        {"500 ms", block, video, Int(500), with(251)},
        {"501 ms", block, video, Int(501), {}, "Out of range - Allowed range is 0-500ms"},
        {"-2 ms", block, video, Int(-2), {}, "Out of range - Allowed range is 0-500ms"},
    });
    // 0x80 claims two latency bytes, which show under "Any" names: 0x05 gives 8 and 0x06 gives 10.
    Loaded two(Block({Hdmi({0x10, 0x00, 0x00, 0x3C, 0x80, 0x05, 0x06})}));
    EXPECT_EQ(Shown(two.Node(kLatency)),
              (std::vector<std::wstring>{L"Any Video Latency=8", L"Any Audio Latency=10"}));
    // 0x40 (bit 6 alone) is no valid count, so the node shows Invalid setting and decodes no
    // latency bytes.
    Loaded invalid(Block({Hdmi({0x10, 0x00, 0x00, 0x3C, 0x40, 0x05, 0x06})}));
    EXPECT_EQ(invalid.Node(kLatency)->FormatChoice(), L"Invalid setting");
    EXPECT_EQ(invalid.Node(kLatency)->ChildCount(), 0);
}

TEST(HdmiVsdb, LatencyFieldsResize)
{
    const std::wstring node = L"Extension fields/Latency fields";
    // Bytes 9 and 10: the HDMI video byte and its length byte.
    const auto none = Hdmi({0x10, 0x00, 0x00, 0x3C, 0x20, 0xAA, 0xBB});
    // Byte 8 keeps its HDMI video bit 0x20 next to the latency bits: 0xE0 with four latency bytes,
    // 0xA0 with two.
    const auto four = Hdmi({0x10, 0x00, 0x00, 0x3C, 0xE0, 0, 0, 0, 0, 0xAA, 0xBB});
    const auto two = Hdmi({0x10, 0x00, 0x00, 0x3C, 0xA0, 0, 0, 0xAA, 0xBB});
    // A block of the given length, filled with 0x11 except byte 8 = 0x20 (from4[4] is byte 8), so
    // it has HDMI video and no latency fields. The limit is 31: four bytes more at 29 would need
    // 33 (over by 2), and two more at 30 would need 32 (over by 1).
    auto atLength = [](int length) {
        std::vector<uint8_t> from4(static_cast<size_t>(length - 3), 0x11);
        from4[4] = 0x20;
        return Hdmi(from4);
    };
    // The accepted result for two fields at length 29: byte 8 becomes 0xA0 and two zeros are
    // inserted at bytes 9-10, pushing the 0x11 bytes back, to exactly 31.
    auto twentyNineGrown = atLength(31);
    twentyNineGrown[8] = 0xA0;
    twentyNineGrown[9] = twentyNineGrown[10] = 0;
    // Resizes insert or remove bytes right after byte 8 and keep what follows (0xAA 0xBB). Two to
    // four keeps the first two values and adds zeros; four to two keeps the first two.
    RunEdits({
        {"none to four", none, node, Choice(2), four, nullptr, nullptr, L"4 Latency fields present"},
        {"none to two", none, node, Choice(1), two},
        {"two to four", Hdmi({0x10, 0x00, 0x00, 0x3C, 0xA0, 7, 8, 0xAA, 0xBB}), node, Choice(2),
         Hdmi({0x10, 0x00, 0x00, 0x3C, 0xE0, 7, 8, 0, 0, 0xAA, 0xBB})},
        {"four to two", Hdmi({0x10, 0x00, 0x00, 0x3C, 0xE0, 1, 2, 3, 4, 0xAA, 0xBB}), node, Choice(1),
         Hdmi({0x10, 0x00, 0x00, 0x3C, 0xA0, 1, 2, 0xAA, 0xBB})},
        {"same count", four, node, Choice(2), {}},
        // The invalid code counts as two bytes.
        {"invalid to two keeps the code", Hdmi({0x10, 0x00, 0x00, 0x3C, 0x60, 1, 2}), node, Choice(1), {}},
        {"invalid to none", Hdmi({0x10, 0x00, 0x00, 0x3C, 0x60, 1, 2}), node, Choice(0),
         Hdmi({0x10, 0x00, 0x00, 0x3C, 0x20})},
        {"nothing picked", none, node, Choice(-1), {}},
        {"four at 29", atLength(29), node, Choice(2), {},
         "Insufficient space - VSDB max. length (31 bytes) Exceeded by 2 bytes"},
        {"two at 29", atLength(29), node, Choice(1), twentyNineGrown},
        {"two at 30", atLength(30), node, Choice(1), {},
         "Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte"},
    });
    // Growing from none makes the four latency nodes at once, and since the inserted bytes are
    // zero they all read Undefined.
    Loaded l(Block({none}));
    EditorSet(l.Node(kLatency), Choice(2));
    EXPECT_EQ(Shown(l.Node(kLatency)),
              (std::vector<std::wstring>{L"Video Latency=0 (Undefined)", L"Audio Latency=0 (Undefined)",
                                         L"Interlaced Video Latency=0 (Undefined)",
                                         L"Interlaced Audio Latency=0 (Undefined)"}));
}

// Every resize grown and shrunk back gives the bytes the block had.
TEST(HdmiVsdb, ResizeRoundTrips)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        std::wstring node;
        ECVariant grow, shrink;
    };
    const std::wstring latency = L"Extension fields/Latency fields";
    const auto video = Hdmi({0x10, 0x00, 0x00, 0x3C, 0x20, 0xAA, 0xBB});
    const Case cases[] = {
        {"extension fields", Hdmi({0x21, 0x00}), L"Extension fields", Int(1), Int(0)},
        {"latency none-four", video, latency, Choice(2), Choice(0)},
        {"latency none-two", video, latency, Choice(1), Choice(0)},
        {"latency two-four", Hdmi({0x10, 0x00, 0x00, 0x3C, 0xA0, 7, 8, 0xAA, 0xBB}), latency, Choice(2), Choice(1)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const auto loaded = Block({k.block, {0x41, 0x10}});
        Loaded l(loaded);
        EditorSet(l.Node(kVendor + L"/" + k.node), k.grow);
        // Growth must change the bytes and still agree with the codec's copies before the shrink.
        EXPECT_NE(l.Bytes(), loaded);
        EXPECT_TRUE(EncodedFromCopies(l.Bytes(), *l.codec));
        EditorSet(l.Node(kVendor + L"/" + k.node), k.shrink);
        // The shrink restores the loaded extension byte for byte, trailing video block included,
        // with no error raised by either step.
        EXPECT_EQ(l.Bytes(), loaded);
        EXPECT_TRUE(l.TakeErrors().empty());
    }
}

// Blocks whose byte 8 claims latency bytes they lack show what they have,
// and refuse every resize of the part without changing a byte.
TEST(HdmiVsdb, MalformedBlocksAreRefusedUnchanged)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        std::vector<std::wstring> latencies;
    };
    const Case cases[] = {
        {"four claimed, none there", Hdmi({0x10, 0x00, 0xB8, 0x2D, 0xC0}), {}},
        {"four claimed, two there", Hdmi({0x10, 0x00, 0xB8, 0x2D, 0xC0, 0x05, 0x06}),
         {L"Video Latency=8", L"Audio Latency=10"}},
        {"two claimed, one there", Hdmi({0x10, 0x00, 0xB8, 0x2D, 0x80, 0x05}), {L"Any Video Latency=8"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const auto loaded = Block({k.block, {0x41, 0x10}});
        Loaded l(loaded);
        EXPECT_EQ(Shown(l.Node(kLatency)), k.latencies);
        const wchar_t *const choices[] = {L"No latency fields", L"2 Latency fields present",
                                          L"4 Latency fields present"};
        // All three choices run on the same Loaded, and the bytes must still be the loaded ones
        // after each.
        for (int choice : {0, 1, 2}) {
            // Read afresh each round; since nothing changes, it stays the count byte 8 claims.
            const std::wstring before = l.Node(kLatency)->FormatChoice();
            EditorSet(l.Node(kLatency), Choice(choice));
            EXPECT_EQ(l.Bytes(), loaded) << choice;
            const auto errors = l.TakeErrors();
            // Only a choice of the count already claimed is no resize.
            if (before != choices[choice]) {
                EXPECT_EQ(errors, Wide({kInvalid})) << choice;
            }
        }
    }
}

} // namespace
