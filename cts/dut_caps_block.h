#pragma once
// The DUT capability block of a run: 20 bytes built once at the Run Tests
// click from the capability boxes, the "Show print packets" tick and the
// most packed timings. Its first 17 bytes follow the test id in every test
// start; the run log's capability lines are read back from it, so they say
// what the instrument was told.
#include <array>
#include <cstdint>

namespace cts {

using DutCapsBlock = std::array<uint8_t, 20>;
constexpr int kDutCapsSent = 17;

constexpr uint8_t DUTCAP_MULTI_SEGMENT_EDID = 1 << 5;  // byte 6
constexpr uint8_t DUTCAP_REPEATER_NO_DEVICES = 1 << 6; // byte 6
constexpr uint8_t DUTCAP_MORE_OUTPUT_PORTS = 1 << 7;   // byte 6
constexpr uint8_t DUTCAP_FIXED_TIMING = 1 << 6;        // byte 7
constexpr uint8_t DUTCAP_PRINT_PACKETS = 1 << 7;       // byte 7

struct DutCapsInput {
    bool MultipleEdidSegments = false; // CB_MultipleEDIDSegments
    bool RepeaterNoDevices = false;    // CB_RepeaterNoDevs
    bool MoreOutputPorts = false;      // CB_MoreRepeaterPorts
    bool FixedTiming = false;          // CH_FixedTiming
    bool PrintPackets = false;         // Showprintpackets1
    int Lane1Index = 0;
    int Lane2Index = 0;
    int Lane4Index = 0;
};

DutCapsBlock BuildDutCapsBlock(const DutCapsInput &in);

// The four Yes/No lines that open each test's run log, from the bits sent.
bool HasCap(const DutCapsBlock &caps, int byte, uint8_t bit);

} // namespace cts
