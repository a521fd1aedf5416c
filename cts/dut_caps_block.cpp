#include "cts/dut_caps_block.h"

namespace cts {

DutCapsBlock BuildDutCapsBlock(const DutCapsInput &in)
{
    DutCapsBlock caps {};
    if (in.MultipleEdidSegments)
        caps[6] |= DUTCAP_MULTI_SEGMENT_EDID;
    if (in.RepeaterNoDevices)
        caps[6] |= DUTCAP_REPEATER_NO_DEVICES;
    if (in.MoreOutputPorts)
        caps[6] |= DUTCAP_MORE_OUTPUT_PORTS;
    if (in.FixedTiming)
        caps[7] |= DUTCAP_FIXED_TIMING;
    if (in.PrintPackets)
        caps[7] |= DUTCAP_PRINT_PACKETS;
    // A list without a choice reports -1 + its first row; the byte carries
    // whatever index the dialog gives, as the instrument always got it.
    caps[12] = static_cast<uint8_t>(in.Lane1Index);
    caps[13] = static_cast<uint8_t>(in.Lane2Index);
    caps[14] = static_cast<uint8_t>(in.Lane4Index);
    return caps;
}

bool HasCap(const DutCapsBlock &caps, int byte, uint8_t bit) { return (caps[byte] & bit) != 0; }

} // namespace cts
