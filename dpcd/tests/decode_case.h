#pragma once
// One whole decoder text per case: mode, flag, address, value and write
// flag in, the exact text out. The cases are instantiated per area.
#include <gtest/gtest.h>

#include <ostream>

#include "dpcd/dpcd_registers.h"

struct DecodeCase {
    int32_t mode;
    int32_t address;
    uint8_t value;
    bool isWrite;
    const char *expected;
    bool detailedCapInfo = false;
};

inline void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << "mode " << c.mode << " address 0x" << std::hex << c.address << " value 0x"
        << int(c.value) << (c.isWrite ? " write" : " read")
        << (c.detailedCapInfo ? " detailed" : "");
}

class DecodeByteText : public testing::TestWithParam<DecodeCase> {};

// A register title per address, exact.
struct TitleCase {
    int32_t address;
    const char *title;
};

inline void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << "address 0x" << std::hex << c.address;
}
