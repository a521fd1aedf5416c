#include <gtest/gtest.h>

#include <string>

#include "dpcd/dpcd_registers.h"

namespace {

// The text holds the value line and ends with CR LF, in every mode that
// decodes.
testing::AssertionResult IsWholeText(const std::string &text, uint8_t value)
{
    char head[16];
    std::snprintf(head, sizeof head, " := 0x%.2x\r\n", value);
    if (text.find(head) == std::string::npos)
        return testing::AssertionFailure() << "no value line: " << text;
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return testing::AssertionFailure() << "no closing CR LF: " << text;
    return testing::AssertionSuccess();
}

// Every address of the 20-bit space in both maps, with values and write flags
// varying from address to address; the sanitizers watch every call.
TEST(DpcdDecodeSweep, WholeAddressSpaceInBothMaps)
{
    for (int32_t mode : {11, 12}) {
        DPCD_Registers decoder(mode);
        for (int32_t a = 0; a <= 0xFFFFF; ++a) {
            decoder.DetailedCapInfo = ((a >> 2) & 1) != 0;
            const uint8_t value = static_cast<uint8_t>(a * 37 + (a >> 8));
            const bool isWrite = ((a >> 1) & 1) != 0;
            const std::string text = decoder.DecodeByte(a, value, isWrite);
            if (const auto whole = IsWholeText(text, value); !whole)
                FAIL() << "mode " << mode << " address 0x" << std::hex << a << ": "
                       << whole.message();
        }
    }
}

// Every value at addresses picked from each area of both maps.
TEST(DpcdDecodeSweep, AllValuesAtSampleAddresses)
{
    const int32_t addresses[] = {
        0x000,   0x001,   0x002,   0x003,   0x005,   0x00C,   0x00E,   0x023,   0x030,
        0x050,   0x060,   0x080,   0x083,   0x085,   0x08F,   0x0A0,   0x102,   0x10B,
        0x120,   0x121,   0x125,   0x1A1,   0x200,   0x201,   0x202,   0x203,   0x206,
        0x20E,   0x211,   0x218,   0x221,   0x22A,   0x232,   0x233,   0x246,   0x248,
        0x249,   0x250,   0x259,   0x262,   0x270,   0x271,   0x273,   0x27A,   0x290,
        0x292,   0x299,   0x2C5,   0x303,   0x309,   0x30B,   0x40B,   0x503,   0x600,
        0x1000,  0x17FF,  0x2003,  0x200C,  0x009,   0x10F,   0x1C0,   0x20C,
        0x22C,   0x2002,  0x2005,  0x308,   0x505,  0x68000, 0x68028, 0x68029, 0x6802A, 0x6802B,
        0x6803B, 0x68100, 0x68101, 0x70000, 0x80000, 0xFFFFF};
    for (int32_t mode : {11, 12}) {
        for (bool detailed : {false, true}) {
            DPCD_Registers decoder(mode, detailed);
            for (int32_t a : addresses) {
                for (int v = 0; v < 256; ++v) {
                    const uint8_t value = static_cast<uint8_t>(v);
                    ASSERT_TRUE(IsWholeText(decoder.DecodeByte(a, value, v & 1), value))
                        << "mode " << mode << " address 0x" << std::hex << a << " value 0x" << v;
                }
            }
        }
    }
}

// Addresses outside the DPCD space are not expected from the hosts, but
// must still decode to a text rather than misbehave.
TEST(DpcdDecodeSweep, AddressesOutsideTheSpace)
{
    for (int32_t mode : {11, 12}) {
        DPCD_Registers decoder(mode);
        for (int32_t a : {-1, -0x68000, 0x100000, 0x7FFFFFFF, INT32_MIN}) {
            const std::string text = decoder.DecodeByte(a, 0xff, true);
            EXPECT_NE(text.find("Unhandled NATIVE address"), std::string::npos) << a;
        }
    }
}

} // namespace
