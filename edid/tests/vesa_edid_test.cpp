// The base block codec on synthetic blocks: recognition, versions, the
// field tree and each field's encoding and refusals.
#include <gtest/gtest.h>

#include "base_block_support.h"
#include "edid_bytes.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"
#include "edid/vesa_edid.h"

using namespace base_block_test;

namespace {

// Stores edid_bytes::Checksum of the first 127 bytes into byte 127, so a block whose bytes were
// edited by hand still loads with a good checksum.
std::vector<uint8_t> WithChecksum(std::vector<uint8_t> b)
{
    b[127] = edid_bytes::Checksum(b.data());
    return b;
}

// Copies the sample block with only the version bytes (18 major, 19 minor) replaced. The sample
// itself decodes as V1.3, so Version(1, 3) gives back its own bytes.
std::vector<uint8_t> Version(uint8_t major, uint8_t minor)
{
    auto b = SampleBlock();
    b[18] = major;
    b[19] = minor;
    return WithChecksum(b);
}

// Fixture around one Collection; the helpers all address block 0, whose fields hang below its
// "Version" node.
class BaseBlockTest : public ::testing::Test {
protected:
    // ASSERT_EQ here only leaves this helper, not the calling test. Clearing the messages
    // afterwards means later Reported() checks see only what the step under test produced.
    void Load(const std::vector<uint8_t> &block)
    {
        ASSERT_EQ(c.Add(block), 0);
        c.messages.clear();
    }
    // Paths are relative to "Version/" of block 0. Shown dereferences the result, so it is for
    // nodes that exist; absence is checked by comparing N directly with nullptr.
    ECEntry *N(const std::wstring &relative) { return c.Node(0, L"Version/" + relative); }
    std::wstring Shown(const std::wstring &relative) { return N(relative)->GetValue().Text; }
    // Sets a node and expects exactly one message of the level and text.
    void ExpectRefused(const std::wstring &relative, const ECVariant &value, const std::wstring &text)
    {
        // The snapshot proves a refused value leaves every byte as it was. Clearing messages first
        // makes "exactly one" count only this edit's message.
        const auto before = c.Bytes();
        c.messages.clear();
        EditorSet(N(relative), value);
        // The relative path is converted with wideToCp1252 so gtest can print which node failed.
        EXPECT_EQ(c.Bytes(), before) << kv::wideToCp1252(relative);
        ASSERT_EQ(c.Reported().size(), 1u) << kv::wideToCp1252(relative);
        EXPECT_EQ(c.Reported()[0].level, EC_MSG_ERROR);
        EXPECT_EQ(c.Reported()[0].text, text);
    }
    // Reads byte i of block 0's live bytes, so it sees every write a node makes.
    uint8_t B(int i) { return c.Live()[i]; }
    // True when byte 127 matches the checksum recomputed from the live bytes, i.e. every edit also
    // updated the checksum.
    bool ChecksumGood() { return edid_bytes::Checksum(c.Live()) == B(127); }

    Collection c;
};

// Recognition needs an exact length of 128: a byte fewer or more is rejected even with an intact
// header.
TEST(BaseBlockRecognition, NeedsTheHeaderAnd128Bytes)
{
    auto b = SampleBlock();
    EXPECT_TRUE(VESA_EDID::Recognize(b.data(), 128));
    EXPECT_FALSE(VESA_EDID::Recognize(b.data(), 127));
    // The extra byte makes the 129-byte call read only memory the vector owns.
    b.push_back(0);
    EXPECT_FALSE(VESA_EDID::Recognize(b.data(), 129));
    // Changing one header byte is enough to fail recognition at the right length.
    b[7] = 1;
    EXPECT_FALSE(VESA_EDID::Recognize(b.data(), 128));
    // The library's own recognition picks it up.
    EXPECT_NE(ECCodecRegistry::Standard().Recognize(SampleBlock().data(), 128), nullptr);
}

// Checks the names, values and order of the decoded tree for the sample block, and that decoding
// it reports nothing.
TEST_F(BaseBlockTest, BuildsTheBlockTree)
{
    Load(SampleBlock());
    // ":/0" addresses block 0's root, whose name carries the codec's block name and whose value
    // carries the header verdict.
    ECEntry *block = c.Node(L":/0");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetName(), L"Block 0 [VESA EDID]");
    EXPECT_EQ(block->GetValue().Text, L"Valid Header=True\n");
    EXPECT_EQ(c.Get().GetParser(0)->GetBlockName(), "Block 0 [VESA EDID]");
    // The checksum node embeds the stored byte as two upper-case hex digits followed by 'h'.
    EXPECT_EQ(c.Node(0, L"Checksum")->GetValue().Text, kv::formatC(L"Good (%.2Xh)", SampleBlock()[127]));
    EXPECT_EQ(c.Node(0, L"Version")->GetValue().Text, L"V1.3");

    // Collects the names of the eight direct children of Version in order; the order is part of
    // what is checked.
    std::vector<std::wstring> top;
    ECEntry *version = c.Node(0, L"Version");
    for (int i = 0; i < version->ChildCount(); ++i)
        top.push_back(version->GetChild(i)->GetName());
    EXPECT_EQ(top, (std::vector<std::wstring>{L"Extension flag", L"Vendor & Product ID",
                                              L"Basic Display Parameters and Features",
                                              L"Display x,y Chromacity coordinates", L"Established timings I and II",
                                              L"Manufacturer's Timings", L"Standard Timings", L"18-Byte data blocks"}));
    EXPECT_EQ(Shown(L"Vendor & Product ID/ID Manufacturer Name"), L"KVN");
    // Product code and serial are shown in hex without leading zeros, so 0x01020304 reads
    // "0x1020304".
    EXPECT_EQ(N(L"Vendor & Product ID/ID Product Code")->FormatInt(), L"0x1234");
    EXPECT_EQ(N(L"Vendor & Product ID/ID Serial Number")->FormatInt(), L"0x1020304");
    EXPECT_EQ(N(L"Vendor & Product ID/Week of manufacture")->FormatInt(), L"Week 10");
    EXPECT_EQ(N(L"Vendor & Product ID/Year of manufacture")->FormatInt(), L"Year 2015");
    EXPECT_EQ(N(L"Basic Display Parameters and Features/Feature Support/Display Transfer characteristics (Gamma)")
                  ->FormatReal(),
              L"2.2");
    EXPECT_EQ(Shown(L"Basic Display Parameters and Features/Display Color Type"), L"RGB Color display");
    EXPECT_EQ(N(L"Display x,y Chromacity coordinates/Red X")->FormatReal(), L"0.640");
    EXPECT_EQ(N(L"Established timings I and II/640 x 480 @ 60Hz")->GetValue().Int, 1);
    EXPECT_EQ(N(L"Established timings I and II/1024 x 768 @ 60Hz")->GetValue().Int, 1);
    EXPECT_EQ(N(L"Established timings I and II/800 x 600 @ 56Hz")->GetValue().Int, 0);
    EXPECT_EQ(N(L"Standard Timings/Timing 0/X-Resolution")->GetValue().Int, 1920);
    EXPECT_EQ(N(L"Standard Timings/Timing 0/Y-Resolution")->GetValue().Int, 1080);
    EXPECT_EQ(Shown(L"Standard Timings/Timing 0/Aspect ratio"), L"16:9");
    EXPECT_EQ(N(L"Standard Timings/Timing 0/Refresh rate")->GetValue().Int, 60);
    // An unused standard timing reads "Undefined" and gets no X/Y/aspect/rate children.
    EXPECT_EQ(Shown(L"Standard Timings/Timing 1"), L"Undefined");
    EXPECT_FALSE(N(L"Standard Timings/Timing 1")->HasChildren());
    EXPECT_EQ(Shown(L"18-Byte data blocks/Descriptor 1"), L"Detailed Timing Descriptor");
    EXPECT_EQ(Shown(L"18-Byte data blocks/Descriptor 2/Display product name"), L"KVN 24");
    EXPECT_EQ(Shown(L"18-Byte data blocks/Descriptor 3/Display product serial number"), L"ABC123");
    EXPECT_EQ(Shown(L"18-Byte data blocks/Descriptor 4"), L"Display range limits");
    EXPECT_TRUE(c.Reported().empty());
}

// A second base block is still accepted and decoded at index 1, but with a warning that it is not
// at index 0.
TEST_F(BaseBlockTest, BlockAtAnotherIndexWarns)
{
    ASSERT_EQ(c.Add(SampleBlock()), 0);
    c.messages.clear();
    ASSERT_EQ(c.Add(SampleBlock()), 1);
    ASSERT_FALSE(c.Reported().empty());
    EXPECT_EQ(c.Reported()[0].level, EC_MSG_WARNING);
    EXPECT_EQ(c.Reported()[0].text, L"VESA E-EDID block 0 is not at index 0");
    EXPECT_NE(c.Node(1, L"Version/Vendor & Product ID"), nullptr);
}

// Each case loads one version and checks the message and the layout chosen. Minor versions out of
// range fall back to 1.3 or 1.4 with a warning; an unknown major version is an error and leaves no
// tree below Version.
TEST_F(BaseBlockTest, VersionChoosesTheLayout)
{
    struct Case {
        uint8_t major, minor;
        const wchar_t *message; // empty: none
        int level;
        const wchar_t *screenNode; // null: no tree below Version
    };
    const Case cases[] = {
        {1, 3, L"", 0, L"Screen size"},
        {1, 4, L"", 0, L"Screen size or Aspect ratio"},
        {1, 2,
         L"Warning\r\nThe minor version (1.2) is not supported, and a later version (1.3) will be used to decode",
         EC_MSG_WARNING, L"Screen size"},
        {1, 7,
         L"Warning\r\nThe minor version (1.7) is not supported, and an older version (1.4) will be used to decode",
         EC_MSG_WARNING, L"Screen size or Aspect ratio"},
        {2, 0, L"Error: Unsupported version\r\nThe major version (2.0) of this EDID block is not supported",
         EC_MSG_ERROR, nullptr},
    };
    for (const Case &k : cases) {
        // A fresh Collection per case keeps every block at index 0, so no placement warning mixes
        // into the expected messages.
        Collection fresh;
        ASSERT_EQ(fresh.Add(Version(k.major, k.minor)), 0);
        std::vector<Message> found;
        found = fresh.Reported();
        // An empty message string means no message is expected; only its first character is
        // tested.
        if (*k.message) {
            // The minor version is streamed as int because a uint8_t would print as a character.
            ASSERT_EQ(found.size(), 1u) << int(k.minor);
            EXPECT_EQ(found[0].level, k.level);
            EXPECT_EQ(found[0].text, k.message);
        } else {
            EXPECT_TRUE(found.empty());
        }
        ECEntry *version = fresh.Node(0, L"Version");
        if (!k.screenNode) {
            EXPECT_FALSE(version->HasChildren());
            // With an unsupported major version the block root still has exactly its Checksum and
            // Version children.
            EXPECT_EQ(fresh.Node(L":/0")->ChildCount(), 2); // Checksum and Version
            continue;
        }
        EXPECT_NE(fresh.Node(0, L"Version/Basic Display Parameters and Features/" + std::wstring(k.screenNode)),
                  nullptr)
            << int(k.minor);
    }
}

// Choosing minor 4 on the Version node writes both version bytes, fixes the checksum and rebuilds
// the tree with the 1.4 fields, dropping the 1.3-only "Default GTF".
TEST_F(BaseBlockTest, ChoosingVersion14RebuildsTheTree)
{
    Load(SampleBlock());
    EditorSet(c.Node(0, L"Version"), ECVariant::FromInt(4));
    EXPECT_EQ(B(18), 1);
    EXPECT_EQ(B(19), 4);
    EXPECT_TRUE(ChecksumGood());
    EXPECT_NE(N(L"Vendor & Product ID/Manufacture or Model year"), nullptr);
    EXPECT_NE(N(L"Basic Display Parameters and Features/Screen size or Aspect ratio"), nullptr);
    EXPECT_NE(N(L"Basic Display Parameters and Features/Feature Support/Display is continuous frequency"), nullptr);
    EXPECT_EQ(Shown(L"Basic Display Parameters and Features/Supported Color encoding formats"),
              L"RGB 4:4:4 + yCrCb 4:4:4");
    EXPECT_EQ(N(L"Basic Display Parameters and Features/Feature Support/Default GTF"), nullptr);

    c.messages.clear();
    // -1 is refused with one message and byte 19 stays at 4.
    EditorSet(c.Node(0, L"Version"), ECVariant::FromInt(-1));
    ASSERT_EQ(c.Reported().size(), 1u);
    EXPECT_EQ(c.Reported()[0].text, L"Cannot set, version is invalid");
    EXPECT_EQ(B(19), 4);
}

// Each edit path (integer field, descriptor kind change, descriptor text) must leave a valid
// checksum.
TEST_F(BaseBlockTest, ChecksumFollowsEveryEdit)
{
    Load(SampleBlock());
    // The product code is stored little-endian: 0xBEEF puts 0xEF in byte 10 and 0xBE in byte 11.
    N(L"Vendor & Product ID/ID Product Code")->SetValue(ECVariant::FromInt(0xBEEF));
    EXPECT_EQ(B(10), 0xEF);
    EXPECT_EQ(B(11), 0xBE);
    EXPECT_TRUE(ChecksumGood());
    EditorSet(N(L"18-Byte data blocks/Descriptor 1"), ECVariant::FromInt(DisplayDescriptor::KindDummy));
    EXPECT_TRUE(ChecksumGood());
    N(L"18-Byte data blocks/Descriptor 2/Display product name")->SetValue(ECVariant::FromText(L"NEW"));
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(BaseBlockTest, ExtensionFlagFollowsTheBlockCount)
{
    // The stored flag of 5 is overwritten on load with the real extension count, here 0.
    auto b = SampleBlock();
    b[126] = 5;
    ASSERT_EQ(c.Add(WithChecksum(b)), 0);
    EXPECT_EQ(B(126), 0);
    // Two blocks of zeros tagged 0x02 in byte 0 raise the base block's flag to 2. Their Add
    // results are not checked, only the effect on byte 126.
    std::vector<uint8_t> ext(128, 0);
    ext[0] = 0x02;
    c.Add(ext);
    c.Add(ext);
    EXPECT_EQ(B(126), 2);
    EXPECT_TRUE(ChecksumGood());
    EXPECT_EQ(N(L"Extension flag")->GetValue().Int, 2);
}

// Three letters pack into bytes 8 and 9 as 5-bit codes: "ABC" gives 1, 2, 3 -> 0 00001 00010 00011
// = 0x0443. "@_[" round-trips, so the allowed set goes beyond A-Z.
TEST_F(BaseBlockTest, ManufacturerName)
{
    Load(SampleBlock());
    const std::wstring node = L"Vendor & Product ID/ID Manufacturer Name";
    N(node)->SetValue(ECVariant::FromText(L"ABC"));
    EXPECT_EQ(B(8), 0x04);
    EXPECT_EQ(B(9), 0x43);
    N(node)->SetValue(ECVariant::FromText(L"@_["));
    EXPECT_EQ(Shown(node), L"@_[");
    // Wrong length, lower case and digits each get the same refusal.
    const std::wstring refusal =
        L"Manufacturer name - Max 3 chars, allowed chars A-Z, '@', '[', ']', '\\', '^', '_'.";
    for (const wchar_t *bad : {L"AB", L"ABCD", L"abc", L"A1C"})
        ExpectRefused(node, ECVariant::FromText(bad), refusal);
    // Bit 7 of byte 8 is outside the three codes; when it is set the name is still shown, with a
    // reserved-bit suffix.
    c.Live()[8] |= 0x80;
    EXPECT_EQ(Shown(node), L"@_[ [RESERVED BIT SET]");
}

TEST_F(BaseBlockTest, ProductCodeSerialAndDate)
{
    Load(SampleBlock());
    // The product code is limited to 16 bits: 0x10000 is refused.
    ExpectRefused(L"Vendor & Product ID/ID Product Code", ECVariant::FromInt(0x10000),
                  L"ID Product Code - Value out of range. Possible range is 0x0 - 0xffff");
    // -1 is stored as 32 bits and read back unsigned, as 4294967295.
    N(L"Vendor & Product ID/ID Serial Number")->SetValue(ECVariant::FromInt(-1));
    EXPECT_EQ(N(L"Vendor & Product ID/ID Serial Number")->GetValue().Text, L"4294967295");

    // Week 0 means unspecified. 1 to 54 read plainly, and values above 54 are refused when set. A
    // raw 60 written directly to byte 16 is still shown, tagged as invalid.
    ECEntry *week = N(L"Vendor & Product ID/Week of manufacture");
    week->SetValue(ECVariant::FromInt(0));
    EXPECT_EQ(week->FormatInt(), L"Week 0 [Week of manufacture unspecified]");
    week->SetValue(ECVariant::FromInt(12));
    EXPECT_EQ(week->FormatInt(), L"Week 12");
    ExpectRefused(L"Vendor & Product ID/Week of manufacture", ECVariant::FromInt(55),
                  L"Week - Value out of range. Possible range is 0 - 54");
    c.Live()[16] = 60;
    EXPECT_EQ(week->FormatInt(), L"Week 60 [Invalid value]");
}

// In 1.4, byte 16 selects between manufacture week/year and model year.
TEST_F(BaseBlockTest, ModelYearOfVersion14)
{
    Load(Version(1, 4));
    const std::wstring kind = L"Vendor & Product ID/Manufacture or Model year";
    EXPECT_EQ(Shown(kind), L"Manufacture Year and Week");
    ECEntry *year = N(kind + L"/Year of manufacture");
    EXPECT_EQ(year->FormatInt(), L"Year 2015");

    // Choice 1 writes 0xFF into byte 16 and leaves a single "Model Year" child.
    EditorSet(N(kind), ECVariant::FromInt(1));
    EXPECT_EQ(B(16), 0xFF);
    ASSERT_EQ(N(kind)->ChildCount(), 1);
    EXPECT_EQ(N(kind)->GetChild(0)->GetName(), L"Model Year");
    // Byte 17 holds year minus 1990. Code 15 (2005) is below the 1.4 minimum of 2006, so it is
    // shown as Year 0 and tagged invalid. 2020 is stored as 30.
    c.Live()[17] = 15;
    EXPECT_EQ(N(kind + L"/Model Year")->FormatInt(), L"Year 0 [Invalid value]");
    N(kind + L"/Model Year")->SetValue(ECVariant::FromInt(2020));
    EXPECT_EQ(B(17), 30);
    EXPECT_EQ(N(kind + L"/Model Year")->FormatInt(), L"Year 2020");

    // Choice 0 writes week 0 back into byte 16, and the week node returns.
    EditorSet(N(kind), ECVariant::FromInt(0));
    EXPECT_EQ(B(16), 0);
    EXPECT_NE(N(kind + L"/Week of manufacture"), nullptr);
}

// Both ends of each year range are taken and read back; one past either end
// is refused and changes nothing.
struct YearRange {
    const char *name;
    uint8_t minor;
    bool modelYear;
    const wchar_t *path;
    int first;
    uint8_t firstCode;
    const wchar_t *refusal;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const YearRange &r, std::ostream *os)
{
    *os << r.name;
}

class YearRangeTest : public BaseBlockTest, public testing::WithParamInterface<YearRange> {};

TEST_P(YearRangeTest, EndsAreTakenAndOnePastIsRefused)
{
    const YearRange &r = GetParam();
    Load(Version(1, r.minor));
    if (r.modelYear)
        EditorSet(N(L"Vendor & Product ID/Manufacture or Model year"), ECVariant::FromInt(1));
    // Byte 17 is year minus 1990: 1990 -> 0, 2006 -> 16, and the shared top end 2245 -> 255.
    const std::pair<int, uint8_t> ends[] = {{r.first, r.firstCode}, {2245, 255}};
    for (const auto &[year, code] : ends) {
        N(r.path)->SetValue(ECVariant::FromInt(year));
        EXPECT_EQ(B(17), code) << year;
        EXPECT_EQ(N(r.path)->FormatInt(), L"Year " + std::to_wstring(year));
    }
    // One below the lowest year and 2246 are both refused with the range message.
    ExpectRefused(r.path, ECVariant::FromInt(r.first - 1), r.refusal);
    ExpectRefused(r.path, ECVariant::FromInt(2246), r.refusal);
}

// Covers the 1.3 year, the 1.4 manufacture year and the 1.4 model year. The name generator turns
// each parameter's name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    BaseBlock, YearRangeTest,
    testing::Values(YearRange{"Version13", 3, false, L"Vendor & Product ID/Year of manufacture", 1990, 0,
                              L"Year - Value out of range. Possible range is 1990 - 2245"},
                    YearRange{"Version14Manufacture", 4, false,
                              L"Vendor & Product ID/Manufacture or Model year/Year of manufacture", 2006, 16,
                              L"Year - Value out of range. Possible range is 2006 - 2245"},
                    YearRange{"Version14Model", 4, true, L"Vendor & Product ID/Manufacture or Model year/Model Year",
                              2006, 16, L"Year - Value out of range. Possible range is 2006 - 2245"}),
    [](const testing::TestParamInfo<YearRange> &info) { return std::string(info.param.name); });

TEST_F(BaseBlockTest, GammaCodes)
{
    Load(SampleBlock());
    const std::wstring gamma =
        L"Basic Display Parameters and Features/Feature Support/Display Transfer characteristics (Gamma)";
    const std::pair<double, int> stored[] = {{2.2, 0x78}, {2.3, 130}, {1.0, 0}, {3.54, 254}, {2.5, 150}};
    for (const auto &[value, code] : stored) {
        N(gamma)->SetValue(ECVariant::FromReal(value));
        EXPECT_EQ(B(23), code) << value;
    }
    ExpectRefused(gamma, ECVariant::FromReal(3.55), L"Out of range - Possible range 1.00 - 3.54");
    ExpectRefused(gamma, ECVariant::FromReal(0.98), L"Out of range - Possible range 1.00 - 3.54");
    // 0xFF in byte 23 is not a gamma. The "[Undefined]" prefix appears only once GetValue reads
    // the byte, not when the byte is written, and the next valid SetValue clears it again.
    c.Live()[23] = 0xFF;
    EXPECT_EQ(N(gamma)->Info->Prefix, L"");
    N(gamma)->GetValue();
    EXPECT_EQ(N(gamma)->Info->Prefix, L"[Undefined]");
    N(gamma)->SetValue(ECVariant::FromReal(2.2));
    EXPECT_EQ(N(gamma)->Info->Prefix, L"");
}

// Each coordinate is a 10-bit fraction of 1024. 0.640 -> 655 = 0x28F, so the high 8 bits 0xA3 go
// to byte 27 and the low 2 bits 3 go to bits 7-6 of byte 25. 655/1024 reads back as "0.640".
TEST_F(BaseBlockTest, ChromaticityCodes)
{
    Load(SampleBlock());
    const std::wstring red = L"Display x,y Chromacity coordinates/Red X";
    c.Live()[25] = 0x00;
    N(red)->SetValue(ECVariant::FromReal(0.640));
    EXPECT_EQ(B(27), 0xA3);
    EXPECT_EQ(B(25), 0xC0);
    EXPECT_EQ(N(red)->FormatReal(), L"0.640");

    // Every value's low bits sit in their own pair of bits, and the other
    // pairs keep theirs whether they are set or clear.
    const wchar_t *names[8] = {L"Red X", L"Red Y", L"Green X", L"Green Y", L"Blue X", L"Blue Y", L"White X",
                               L"White Y"};
    // Coordinate i keeps its high byte at 27+i. Its low pair sits in byte 25 for i < 4 and in byte
    // 26 otherwise, at shift 6 - 2*(i%4): masks 0xC0, 0x30, 0x0C, 0x03.
    for (int i = 0; i < 8; ++i) {
        ECEntry *node = N(std::wstring(L"Display x,y Chromacity coordinates/") + names[i]);
        const int low = 3 << (6 - 2 * (i % 4));
        c.Live()[25] = 0x00;
        c.Live()[26] = 0x00;
        // 3/1024 is code 3, so only the low pair is set and the high byte stays 0.
        node->SetValue(ECVariant::FromReal(3 / 1024.0));
        EXPECT_EQ(B(25), i < 4 ? low : 0) << i;
        EXPECT_EQ(B(26), i < 4 ? 0 : low) << i;
        EXPECT_EQ(B(27 + i), 0) << i;
        // With both low bytes all ones, writing 0 must clear only this coordinate's pair.
        c.Live()[25] = 0xFF;
        c.Live()[26] = 0xFF;
        node->SetValue(ECVariant::FromReal(0.0));
        EXPECT_EQ(B(25), i < 4 ? 0xFF & ~low : 0xFF) << i;
        EXPECT_EQ(B(26), i < 4 ? 0xFF : 0xFF & ~low) << i;
    }

    // 1.000 does not fit 10 bits: the largest code is kept, nothing wraps.
    N(red)->SetValue(ECVariant::FromReal(1.0));
    // 1.0 would be code 1024; it is clamped to 1023, so the high byte is 0xFF, the low pair is 3,
    // and it reads back as 0.999.
    EXPECT_EQ(B(27), 0xFF);
    EXPECT_EQ(B(25) >> 6, 3);
    EXPECT_EQ(N(red)->FormatReal(), L"0.999");
    ExpectRefused(red, ECVariant::FromReal(1.001), L"Out of range - Possible range 0.000 - 1.000");
    ExpectRefused(red, ECVariant::FromReal(-0.001), L"Out of range - Possible range 0.000 - 1.000");
}

// Byte 24 starts at 0xE7. Colour type 2 sets bits 4-3 to 10 (0xF7), and clearing suspend mode
// drops bit 6 (0xB7). All other bits survive both writes.
TEST_F(BaseBlockTest, FeatureBitsKeepTheirNeighbours)
{
    Load(SampleBlock());
    c.Live()[24] = 0xE7;
    EditorSet(N(L"Basic Display Parameters and Features/Display Color Type"), ECVariant::FromInt(2));
    EXPECT_EQ(B(24), 0xF7);
    EXPECT_EQ(Shown(L"Basic Display Parameters and Features/Display Color Type"), L"Non-RGB color display");
    N(L"Basic Display Parameters and Features/Feature Support/Suspend mode")->SetValue(ECVariant::FromInt(0));
    EXPECT_EQ(B(24), 0xB7);
}

// Bit 7 of byte 20 selects digital input. In the sample's 1.3 digital layout, a stray low bit
// (0x82) reads "Bad" and resetting the reserved bits leaves 0x80.
TEST_F(BaseBlockTest, VideoInputSwitchesAndRebuilds)
{
    Load(SampleBlock()); // 1.3, digital
    const std::wstring input = L"Basic Display Parameters and Features/Video Signal Interface";
    EXPECT_NE(N(input + L"/VESA DFP 1.x"), nullptr);
    c.Live()[20] = 0x82;
    EXPECT_EQ(Shown(input + L"/Reserved bits"), L"Bad");
    EditorSet(N(input + L"/Reserved bits"), ECVariant::FromInt(0));
    EXPECT_EQ(B(20), 0x80);

    // Choice 0 switches to analog and clears byte 20. From 0x0F, level standard 3 sets bits 6-5
    // and video setup sets bit 4, giving 0x7F; clearing serration drops bit 0, giving 0x7E.
    EditorSet(N(input), ECVariant::FromInt(0));
    EXPECT_EQ(B(20), 0x00);
    EXPECT_EQ(Shown(input + L"/Signal Level Standard"), L"0.700 : 0.300 : 1.000 V p-p");
    c.Live()[20] = 0x0F;
    EditorSet(N(input + L"/Signal Level Standard"), ECVariant::FromInt(3));
    EditorSet(N(input + L"/Video Setup"), ECVariant::FromInt(1));
    EXPECT_EQ(B(20), 0x7F);
    N(input + L"/Serration on the Vertical Sync")->SetValue(ECVariant::FromInt(0));
    EXPECT_EQ(B(20), 0x7E);

    // Before 1.4 bits 6-1 of a digital input are reserved.
    EditorSet(N(input), ECVariant::FromInt(1));
    // Switching back to digital from 0x7E writes 0x80. The invalid choice -1 leaves the byte
    // alone.
    EXPECT_EQ(B(20), 0x80);
    EditorSet(N(input), ECVariant::FromInt(-1));
    EXPECT_EQ(B(20), 0x80);
}

// In 1.4 a freshly chosen digital input is 0xA0: colour depth code 2 in bits 6-4 (8 bits) and
// interface 0 in bits 3-0. Depth 3 and interface 5 make 0xB5.
TEST_F(BaseBlockTest, DigitalInputOfVersion14)
{
    Load(Version(1, 4));
    const std::wstring input = L"Basic Display Parameters and Features/Video Signal Interface";
    EditorSet(N(input), ECVariant::FromInt(0));
    EditorSet(N(input), ECVariant::FromInt(1));
    EXPECT_EQ(B(20), 0xA0);
    EXPECT_EQ(Shown(input + L"/Color Bit Depth"), L"8 Bits per Primary color");
    EXPECT_EQ(Shown(input + L"/Digital video interface"), L"Undefined");
    EditorSet(N(input + L"/Digital video interface"), ECVariant::FromInt(5));
    EditorSet(N(input + L"/Color Bit Depth"), ECVariant::FromInt(3));
    EXPECT_EQ(B(20), 0xB5);
    // Both choices refuse -1 with a prompt instead of writing.
    ExpectRefused(input + L"/Color Bit Depth", ECVariant::FromInt(-1), L"Please, select an option");
    ExpectRefused(input + L"/Digital video interface", ECVariant::FromInt(-1), L"Please, select an option");
    // 0xF9 puts reserved codes in both fields; they are shown, tagged invalid, rather than
    // refused.
    c.Live()[20] = 0xF9;
    EXPECT_EQ(Shown(input + L"/Color Bit Depth"), L"Reserved [Invalid value]");
    EXPECT_EQ(Shown(input + L"/Digital video interface"), L"Reserved [Invalid value]");

    // The colour node follows the input type.
    ECEntry *colour = N(L"Basic Display Parameters and Features/Supported Color encoding formats");
    ASSERT_NE(colour, nullptr);
    c.Live()[24] = 0x18;
    EXPECT_EQ(colour->GetValue().Text, L"RGB 4:4:4 + yCrCb 4:4:4 + yCrCb 4:2:2");
    c.Live()[20] = 0x00;
    EXPECT_EQ(colour->GetValue().Text, L"Color type unspecified");
    EXPECT_EQ(colour->GetName(), L"Display Color Type");
}

// In 1.4, bytes 21 and 22 hold sizes in cm, or an aspect ratio when one of them is 0. A zero
// vertical size is refused.
TEST_F(BaseBlockTest, ScreenSizeAndAspectRatio)
{
    Load(Version(1, 4));
    const std::wstring screen = L"Basic Display Parameters and Features/Screen size or Aspect ratio";
    EXPECT_EQ(N(screen + L"/Horizontal screen size")->FormatInt(), L"52 cm");
    ExpectRefused(screen + L"/Vertical screen size", ECVariant::FromInt(0),
                  L"Out of range - Possible range is 1 - 255 cm");

    // Choice 2 writes the default 16:9 as landscape. A landscape ratio r is stored in byte 21 as
    // round(r*100) - 99 (16/9 -> 79, 4/3 -> 34), with byte 22 set to 0.
    EditorSet(N(screen), ECVariant::FromInt(2));
    EXPECT_EQ(B(21), 79);
    EXPECT_EQ(B(22), 0);
    ECEntry *aspect = N(screen + L"/Aspect Ratio");
    ASSERT_NE(aspect, nullptr);
    EXPECT_EQ(aspect->FormatChoice(), L"Landscape 16:9");

    // Portrait is stored in byte 22 as round(100/r) - 99 with byte 21 set to 0: 9:16 -> 79, 1:2 ->
    // 101. Ratios are shown with two decimals on the side other than 1.
    const std::tuple<const wchar_t *, int, int, const wchar_t *> texts[] = {
        {L"16:9", 79, 0, L"Landscape 16:9"}, {L"9:16", 0, 79, L"Portrait 9:16"},
        {L"4:3", 34, 0, L"Landscape 4:3"},   {L"1:1", 1, 0, L"Landscape 1.00:1"},
        {L"3.54:1", 255, 0, L"Landscape 3.54:1"}, {L"1:2", 0, 101, L"Portrait 1:2.00"}};
    for (const auto &[text, h, v, shown] : texts) {
        aspect->SetValue(ECVariant::FromText(text));
        EXPECT_EQ(B(21), h) << text;
        EXPECT_EQ(B(22), v) << text;
        EXPECT_EQ(aspect->FormatChoice(), shown);
    }
    // A zero side, a missing colon or non-numbers are rejected as malformed. Ratios beyond 3.54 on
    // either side get the range message.
    for (const wchar_t *bad : {L"4:0", L"16", L"0:9", L"abc"})
        ExpectRefused(screen + L"/Aspect Ratio", ECVariant::FromText(bad),
                      L"Invalid Aspect ratio - Enter aspect as <value>:<value>");
    ExpectRefused(screen + L"/Aspect Ratio", ECVariant::FromText(L"4:1"),
                  L"Out of range - Aspect must be in range of 1:1 to 3.54:1");
    ExpectRefused(screen + L"/Aspect Ratio", ECVariant::FromText(L"1:4"),
                  L"Out of range - Aspect must be in range of 1:1 to 1:3.54");

    // Choice 1 writes a default size of 46 x 37 cm. Choice 0 zeroes byte 21 and leaves no child
    // nodes.
    EditorSet(N(screen), ECVariant::FromInt(1));
    EXPECT_EQ(B(21), 46);
    EXPECT_EQ(B(22), 37);
    EditorSet(N(screen), ECVariant::FromInt(0));
    EXPECT_EQ(B(21), 0);
    EXPECT_FALSE(N(screen)->HasChildren());
}

// In 1.3, a block with one zero size reads "Undefined" but still gets an aspect child. Choice 2
// does not exist there, so setting it changes neither byte.
TEST_F(BaseBlockTest, OneSidedSizeOfVersion13ReadsUndefined)
{
    auto b = SampleBlock();
    b[21] = 0;
    b[22] = 0x4F;
    Load(WithChecksum(b));
    const std::wstring screen = L"Basic Display Parameters and Features/Screen size";
    EXPECT_EQ(Shown(screen), L"Undefined");
    EXPECT_NE(N(screen + L"/Aspect Ratio"), nullptr);
    // Version 1.3 has no aspect-ratio choice.
    EditorSet(N(screen), ECVariant::FromInt(2));
    EXPECT_EQ(B(21), 0);
    EXPECT_EQ(B(22), 0x4F);
}

// Choosing defined on timing 1 writes 0xA9 0x40: X = (0xA9 + 31) * 8 = 1600, and bits 7-6 = 01
// give 4:3 (Y 1200). The low six bits 0 give 60 Hz.
TEST_F(BaseBlockTest, StandardTimings)
{
    Load(SampleBlock());
    const std::wstring t1 = L"Standard Timings/Timing 1";
    EditorSet(N(t1), ECVariant::FromInt(0));
    EXPECT_EQ(B(40), 0xA9);
    EXPECT_EQ(B(41), 0x40);
    EXPECT_EQ(N(t1 + L"/X-Resolution")->GetValue().Int, 1600);
    EXPECT_EQ(N(t1 + L"/Y-Resolution")->GetValue().Int, 1200);
    EXPECT_EQ(Shown(t1 + L"/Aspect ratio"), L"4:3");
    EXPECT_EQ(N(t1 + L"/Refresh rate")->GetValue().Int, 60);

    // 1920 is stored as 1920/8 - 31 = 209 = 0xD1. 1921 is not a multiple of 8, so it only warns
    // and byte 40 keeps 0xD1.
    N(t1 + L"/X-Resolution")->SetValue(ECVariant::FromInt(1920));
    EXPECT_EQ(B(40), 0xD1);
    c.messages.clear();
    N(t1 + L"/X-Resolution")->SetValue(ECVariant::FromInt(1921));
    EXPECT_EQ(B(40), 0xD1);
    ASSERT_EQ(c.Reported().size(), 1u);
    EXPECT_EQ(c.Reported()[0].level, EC_MSG_WARNING);
    EXPECT_EQ(c.Reported()[0].text, L"Precision - X-Resolution may only be set with precision of 8 pixels");
    // The X range is (1+31)*8 = 256 to (255+31)*8 = 2288.
    ExpectRefused(t1 + L"/X-Resolution", ECVariant::FromInt(2296), L"Out of range - Possible range 256 - 2288");

    // Aspect codes 0, 2 and 3 give 16:10, 5:4 and 16:9 of X = 1920. Changing the aspect must not
    // touch the rate bits.
    const std::pair<int, int> ys[] = {{0, 1200}, {2, 1536}, {3, 1080}};
    for (const auto &[aspect, y] : ys) {
        EditorSet(N(t1 + L"/Aspect ratio"), ECVariant::FromInt(aspect));
        EXPECT_EQ(N(t1 + L"/Y-Resolution")->GetValue().Int, y);
        EXPECT_EQ(B(41) & 0x3F, 0);
    }

    // The rate is stored as Hz - 60 in the low six bits: 75 with aspect 3 gives 0xC0 | 15 = 0xCF.
    N(t1 + L"/Refresh rate")->SetValue(ECVariant::FromInt(75));
    EXPECT_EQ(B(41), 0xCF);
    ExpectRefused(t1 + L"/Refresh rate", ECVariant::FromInt(59), L"Out of range - Possible range 60 - 128Hz");
    // Rates above 123 Hz do not fit the 6-bit field: the largest is kept.
    c.messages.clear();
    // 128 is within the accepted range but above 60 + 63, so the code 63 is written and a warning
    // is reported.
    N(t1 + L"/Refresh rate")->SetValue(ECVariant::FromInt(128));
    EXPECT_EQ(B(41), 0xFF);
    ASSERT_EQ(c.Reported().size(), 1u);
    EXPECT_EQ(c.Reported()[0].level, EC_MSG_WARNING);

    // Byte 40 = 0 decodes to 31*8 = 248, below the valid minimum, so it is tagged reserved.
    c.Live()[40] = 0;
    EXPECT_EQ(N(t1 + L"/X-Resolution")->FormatInt(), L"248 [RESERVED]");
    // Choice 1 marks the timing unused with 01 01 and removes its children. -1 changes nothing.
    EditorSet(N(t1), ECVariant::FromInt(1));
    EXPECT_EQ(B(40), 1);
    EXPECT_EQ(B(41), 1);
    EXPECT_FALSE(N(t1)->HasChildren());
    EditorSet(N(t1), ECVariant::FromInt(-1));
    EXPECT_EQ(B(40), 1);
}

// Established and manufacturer bits live in bytes 35-37: 720x400@70 is bit 7 of byte 35,
// 1280x1024@75 is bit 0 of byte 36, and 1152x870@75 and "RESERVED 0" are bits 7 and 0 of byte 37.
TEST_F(BaseBlockTest, EstablishedAndManufacturerTimings)
{
    Load(SampleBlock());
    c.Live()[35] = c.Live()[36] = c.Live()[37] = 0;
    N(L"Established timings I and II/720 x 400 @ 70Hz")->SetValue(ECVariant::FromInt(1));
    N(L"Established timings I and II/1280 x 1024 @ 75Hz")->SetValue(ECVariant::FromInt(1));
    N(L"Manufacturer's Timings/1152 x 870 @ 75Hz")->SetValue(ECVariant::FromInt(1));
    N(L"Manufacturer's Timings/RESERVED 0")->SetValue(ECVariant::FromInt(1));
    EXPECT_EQ(B(35), 0x80);
    EXPECT_EQ(B(36), 0x01);
    EXPECT_EQ(B(37), 0x81);
}

// Descriptor 4 starts at byte 108 (54 + 3*18). Choosing the CVT 3-byte kind writes tag 0xF8 at its
// offset 3 and keeps the checksum good. Under 1.3 it is tagged as not valid, and the tag goes away
// after choosing a product name.
TEST_F(BaseBlockTest, DescriptorsOfVersion13AreFlagged)
{
    Load(SampleBlock());
    const std::wstring d4 = L"18-Byte data blocks/Descriptor 4";
    EditorSet(N(d4), ECVariant::FromInt(DisplayDescriptor::KindCvt3Byte));
    EXPECT_EQ(N(d4)->FormatChoice(), L"CVT 3byte timing codes [Not valid in this block]");
    EXPECT_EQ(B(108 + 3), 0xF8);
    EXPECT_TRUE(ChecksumGood());
    EditorSet(N(d4), ECVariant::FromInt(DisplayDescriptor::KindProductName));
    EXPECT_EQ(N(d4)->FormatChoice(), L"Display product name");
}

} // namespace
