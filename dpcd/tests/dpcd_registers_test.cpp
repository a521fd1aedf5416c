/*
 * Checks the text DPCD_Registers::DecodeByte builds for one byte: the title, a " := 0xNN" value
 * line, field lines indented by three spaces, then any warnings. Whole texts are pinned for the
 * core decoder and the HDCP block. A second suite checks only which warnings close the text in the
 * 1.2 and 1.1 maps: in 1.2 each warning ends with CR LF and an empty line follows, while in 1.1
 * one warning takes the place of another. Further tests walk the ends of the 1.2 read-only pairs,
 * a default-built decoder, and the end-pair rule of IsInRangeList with the two reserved lists of
 * the 1.2 map.
 */
#include <gtest/gtest.h>

#include <string>

#include "dpcd/dpcd_registers.h"
#include "dpcd/tests/decode_case.h"

namespace {

// The whole DecodeByte text is compared, so field order, indentation and every CR LF are part of
// what each case pins.
TEST_P(DecodeByteText, IsExact)
{
    const DecodeCase &c = GetParam();
    // A fresh decoder per case, taking both the mode and the detailed-cap flag from the case, so
    // no setting carries over.
    DPCD_Registers decoder(c.mode, c.detailedCapInfo);
    // The 0x68100 cases show the debug index running one past its titles: 0x68100 - 0x680C0 = 0x40
    // = 64, printed against the 0-63 range.
    EXPECT_EQ(decoder.DecodeByte(c.address, c.value, c.isWrite), c.expected);
}

// Whole texts for addresses whose field lines come from the decoder core.
INSTANTIATE_TEST_SUITE_P(
    Core, DecodeByteText,
    testing::Values(
        // Modes other than 11 and 12 give nothing.
        DecodeCase{0, 0x000, 0x12, false, ""},
        DecodeCase{10, 0x68000, 0x12, true, ""},
        DecodeCase{13, 0x010, 0x00, false, ""},
        // Reserved address: the field fallback, the warning, and an empty
        // line from the warning's own CR LF.
        DecodeCase{12, 0x010, 0x00, false,
                   "RESERVED (reads zero)\r\n0x00010 := 0x00\r\n   <Cannot decode>\r\n"
                   "   Warning: Reserved address\r\n\r\n"},
        // Reserved and read-only at once: both warnings, in that order.
        DecodeCase{12, 0x70000, 0x5a, true,
                   "RESERVED [RO] (DPCD specification)\r\n0x70000 := 0x5a\r\n"
                   "   <Cannot decode>\r\n   Warning: Reserved address\r\n"
                   "   ERROR: Write READ ONLY register\r\n\r\n"},
        DecodeCase{12, 0x50C, 0xff, false,
                   "RESERVED (Branch Device specific usage)\r\n0x0050c := 0xff\r\n"
                   "   <Cannot decode>\r\n   Warning: Unknown access mode (Vendor specific)\r\n\r\n"},
        // Test-automation title ends with its own CR LF.
        DecodeCase{12, 0x247, 0x00, false,
                   "RESERVED (test automation extensions)\r\n0x00247\r\n := 0x00\r\n"
                   "   <Cannot decode>\r\n"},
        DecodeCase{12, 0x80000, 0x01, false,
                   "Unhandled NATIVE address\r\n80000 := 0x01\r\n   <Cannot decode>\r\n"
                   "   Warning: Reserved address\r\n\r\n"},
        // HDCP block, the same field lines in both maps.
        DecodeCase{12, 0x68000, 0xab, false,
                   "Bksv [RO] (HDCP receiver KSV)\r\n0x68000 := 0xab\r\n   Index 0 (0-4)\r\n"},
        DecodeCase{12, 0x68000, 0xab, true,
                   "Bksv [RO] (HDCP receiver KSV)\r\n0x68000 := 0xab\r\n   Index 0 (0-4)\r\n"
                   "   ERROR: Write READ ONLY register\r\n"},
        DecodeCase{11, 0x68004, 0x00, true,
                   "Bksv [RO] (HDCP receiver KSV)\r\n0x68004 := 0x00\r\n   Index 4 (0-4)\r\n"
                   "   ERROR: Write READ ONLY register\r\n"},
        DecodeCase{12, 0x68006, 0x00, false,
                   "R0' [RO] (First part of authentication protocol)\r\n0x68006 := 0x00\r\n"
                   "   Index 1 (0-1)\r\n"},
        DecodeCase{12, 0x68007, 0x01, true,
                   "Aksv [WR] (HDCP Transmitter KSV)\r\n0x68007 := 0x01\r\n   Index 0 (0-4)\r\n"},
        DecodeCase{11, 0x68007, 0x01, true,
                   "Aksv [WR] (HDCP Transmitter KSV)\r\n0x68007 := 0x01\r\n   Index 0 (0-4)\r\n"},
        DecodeCase{12, 0x68013, 0x00, true,
                   "An [WR] (Session random number)\r\n0x68013 := 0x00\r\n   Index 7 (0-7)\r\n"},
        DecodeCase{12, 0x68017, 0x00, false,
                   "V'H0 [RO] (H0/SHA-1, second part authentication)\r\n0x68017 := 0x00\r\n"
                   "   Index 3 (0-3)\r\n"},
        DecodeCase{12, 0x68018, 0x00, false,
                   "V'H1 [RO] (H1/SHA-1, hash V')\r\n0x68018 := 0x00\r\n   Index 0 (0-3)\r\n"},
        DecodeCase{12, 0x68027, 0x00, false,
                   "V'H4 [RO] (H4/SHA-1, hash V')\r\n0x68027 := 0x00\r\n   Index 3 (0-3)\r\n"},
        DecodeCase{12, 0x68028, 0x02, false,
                   "Bcaps [RO] (Capabilities)\r\n0x68028 := 0x02\r\n"
                   "   REPEATER = 1\r\n   HDCP_CAPABLE = 0\r\n"},
        DecodeCase{12, 0x68028, 0x05, false,
                   "Bcaps [RO] (Capabilities)\r\n0x68028 := 0x05\r\n"
                   "   REPEATER = 0\r\n   HDCP_CAPABLE = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{11, 0x68029, 0x0d, false,
                   "Bstatus [RO]\r\n0x68029 := 0x0d\r\n   LINK_INTEGRITY_FAILURE = 1\r\n"
                   "   R0'_AVAILABLE = 0\r\n   READY = 1\r\n"
                   "   Invalid - Reserved bits should be zero\r\n"},
        DecodeCase{12, 0x68029, 0x06, false,
                   "Bstatus [RO]\r\n0x68029 := 0x06\r\n   LINK_INTEGRITY_FAILURE = 1\r\n"
                   "   R0'_AVAILABLE = 1\r\n   READY = 0\r\n"},
        DecodeCase{12, 0x6802A, 0xff, false,
                   "Binfo [RO]\r\n0x6802a := 0xff\r\n   DEVICE_COUNT = 127\r\n"
                   "   MAX_DEVS_EXCEEDED = 1\r\n"},
        DecodeCase{12, 0x6802B, 0xfb, false,
                   "Binfo [RO]\r\n0x6802b := 0xfb\r\n   DEPTH = 3\r\n   MAX_CASCADE_EXCEEDED = 1\r\n"},
        DecodeCase{12, 0x6803A, 0x00, false,
                   "KSV FIFO [RO] (Key selection vector FIFO)\r\n0x6803a := 0x00\r\n"
                   "   KSV FIFO, Index 14 (0-14)\r\n"},
        DecodeCase{12, 0x6803B, 0x00, true,
                   "RESERVED (HDCP specification)\r\n0x6803b := 0x00\r\n\r\n"
                   "   ERROR: Write READ ONLY register\r\n"},
        DecodeCase{12, 0x680C0, 0x00, true,
                   "dbg (Debug registers)\r\n0x680c0 := 0x00\r\n   dbg, Index 0 (0-63)\r\n"},
        // The last debug byte lies past the debug titles.
        DecodeCase{12, 0x68100, 0x00, true,
                   "RESERVED (HDCP specification)\r\n0x68100 := 0x00\r\n   dbg, Index 64 (0-63)\r\n"},
        DecodeCase{11, 0x68100, 0x00, true,
                   "RESERVED (HDCP specification)\r\n0x68100 := 0x00\r\n   dbg, Index 64 (0-63)\r\n"},
        // Past the decoded HDCP bytes the 1.2 map warns of a reserved address.
        DecodeCase{12, 0x68101, 0x00, false,
                   "RESERVED (HDCP specification)\r\n0x68101 := 0x00\r\n   <Cannot decode>\r\n"
                   "   Warning: Reserved address\r\n\r\n"}));

// The warnings close the text, whatever field lines come before them.
struct WarningCase {
    int32_t mode;
    int32_t address;
    // Chooses the write path; in the shown cases the read-only error appears only on writes.
    bool isWrite;
    // Warning lines exactly as they end the text, without the closing CR LF that CloseTheText
    // appends; 1.2 lines carry their own CR LF and 1.1 lines do not.
    const char *warnings; // "" for none
};

// gtest calls this to print a failing parameter, so the failure names the mode, the address in hex
// and the direction instead of a byte dump of the struct.
void PrintTo(const WarningCase &c, std::ostream *os)
{
    *os << "mode " << c.mode << " address 0x" << std::hex << c.address
        << (c.isWrite ? " write" : " read");
}

class Warnings : public testing::TestWithParam<WarningCase> {};

// Text after the field lines: everything past the first line after " := ".
std::string Tail(const std::string &text, uint8_t value)
{
    // Room for " := 0x", two hex digits, CR LF and the terminator: 11 bytes in all.
    char head[16];
    // The byte is promoted to int and printed with at least two lowercase digits, so 0x00 gives
    // "00" and 0x5a gives "5a", as the value lines above show.
    std::snprintf(head, sizeof head, " := 0x%.2x\r\n", value);
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return "<no value line>";
    // Skips past the value line; after a test-automation title, whose address line ends with its
    // own CR LF, the value line still starts with " := " and is found the same way.
    return text.substr(at + std::string(head).size());
}

TEST_P(Warnings, CloseTheText)
{
    const WarningCase &c = GetParam();
    DPCD_Registers decoder(c.mode);
    // The value is 0x00 throughout, so only the address, the map and the direction decide the
    // warnings.
    const std::string text = decoder.DecodeByte(c.address, 0x00, c.isWrite);
    const std::string tail = Tail(text, 0x00);
    const std::string cannot = "   <Cannot decode>\r\n";
    // Fields of any register end with CR LF, then the warnings, then CR LF.
    if (*c.warnings == '\0') {
        EXPECT_EQ(tail.find("Warning"), std::string::npos) << text;
        EXPECT_EQ(tail.find("ERROR"), std::string::npos) << text;
    } else {
        // The closing CR LF is added here: in 1.2, kReserved12 becomes "   Warning: Reserved
        // address\r\n\r\n", the empty-line ending seen in the core cases; in 1.1 it simply ends
        // the single warning line.
        const std::string expected = std::string(c.warnings) + "\r\n";
        // ASSERT ends the case before the subtraction below could wrap and make substr throw.
        ASSERT_GE(tail.size(), expected.size()) << text;
        EXPECT_EQ(tail.substr(tail.size() - expected.size()), expected) << text;
        // Exactly these warnings: none stands before them.
        const std::string before = tail.substr(0, tail.size() - expected.size());
        EXPECT_EQ(before.find("Warning"), std::string::npos) << text;
        EXPECT_EQ(before.find("ERROR"), std::string::npos) << text;
    }
}

// 1.2 warning lines each end in CR LF, so several can follow one another.
constexpr const char *kReserved12 = "   Warning: Reserved address\r\n";
constexpr const char *kWrite12 = "   ERROR: Write READ ONLY register\r\n";
constexpr const char *kVendor12 = "   Warning: Unknown access mode (Vendor specific)\r\n";
// 1.1 warning lines have no CR LF of their own; the closing CR LF added in CloseTheText ends them.
constexpr const char *kReserved11 = "   Warning: Reserved address";
constexpr const char *kWrite11 = "   ERROR: Write READ ONLY register";
constexpr const char *kVendor11 = "   Warning: Unknown access mode (Vendor specific)";

// Boundaries of the 1.2 reserved, read-only and vendor-specific areas, read and write; 0x68100
// read draws no warning because it is still decoded as a debug byte.
INSTANTIATE_TEST_SUITE_P(
    Dpcd12, Warnings,
    testing::Values(
        WarningCase{12, 0x00F, false, ""}, WarningCase{12, 0x010, false, kReserved12},
        WarningCase{12, 0x01F, false, kReserved12}, WarningCase{12, 0x020, false, ""},
        // The single-address pair 200-200 does not end the scan.
        WarningCase{12, 0x200, true, kWrite12}, WarningCase{12, 0x201, true, ""},
        WarningCase{12, 0x202, true, kWrite12}, WarningCase{12, 0x20C, true, kWrite12},
        WarningCase{12, 0x202, false, ""},
        // Reserved and read-only together, in that order.
        WarningCase{12, 0x20E, true, "   Warning: Reserved address\r\n"
                                     "   ERROR: Write READ ONLY register\r\n"},
        WarningCase{12, 0x2002, true, kWrite12}, WarningCase{12, 0x2003, true, ""},
        WarningCase{12, 0x30B, false, ""}, WarningCase{12, 0x30C, false, kVendor12},
        WarningCase{12, 0x3FF, false, kVendor12}, WarningCase{12, 0x40B, true, kWrite12},
        WarningCase{12, 0x40C, true, kVendor12}, WarningCase{12, 0x50B, false, ""},
        WarningCase{12, 0x50C, false, kVendor12}, WarningCase{12, 0x5FF, false, kVendor12},
        WarningCase{12, 0x600, false, ""}, WarningCase{12, 0x601, false, kReserved12},
        WarningCase{12, 0x1400, true, kWrite12}, WarningCase{12, 0x13FF, true, ""},
        WarningCase{12, 0x67FFF, false, kReserved12}, WarningCase{12, 0x68100, false, ""},
        WarningCase{12, 0x77FFF, true, "   Warning: Reserved address\r\n"
                                       "   ERROR: Write READ ONLY register\r\n"},
        WarningCase{12, 0x78000, true, kReserved12},
        WarningCase{12, 0xFFFFF, false, kReserved12}));

// In these 1.1 cases at most one warning shows, chosen in the order vendor-specific, then write
// error, then reserved; 0x78000 and 0x7FFFF take writes without complaint here, unlike 1.2.
INSTANTIATE_TEST_SUITE_P(
    Dpcd11, Warnings,
    testing::Values(
        WarningCase{11, 0x00B, false, ""}, WarningCase{11, 0x00B, true, kWrite11},
        WarningCase{11, 0x00C, false, kReserved11},
        // The write error replaces the reserved warning.
        WarningCase{11, 0x010, true, kWrite11}, WarningCase{11, 0x010, false, kReserved11},
        WarningCase{11, 0x07F, false, kReserved11}, WarningCase{11, 0x080, false, ""},
        WarningCase{11, 0x090, false, kReserved11}, WarningCase{11, 0x0FF, false, kReserved11},
        WarningCase{11, 0x100, false, ""},
        // Writable addresses get no warning at all.
        WarningCase{11, 0x050, true, ""}, WarningCase{11, 0x060, true, ""},
        WarningCase{11, 0x108, true, ""}, WarningCase{11, 0x109, true, kWrite11},
        WarningCase{11, 0x201, true, ""}, WarningCase{11, 0x202, true, kWrite11},
        WarningCase{11, 0x270, true, ""}, WarningCase{11, 0x302, true, ""},
        // Vendor-specific replaces the write error.
        WarningCase{11, 0x303, true, kVendor11}, WarningCase{11, 0x403, false, kVendor11},
        WarningCase{11, 0x5FF, false, kVendor11}, WarningCase{11, 0x600, true, ""},
        WarningCase{11, 0x601, true, kWrite11}, WarningCase{11, 0x68101, true, kWrite11},
        WarningCase{11, 0x77FFF, true, kWrite11}, WarningCase{11, 0x78000, true, ""},
        WarningCase{11, 0x7FFFF, true, ""}, WarningCase{11, 0x80000, true, kWrite11}));

// Each read-only pair of the 1.2 map at both ends and just outside them:
// a write inside gets the error, one just outside does not (no neighbour of
// a pair is read-only itself).
TEST(DpcdDecoder, ReadOnlyPairsOfDpcd12HoldExactlyTheirEnds)
{
    // Inclusive low and high of each read-only pair; a single-address pair has low equal to high.
    const struct {
        int32_t low, high;
    } pairs[] = {{0x000, 0x00F},   {0x020, 0x02D},   {0x054, 0x059},   {0x080, 0x08F},
                 {0x200, 0x200},   {0x202, 0x20E},   {0x210, 0x219},   {0x220, 0x234},
                 {0x240, 0x246},   {0x248, 0x24B},   {0x250, 0x259},   {0x271, 0x27A},
                 {0x280, 0x282},   {0x2C1, 0x2FF},   {0x400, 0x40B},   {0x500, 0x50B},
                 {0x1400, 0x17FF}, {0x2002, 0x2002}, {0x200C, 0x200F}, {0x70000, 0x77FFF}};
    DPCD_Registers decoder(DPCD_Registers::ModeDpcd12);
    // Captures the one 1.2 decoder by reference, so all 80 probes (20 pairs, four each) share it.
    const auto writeRefused = [&](int32_t a) {
        return decoder.DecodeByte(a, 0x00, true).find("   ERROR: Write READ ONLY register\r\n") !=
               std::string::npos;
    };
    for (const auto &p : pairs) {
        // For the first pair low - 1 is -1, outside the space, and it too must draw no error;
        // 0x201 is probed both as high + 1 of 200-200 and as low - 1 of 202-20E.
        EXPECT_FALSE(writeRefused(p.low - 1)) << std::hex << p.low - 1;
        EXPECT_TRUE(writeRefused(p.low)) << std::hex << p.low;
        EXPECT_TRUE(writeRefused(p.high)) << std::hex << p.high;
        EXPECT_FALSE(writeRefused(p.high + 1)) << std::hex << p.high + 1;
    }
}

// A default-built decoder holds mode 0 and gives empty text; DecoderMode is a public field, and
// setting it takes effect on the next call without rebuilding.
TEST(DpcdDecoder, NewDecoderDecodesNothingUntilAModeIsChosen)
{
    DPCD_Registers decoder;
    EXPECT_EQ(decoder.DecoderMode, 0);
    EXPECT_FALSE(decoder.DetailedCapInfo);
    EXPECT_EQ(decoder.DecodeByte(0x000, 0x12, false), "");
    EXPECT_EQ(decoder.GetRegisterTitle(0x000), "");
    decoder.DecoderMode = 12;
    EXPECT_EQ(decoder.GetRegisterTitle(0x000), "DPCD_REV [RO] (DPCD revision number)\r\n0x00000");
    // In mode 12 GetRegisterTitle gives the same text as GetRegisterTitle12, checked on a GUID
    // byte whose title has no address line.
    EXPECT_EQ(decoder.GetRegisterTitle(0x030), decoder.GetRegisterTitle12(0x030));
    decoder.DecoderMode = 11;
    // Switching the same object to 11 changes the map in use; the HDCP Bcaps title reads as it
    // does in the 1.2 core cases.
    EXPECT_EQ(decoder.GetRegisterTitle(0x68028), "Bcaps [RO] (Capabilities)\r\n0x68028");
}

// IsInRangeList walks an array of inclusive low-high pairs until the end pair {0, -1}, whose low
// lies above its high, and never reads past it.
TEST(DpcdRangeList, ScanStopsOnlyAtTheEndPair)
{
    // The single-address pair comes first to show that low equal to high is a real range, not the
    // end marker.
    const DpcdRange list[] = {{0x10, 0x10}, {0x20, 0x2F}, {0, -1}, {0x40, 0x4F}};
    EXPECT_TRUE(DPCD_Registers::IsInRangeList(list, 0x10));
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(list, 0x11));
    EXPECT_TRUE(DPCD_Registers::IsInRangeList(list, 0x20));
    EXPECT_TRUE(DPCD_Registers::IsInRangeList(list, 0x2F));
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(list, 0x30));
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(list, 0x40)); // after the end pair
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(list, -1));
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(nullptr, 0x10));

    // A list holding only the end pair contains nothing, not even 0.
    const DpcdRange empty[] = {{0, -1}};
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(empty, 0));
}

// ReservedRanges12 holds 0x68101, where the 1.2 map warns of a reserved address, while
// ReservedTitleRanges12 leaves it out; below that address the two lists must agree.
TEST(DpcdRangeList, TitleListLeavesTheHdcpTailOut)
{
    EXPECT_TRUE(DPCD_Registers::IsInRangeList(DPCD_Registers::ReservedRanges12, 0x68101));
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(DPCD_Registers::ReservedTitleRanges12, 0x68101));
    EXPECT_FALSE(DPCD_Registers::IsInRangeList(DPCD_Registers::ReservedTitleRanges12, 0xFFFFF));
    // Checks 426,241 addresses, 0 through 0x68100; ASSERT stops at the first disagreement, so a
    // broken list reports one address, not thousands.
    for (int32_t a = 0; a <= 0x68100; ++a)
        ASSERT_EQ(DPCD_Registers::IsInRangeList(DPCD_Registers::ReservedRanges12, a),
                  DPCD_Registers::IsInRangeList(DPCD_Registers::ReservedTitleRanges12, a))
            << std::hex << a;
}

} // namespace
