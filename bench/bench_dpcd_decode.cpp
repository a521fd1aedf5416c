// Mean time of one DecodeByte call over the whole 20-bit DPCD space, in the
// DPCD 1.1 map and in the 1.2 map with and without the detailed port area.
// Prints the figures; it asserts nothing.
#include <chrono>
#include <cstdio>
#include <string>

#include "dpcd/dpcd_registers.h"

namespace {

double MeanMicroseconds(DPCD_Registers &decoder, size_t &sink)
{
    constexpr int32_t kAddresses = 0x100000;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t a = 0; a < kAddresses; ++a)
        sink += decoder.DecodeByte(a, static_cast<uint8_t>(a * 37), false).size();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kAddresses;
}

} // namespace

int main()
{
    size_t sink = 0; // keeps the calls from being optimised away
    const struct {
        const char *name;
        int32_t mode;
        bool detailed;
    } runs[] = {{"DPCD 1.1", 11, false},
                {"DPCD 1.2, DetailedCapInfo clear", 12, false},
                {"DPCD 1.2, DetailedCapInfo set", 12, true}};
    for (const auto &run : runs) {
        DPCD_Registers decoder(run.mode, run.detailed);
        const double us = MeanMicroseconds(decoder, sink);
        std::printf("%-34s %.3f us per DecodeByte (2^20 addresses)\n", run.name, us);
    }
    std::printf("(total text length %zu)\n", sink);
    return 0;
}
