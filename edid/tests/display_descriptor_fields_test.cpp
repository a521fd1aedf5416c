// Range limits, colour point and standard timing identifications
// descriptors: node trees, reading, and setters that touch only their own
// bits (each set is checked against a snapshot of all 18 bytes).
#include <gtest/gtest.h>

#include <map>

#include "descriptor_fixture.h"
#include "edid/ec_text.h"

namespace {

// 50-75 Hz, 30-80 kHz, 160 MHz, default GTF.
const Bytes kRangeGtf = {0, 0, 0, 0xFD, 0, 50, 75, 30, 80, 16, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
// Secondary GTF: 100 kHz, C 40, M 600, K 128, J 20.
const Bytes kRangeGtf2 = {0, 0, 0, 0xFD, 0, 50, 75, 30, 80, 16, 0x02, 0, 0x32, 0x50, 0x58, 0x02, 0x80, 0x28};
// CVT 1.1, byte 12 with both pixel-count high bits set, 60 Hz preferred.
const Bytes kRangeCvt = {0, 0, 0, 0xFD, 0, 50, 75, 30, 80, 16, 0x04, 0x11, 0x03, 0x00, 0x00, 0x00, 0x00, 60};
// First white point with both low-bit pairs 01; no second point.
const Bytes kColorPoint = {0, 0, 0, 0xFB, 0, 1, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x20, 0x20};
// Timing 9 = D1 C0 (1920 x 1080, 16:9, 60 Hz), the rest unused.
const Bytes kStandardIds = {0, 0, 0, 0xFA, 0, 0xD1, 0xC0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x0A};

// Adds a filter over the fixture's recorded messages.
class DescriptorFieldsTest : public DescriptorTest {
protected:
    // Texts of recorded messages whose level equals exactly the one asked for, in the order they
    // arrived.
    std::vector<std::wstring> Errors(int level)
    {
        std::vector<std::wstring> out;
        for (const Message &m : messages)
            if (m.level == level)
                out.push_back(m.text);
        return out;
    }
};

// Checks the child order for each kind and for each support code's subtree. The first standard
// timing, D1 C0, is used and has four children; "Timing 10" holds the unused code 01 01 and gets
// none.
TEST_F(DescriptorFieldsTest, NodesComeInTheirOrder)
{
    MakeFrom(kRangeGtf);
    EXPECT_EQ(ChildNames(Top()),
              (std::vector<std::wstring>{L"RESERVED Byte 3", L"Vertical range limit offsets",
                                         L"Horizontal range limit offsets", L"Minimum vertical rate",
                                         L"Maximum vertical rate", L"Minimum horizontal rate",
                                         L"Maximum horizontal rate", L"Maximum pixel clock", L"Video Timing support"}));
    EXPECT_EQ(ChildNames(At(L"Video Timing support")), std::vector<std::wstring>{L"RESERVED range"});
    MakeFrom(kRangeGtf2);
    EXPECT_EQ(ChildNames(At(L"Video Timing support")),
              (std::vector<std::wstring>{L"RESERVED Byte 11", L"Start break frequency", L"Curve var. C",
                                         L"Curve var. M", L"Curve var. K", L"Curve var. J"}));
    MakeFrom(kRangeCvt);
    EXPECT_EQ(ChildNames(At(L"Video Timing support")),
              (std::vector<std::wstring>{L"CVT Version", L"Max pixel clock, HI-res",
                                         L"Maximum active pixels, horizontal", L"4:3 AR", L"16:9 AR", L"16:10 AR",
                                         L"5:4 AR", L"15:9 AR", L"Preferred Aspect", L"Reduced CVT Blanking",
                                         L"Standard CVT Blanking", L"H-Shrink", L"H-Stretch", L"V-Shrink",
                                         L"V-Stretch", L"Preferred refresh rate"}));
    MakeFrom(kColorPoint);
    EXPECT_EQ(ChildNames(Top()),
              (std::vector<std::wstring>{L"RESERVED Byte 3", L"RESERVED Byte 5", L"White Point Index Number",
                                         L"White point x-coord", L"White point y-coord", L"Gamma", L"RESERVED range",
                                         L"Second White point definition"}));
    EXPECT_EQ(ChildNames(At(L"Second White point definition")), std::vector<std::wstring>{L"Pt2 RESERVED"});
    MakeFrom(kStandardIds);
    EXPECT_EQ(ChildNames(Top()),
              (std::vector<std::wstring>{L"RESERVED Byte 3", L"Timing 9", L"Timing 10", L"Timing 11", L"Timing 12",
                                         L"Timing 13", L"Timing 14", L"RESERVED Byte 5", L"RESERVED Byte 17"}));
    EXPECT_EQ(ChildNames(At(L"Timing 9")),
              (std::vector<std::wstring>{L"X-Resolution", L"Y-Resolution", L"Aspect ratio", L"Refresh rate"}));
    EXPECT_FALSE(At(L"Timing 10")->HasChildren());
}

// One reading case: a start block, byte changes applied to it before the descriptor is built, the
// node to read, and the expected displayed text and hint.
struct Reading {
    const char *what;
    Bytes start;
    std::map<int, uint8_t> changes; // applied to start before decoding
    const wchar_t *path;
    const wchar_t *shown; // with Prefix and Suffix
    const wchar_t *hint;  // nullptr: not checked
};

TEST_F(DescriptorFieldsTest, ReadsWhatTheBytesSay)
{
    // Worked traces. Byte 4 0x03 adds 255 to both vertical limits, so rate 5 reads 260; 0x02 adds
    // it to the maximum only. The HI-res clock is 150 MHz from byte 9 (15) less bits 7-2 of byte
    // 12 times 0.25: 0x1F gives 7, so 150 - 1.75 = 148.25. Pixels are ((byte 12 & 3) * 256 + byte
    // 13) * 8, so 01 0E gives 2160. A white point x is (byte << 2 | low bits) / 1024, so 0x0C with
    // 80 gives 323 / 1024, shown as 0.315. Gamma is (byte + 100) / 100, so 0x78 gives 2.2.
    const Reading cases[] = {
        {"max V with offset", kRangeGtf, {{4, 0x03}, {5, 5}, {6, 5}}, L"Maximum vertical rate", L"260", L"256 - 510Hz"},
        {"min V with both offsets", kRangeGtf, {{4, 0x03}, {5, 5}, {6, 5}}, L"Minimum vertical rate", L"260",
         L"256 - 510Hz"},
        {"min V, max offset only", kRangeGtf, {{4, 0x02}, {5, 5}, {6, 5}}, L"Minimum vertical rate", L"5",
         L"1 - 255Hz"},
        {"max V, max offset only", kRangeGtf, {{4, 0x02}, {5, 5}, {6, 5}}, L"Maximum vertical rate", L"260", nullptr},
        {"min H with both offsets", kRangeGtf, {{4, 0x0C}}, L"Minimum horizontal rate", L"285", nullptr},
        {"max H with both offsets", kRangeGtf, {{4, 0x0C}}, L"Maximum horizontal rate", L"335", nullptr},
        {"V without offset beside H offsets", kRangeGtf, {{4, 0x0C}}, L"Maximum vertical rate", L"75", L"1 - 255Hz"},
        {"H without offset beside V offsets", kRangeGtf, {{4, 0x03}}, L"Maximum horizontal rate", L"80",
         L"1 - 255Hz"},
        {"offset code 01", kRangeGtf, {{4, 0x01}}, L"Vertical range limit offsets", L"No Offsets [Invalid]", nullptr},
        {"rate 0", kRangeGtf, {{5, 0}}, L"Minimum vertical rate", L"[RESERVED VALUE USED] 0", nullptr},
        {"rate 0 with offset", kRangeGtf, {{4, 0x02}, {6, 0}}, L"Maximum vertical rate",
         L"[RESERVED VALUE USED] 255", nullptr},
        {"clock", kRangeGtf, {}, L"Maximum pixel clock", L"160", nullptr},
        {"reserved support code", kRangeGtf, {{10, 0x03}}, L"Video Timing support", L"[RESERVED]", nullptr},
        {"padding", kRangeGtf, {}, L"Video Timing support/RESERVED range", L"OK", nullptr},
        {"bad padding", kRangeGtf, {{17, 0}}, L"Video Timing support/RESERVED range", L"BAD", nullptr},
        {"start break", kRangeGtf2, {}, L"Video Timing support/Start break frequency", L"100", nullptr},
        {"C", kRangeGtf2, {{13, 51}}, L"Video Timing support/Curve var. C", L"25.5", nullptr},
        {"M", kRangeGtf2, {}, L"Video Timing support/Curve var. M", L"600", nullptr},
        {"version", kRangeCvt, {}, L"Video Timing support/CVT Version", L"1.1", nullptr},
        {"HI-res clock", kRangeCvt, {{9, 15}, {12, 0x1F}}, L"Video Timing support/Max pixel clock, HI-res",
         L"148.25", nullptr},
        {"pixels unlimited", kRangeCvt, {{12, 0}}, L"Video Timing support/Maximum active pixels, horizontal",
         L"0 (Unlimited)", nullptr},
        {"pixels", kRangeCvt, {{12, 0x01}, {13, 0x0E}}, L"Video Timing support/Maximum active pixels, horizontal",
         L"2160", nullptr},
        {"aspect bit", kRangeCvt, {{14, 0x40}}, L"Video Timing support/16:9 AR", L"Yes", nullptr},
        {"preferred aspect", kRangeCvt, {{15, 0x40}}, L"Video Timing support/Preferred Aspect", L"16:10 AR", nullptr},
        {"reserved aspect", kRangeCvt, {{15, 0xA0}}, L"Video Timing support/Preferred Aspect", L"[RESERVED]", nullptr},
        {"no preferred refresh", kRangeCvt, {{17, 0}}, L"Video Timing support/Preferred refresh rate",
         L"[Invalid value]0", nullptr},
        {"x", kColorPoint, {{6, 0x0C}, {7, 80}}, L"White point x-coord", L"0.315", nullptr},
        {"y", kColorPoint, {{6, 0x01}, {8, 84}}, L"White point y-coord", L"0.329", nullptr},
        {"gamma", kColorPoint, {{9, 0x78}}, L"Gamma", L"2.2", nullptr},
        {"no gamma", kColorPoint, {{9, 0xFF}}, L"Gamma", L"[Undefined]0", nullptr},
        {"padding", kColorPoint, {}, L"RESERVED range", L"Good", nullptr},
        {"bad padding", kColorPoint, {{16, 0}}, L"RESERVED range", L"Bad", nullptr},
        {"second point", kColorPoint, {{10, 2}}, L"Second White point definition", L"Defined", nullptr},
        {"second point index 1", kColorPoint, {{10, 1}}, L"Second White point definition",
         L"[Invalid white point index]Defined", nullptr},
        {"second x", kColorPoint, {{10, 2}, {11, 0x08}, {12, 80}}, L"Second White point definition/White point x-coord",
         L"0.314", nullptr},
        {"second gamma", kColorPoint, {{10, 2}, {14, 0xFF}}, L"Second White point definition/Gamma", L"[Undefined]0",
         nullptr},
        {"bad second zeros", kColorPoint, {{13, 1}}, L"Second White point definition/Pt2 RESERVED", L"Bad", nullptr},
        {"16:9", kStandardIds, {}, L"Timing 9/Y-Resolution", L"1080", nullptr},
        {"16:10", kStandardIds, {{6, 0x00}}, L"Timing 9/Y-Resolution", L"1200", nullptr},
        {"reserved X", kStandardIds, {{5, 0}}, L"Timing 9/X-Resolution", L"248 [RESERVED]", nullptr},
        {"refresh", kStandardIds, {{6, 0xC0 | 15}}, L"Timing 9/Refresh rate", L"75", nullptr},
        {"end byte", kStandardIds, {}, L"RESERVED Byte 17", L"Good", nullptr},
        {"bad end byte", kStandardIds, {{17, 0x20}}, L"RESERVED Byte 17", L"Bad", nullptr},
    };
    // Each case starts from its own copy of the start bytes and a freshly built descriptor, so
    // cases do not affect each other.
    for (const Reading &c : cases) {
        Bytes b = c.start;
        for (const auto &[at, value] : c.changes)
            b[static_cast<size_t>(at)] = value;
        MakeFrom(b);
        ECEntry *node = At(c.path);
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_EQ(node->FormatByKind(), c.shown) << c.what;
        if (c.hint) {
            EXPECT_EQ(node->GetHint(), c.hint) << c.what;
        }
    }
}

// One setter case. changes lists the only bytes that may differ afterwards, with their new values.
// level and message name the single message expected at that level.
struct Setting {
    const char *what;
    Bytes start;
    const wchar_t *path;
    ECVariant value;
    std::map<int, uint8_t> changes; // the only bytes that may differ afterwards
    int level;                      // 0: no message
    const wchar_t *message;
};

ECVariant I(int n) { return ECVariant::FromInt(n); }
ECVariant R(double x) { return ECVariant::FromReal(x); }
ECVariant T(const wchar_t *s) { return ECVariant::FromText(s); }

// Traces. Offset index 0 writes 00, index 1 writes 10 and index 2 writes 11. The expected byte 4
// shows bits 7-4 cleared while the other pair is kept, so 0xF4 with vertical index 2 becomes 0x07.
// A clock of 165 rounds up to 170, stored as 17. The start break is stored halved, so 101 rounds
// to 51. Standard X is stored as X / 8 - 31, so 1366 becomes 0x8C (1368).
TEST_F(DescriptorFieldsTest, SettersWriteOnlyTheirBitsOrRefuse)
{
    Bytes offsets = kRangeGtf;
    // Horizontal code 01 means no offsets, so the horizontal rates keep the 1-255 range and 256 is
    // refused.
    offsets[4] = 0xF4; // horizontal code 01, reserved bits set
    Bytes cvtLowBits = kRangeCvt;
    // Byte 12 with pixel high bits 10, so rounding 1921 down to 1920 (240 * 8) must clear them.
    cvtLowBits[12] = 0x02;
    const Setting cases[] = {
        {"vertical offsets, both", offsets, L"Vertical range limit offsets", I(2), {{4, 0x07}}, 0, nullptr},
        {"horizontal offsets, max", offsets, L"Horizontal range limit offsets", I(1), {{4, 0x08}}, 0, nullptr},
        {"offset index outside the list", offsets, L"Vertical range limit offsets", I(7), {{4, 0x04}}, 0, nullptr},
        {"no offset chosen", offsets, L"Vertical range limit offsets", I(-1), {}, 0, nullptr},
        {"rate", kRangeGtf, L"Minimum vertical rate", I(48), {{5, 48}}, 0, nullptr},
        {"rate 0", kRangeGtf, L"Minimum vertical rate", I(0), {}, 16, L"Out of range - Possible range 1 - 255Hz"},
        {"rate with offset", offsets, L"Maximum horizontal rate", I(256), {}, 16,
         L"Out of range - Possible range 1 - 255Hz"},
        {"clock rounded up", kRangeGtf, L"Maximum pixel clock", I(165), {{9, 17}}, 32,
         L"Warning - Resolution is 10 MHz; Entered value is rounded up."},
        {"clock too high", kRangeGtf, L"Maximum pixel clock", I(2551), {}, 16,
         L"Out of range - Possible range 10 - 2550 MHz"},
        {"support index outside the list", kRangeGtf, L"Video Timing support", I(4), {}, 0, nullptr},
        {"support to CVT keeps the bytes after it", kRangeGtf, L"Video Timing support", I(3), {{10, 0x04}}, 0,
         nullptr},
        {"padding", kRangeCvt, L"Video Timing support", I(0),
         {{10, 0}}, 0, nullptr},
        {"start break rounded", kRangeGtf2, L"Video Timing support/Start break frequency", I(101), {{12, 51}}, 32,
         L"Warning - Resolution is 2 kHz, Rounding."},
        {"start break too high", kRangeGtf2, L"Video Timing support/Start break frequency", I(512), {}, 16,
         L"Out of range - Possible range 0 - 510kHz"},
        {"C", kRangeGtf2, L"Video Timing support/Curve var. C", R(25.3), {{13, 51}}, 0, nullptr},
        {"J", kRangeGtf2, L"Video Timing support/Curve var. J", R(127.5), {{17, 255}}, 0, nullptr},
        {"J too high", kRangeGtf2, L"Video Timing support/Curve var. J", R(128), {}, 16,
         L"Out of range - Possible range 0.0 - 127.5"},
        {"M", kRangeGtf2, L"Video Timing support/Curve var. M", I(0x1234), {{14, 0x34}, {15, 0x12}}, 0, nullptr},
        {"M too high", kRangeGtf2, L"Video Timing support/Curve var. M", I(65536), {}, 16,
         L"Out of range - Possible range 0 - 65535"},
        {"K too high", kRangeGtf2, L"Video Timing support/Curve var. K", I(256), {}, 16,
         L"Out of range - Possible range 0 - 255"},
        {"version", kRangeCvt, L"Video Timing support/CVT Version", T(L"2.3"), {{11, 0x23}}, 0, nullptr},
        {"version without point", kRangeCvt, L"Video Timing support/CVT Version", T(L" 2"), {{11, 0x20}}, 0, nullptr},
        {"version with two points", kRangeCvt, L"Video Timing support/CVT Version", T(L"1.2.3"), {{11, 0x12}}, 0,
         nullptr},
        {"version without digits", kRangeCvt, L"Video Timing support/CVT Version", T(L"abc"), {{11, 0x00}}, 0,
         nullptr},
        {"major too high", kRangeCvt, L"Video Timing support/CVT Version", T(L"16.0"), {}, 16,
         L"Major version number out of range - Possible range 0 - 15"},
        {"minor too high", kRangeCvt, L"Video Timing support/CVT Version", T(L"1.16"), {}, 16,
         L"Minor version number out of range - Possible range 0 - 15"},
        {"HI-res clock", kRangeCvt, L"Video Timing support/Max pixel clock, HI-res", R(148.25),
         {{9, 15}, {12, 0x1F}}, 0, nullptr},
        {"HI-res clock too low", kRangeCvt, L"Video Timing support/Max pixel clock, HI-res", R(9.75), {}, 16,
         L"Out of range - Possible range 10 - 2550 MHz"},
        {"pixels rounded", cvtLowBits, L"Video Timing support/Maximum active pixels, horizontal", I(1921),
         {{12, 0x00}, {13, 240}}, 32, L"Warning - Resolution is 8 Pixels; rounded to nearest division of 8."},
        {"pixels at most", kRangeCvt, L"Video Timing support/Maximum active pixels, horizontal", I(8184),
         {{13, 0xFF}}, 0, nullptr},
        {"pixels too many", kRangeCvt, L"Video Timing support/Maximum active pixels, horizontal", I(8185), {}, 16,
         L"Out of range - Possible range 0 - 8184"},
        {"preferred aspect", kRangeCvt, L"Video Timing support/Preferred Aspect", I(4), {{15, 0x80}}, 0, nullptr},
        {"preferred aspect outside the list", kRangeCvt, L"Video Timing support/Preferred Aspect", I(6),
         {{15, 0xC0}}, 0, nullptr},
        {"no preferred aspect chosen", kRangeCvt, L"Video Timing support/Preferred Aspect", I(-1), {}, 0, nullptr},
        {"scaling bit", kRangeCvt, L"Video Timing support/V-Shrink", I(1), {{16, 0x20}}, 0, nullptr},
        {"preferred refresh 0", kRangeCvt, L"Video Timing support/Preferred refresh rate", I(0), {}, 16,
         L"Out of range - Possible range 1 - 255Hz"},
        {"first index 0", kColorPoint, L"White Point Index Number", I(0), {}, 16,
         L"Out of range - Possible range 1 - 255"},
        {"x keeps y's low bits", kColorPoint, L"White point x-coord", R(0.3127), {{6, 0x01}, {7, 80}}, 0, nullptr},
        {"y keeps x's low bits", kColorPoint, L"White point y-coord", R(0.329), {{6, 0x05}, {8, 84}}, 0, nullptr},
        {"x of 1.000 keeps the largest code", kColorPoint, L"White point x-coord", R(1.0), {{6, 0x0D}, {7, 0xFF}},
         32, L"Precision - Coordinate stored as 0.999"},
        {"x too high", kColorPoint, L"White point x-coord", R(1.01), {}, 16,
         L"Out of range - Possible range 0.000 - 1.000"},
        {"gamma", kColorPoint, L"Gamma", R(2.2), {{9, 0x78}}, 0, nullptr},
        {"gamma too high", kColorPoint, L"Gamma", R(3.55), {}, 16, L"Out of range - Possible range 1.00 - 3.54"},
        {"define the second point", kColorPoint, L"Second White point definition", I(0), {{10, 2}}, 0, nullptr},
        {"no second point chosen", kColorPoint, L"Second White point definition", I(-1), {}, 0, nullptr},
        {"fix the padding", kColorPoint, L"RESERVED range", I(0), {}, 0, nullptr},
        {"X rounded", kStandardIds, L"Timing 9/X-Resolution", I(1366), {{5, 0x8C}}, 32,
         L"Precision - X-Resolution may only be set with precision of 8 pixels"},
        {"X too low", kStandardIds, L"Timing 9/X-Resolution", I(255), {}, 16,
         L"Out of range - Possible range 256 - 2288"},
        {"refresh above the field keeps the largest code", kStandardIds, L"Timing 9/Refresh rate", I(125),
         {{6, 0xFF}}, 32, L"Precision - Refresh rate stored as 123Hz"},
        {"refresh too high", kStandardIds, L"Timing 9/Refresh rate", I(129), {}, 16,
         L"Out of range - Possible range 60 - 128Hz"},
        {"aspect", kStandardIds, L"Timing 9/Aspect ratio", I(1), {{6, 0x40}}, 0, nullptr},
        {"Defined resets a defined code", kStandardIds, L"Timing 9", I(0), {{5, 0xA9}, {6, 0x40}}, 0, nullptr},
        {"Undefined", kStandardIds, L"Timing 9", I(1), {{5, 0x01}, {6, 0x01}}, 0, nullptr},
        {"define an unused code", kStandardIds, L"Timing 14", I(0), {{15, 0xA9}, {16, 0x40}}, 0, nullptr},
    };
    // Messages are cleared after Make, so only the setter's own messages count. With no message
    // expected, the error list must be empty. Unless a warning is expected, warnings must be empty
    // too.
    for (const Setting &c : cases) {
        MakeFrom(c.start);
        messages.clear();
        ECEntry *node = At(c.path);
        ASSERT_NE(node, nullptr) << c.what;
        EditorSet(node, c.value);
        Bytes expected = c.start;
        for (const auto &[at, value] : c.changes)
            expected[static_cast<size_t>(at)] = value;
        EXPECT_EQ(bytes, expected) << c.what;
        std::vector<std::wstring> wanted;
        if (c.level)
            wanted.push_back(c.message);
        EXPECT_EQ(Errors(c.level ? c.level : EC_MSG_ERROR), wanted) << c.what;
        if (c.level != EC_MSG_WARNING) {
            EXPECT_TRUE(Errors(EC_MSG_WARNING).empty()) << c.what;
        }
    }
}

// Setting the HI-res clock also rewrites byte 9 to 15, so the descriptor's own clock then reads
// 150. Pixels come back as the stored multiple of 8. An x of 0.3127 is stored as 320 / 1024, which
// reads 0.313.
TEST_F(DescriptorFieldsTest, SetValuesReadBack)
{
    MakeFrom(kRangeCvt);
    EditorSet(At(L"Video Timing support/Max pixel clock, HI-res"), R(148.25));
    EXPECT_EQ(At(L"Video Timing support/Max pixel clock, HI-res")->FormatByKind(), L"148.25");
    EXPECT_EQ(At(L"Maximum pixel clock")->FormatByKind(), L"150");
    EditorSet(At(L"Video Timing support/Maximum active pixels, horizontal"), I(1921));
    EXPECT_EQ(At(L"Video Timing support/Maximum active pixels, horizontal")->FormatByKind(), L"1920");
    MakeFrom(kColorPoint);
    EditorSet(At(L"White point x-coord"), R(0.3127));
    EXPECT_EQ(At(L"White point x-coord")->FormatByKind(), L"0.313");
    EditorSet(At(L"Gamma"), R(2.2));
    EXPECT_EQ(At(L"Gamma")->FormatByKind(), L"2.2");
}

// Switching a kind or sub-choice rebuilds children over the bytes that are already there. Under
// CVT, byte 12 0x32 has low bits 10, so pixels become (2 * 256 + 80) * 8. Byte 17 0x28 is read as
// 40 Hz.
TEST_F(DescriptorFieldsTest, SwitchesRebuildChildrenAndKeepTheFollowingBytes)
{
    // GTF bytes read with their CVT meaning once CVT is chosen.
    MakeFrom(kRangeGtf2);
    EditorSet(At(L"Video Timing support"), I(3));
    EXPECT_EQ(At(L"Video Timing support/CVT Version")->FormatByKind(), L"0.0");
    EXPECT_EQ(At(L"Video Timing support/Maximum active pixels, horizontal")->FormatByKind(), L"4736"); // (2 * 256 + 0x50) * 8
    EXPECT_EQ(At(L"Video Timing support/Preferred refresh rate")->FormatByKind(), L"40");

    // A fresh range-limits descriptor switched to CVT.
    MakeFrom(Bytes{});
    // Bytes start all zero, so every CVT child reads the zero code once CVT is chosen.
    SwitchTo(DisplayDescriptor::KindRangeLimits);
    EditorSet(At(L"Video Timing support"), I(3));
    const std::pair<const wchar_t *, const wchar_t *> fresh[] = {
        {L"CVT Version", L"0.0"},
        {L"Max pixel clock, HI-res", L"0.00"},
        {L"Maximum active pixels, horizontal", L"0 (Unlimited)"},
        {L"4:3 AR", L"No"},
        {L"V-Stretch", L"No"},
        {L"Preferred Aspect", L"4:3 AR"},
        {L"Preferred refresh rate", L"[Invalid value]0"}};
    for (const auto &[name, shown] : fresh)
        EXPECT_EQ(At(std::wstring(L"Video Timing support/") + name)->FormatByKind(), shown) << name;
    EditorSet(At(L"Video Timing support"), I(1));
    EXPECT_EQ(ChildNames(At(L"Video Timing support")), std::vector<std::wstring>{L"RESERVED range"});

    // Defining the second white point keeps bytes 11-14.
    Bytes cp = kColorPoint;
    cp[11] = 0x08, cp[12] = 80, cp[13] = 84, cp[14] = 0x78;
    // Bytes 11-14 are set before building, so defining the second point only writes the index, 2,
    // into byte 10 and reads the rest as they are.
    MakeFrom(cp);
    EditorSet(At(L"Second White point definition"), I(0));
    EXPECT_EQ(bytes[10], 2);
    EXPECT_EQ(At(L"Second White point definition/White point x-coord")->FormatByKind(), L"0.314");
    EXPECT_EQ(At(L"Second White point definition/Gamma")->FormatByKind(), L"2.2");
    messages.clear();
    // The second point's index must be at least 2, so 1 is refused with an error.
    EditorSet(At(L"Second White point definition/White Point Index Number"), I(1));
    EXPECT_EQ(Errors(EC_MSG_ERROR), std::vector<std::wstring>{L"Out of range - Possible range 2 - 255"});
    // After undefining, bytes 11-14 stay non-zero, so the reserved check reads Bad.
    EditorSet(At(L"Second White point definition"), I(1));
    EXPECT_EQ(ChildNames(At(L"Second White point definition")), std::vector<std::wstring>{L"Pt2 RESERVED"});
    EXPECT_EQ(At(L"Second White point definition/Pt2 RESERVED")->FormatByKind(), L"Bad");

    // The standard timings template: six unused codes; Defined gives 1600 x 1200 at 60 Hz.
    Make();
    SwitchTo(DisplayDescriptor::KindStandardTimings);
    for (int i = 9; i <= 14; ++i)
        EXPECT_EQ(At(L"Timing " + std::to_wstring(i))->FormatByKind(), L"Undefined");
    EditorSet(At(L"Timing 9"), I(0));
    EXPECT_EQ(At(L"Timing 9/X-Resolution")->FormatByKind(), L"1600");
    EXPECT_EQ(At(L"Timing 9/Y-Resolution")->FormatByKind(), L"1200");
    EXPECT_EQ(At(L"Timing 9/Aspect ratio")->FormatByKind(), L"4:3");
    EXPECT_EQ(At(L"Timing 9/Refresh rate")->FormatByKind(), L"60");
}

// GetValue runs first on each rate so that LastValue holds a value to compare against. The change
// log, built from change-log messages, must name each vertical rate whose value changed and no
// horizontal one. With both offsets, the minimum becomes 50 + 255 and the maximum 75 + 255.
TEST_F(DescriptorFieldsTest, VerticalOffsetsPropagateToTheVerticalRatesOnly)
{
    MakeFrom(kRangeGtf);
    ECEntry *rates[4] = {At(L"Minimum vertical rate"), At(L"Maximum vertical rate"), At(L"Minimum horizontal rate"),
                         At(L"Maximum horizontal rate")};
    for (ECEntry *rate : rates)
        rate->GetValue();
    messages.clear();
    EditorSet(At(L"Vertical range limit offsets"), I(2));
    EXPECT_EQ(rates[0]->Info->LastValue.Int, 50 + 255);
    EXPECT_EQ(rates[1]->Info->LastValue.Int, 75 + 255);
    EXPECT_EQ(rates[1]->GetHint(), L"256 - 510Hz");
    std::wstring log;
    for (const Message &m : messages)
        if (m.level == EC_MSG_CHANGE_LOG)
            log += m.text;
    EXPECT_NE(log.find(ECLower(rates[0]->GetPath())), std::wstring::npos) << log;
    EXPECT_NE(log.find(ECLower(rates[1]->GetPath())), std::wstring::npos) << log;
    EXPECT_EQ(log.find(L"horizontal rate"), std::wstring::npos) << log;
    EXPECT_EQ(rates[2]->Info->LastValue.Int, 30);

    // Only the maximum gets the offset with the first choice: the minimum
    // changes back, the maximum keeps its value and is not propagated.
    messages.clear();
    EditorSet(At(L"Vertical range limit offsets"), I(1));
    log.clear();
    for (const Message &m : messages)
        if (m.level == EC_MSG_CHANGE_LOG)
            log += m.text;
    EXPECT_NE(log.find(ECLower(rates[0]->GetPath())), std::wstring::npos) << log;
    EXPECT_EQ(log.find(ECLower(rates[1]->GetPath())), std::wstring::npos) << log;
}

} // namespace
