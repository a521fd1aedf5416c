/*
 * Holds the test names of each tab as Windows-1252 tables and binds them into three groups, each
 * with a caption and an id base. A test's id is its group's base plus its 1-based row, so the
 * order of a table is the order of its ids. ConnectionPictureForId maps an HDCP id to a diagram
 * index through a table of id ranges.
 */
#include "cts/test_groups.h"

namespace cts {

namespace {

// Base 0, so these 35 entries are ids 1 to 35 in this order. No diagram range covers those ids.
const std::vector<std::string> kLinkLayerNames = {
    "(5.2.1.1) Read One Byte from Valid DPCD Address",
    "(5.2.1.2) DPCD Receiver Capability Read (Read Twelve Bytes from Valid DPCD Address)",
    "(5.2.1.3) Write One Byte to Valid DPCD Address",
    "(5.2.1.4) Write Nine Bytes to Valid DPCD Addresses",
    "(5.2.1.5) Write EDID Offset (One Byte I2C-Over-Aux Write)",
    "(5.2.1.6) Read One EDID Byte (One Byte I2C-Over-Aux Read)",
    "(5.2.1.7) EDID Read (1 Byte I2C-Over-Aux Segment Write, 1 Byte I2C-Over-Aux Offset Write, 128 Byte "
    "I2C-Over-Aux Read)",
    "(5.2.1.8) Illegal Aux Request Syntax",
    "(5.2.1.9) Glitch Rejection",
    "(5.2.1.10) Interleaved EDID and DPCD Receiver Capability Read",
    "(5.2.1.11) Downstream Stop on MOT Reset",
    "(5.2.1.12) Downstream Stop on Timeout",
    "(5.3.1.1) Successful Link Training at All Supported Lane Counts and Link Speeds",
    "(5.3.1.2) Successful Link Training with Request of Higher Differential Voltage Swing During Clock Recovery "
    "Sequence",
    "(5.3.1.3) Successful Link Training to a Lower Link Rate Due To Clock Recovery Lock Failure During Clock "
    "Recovery Sequence",
    "(5.3.1.4) Successful Link Training with Request of a Change to Pre-Emphasis and/or Voltage Swing Setting "
    "During Channel Equalization Sequence",
    "(5.3.1.5) Successful Link Training at Lower Link Rate Due to Loss of Symbol Lock During Channel Equalization "
    "Sequence",
    "(5.3.1.6) Lane Count Reduction",
    "(5.3.1.7) Lane Count Increase",
    "(5.3.2.1) IRQ_HPD Pulse Due to Loss of Symbol Lock and Clock Recovery Lock",
    "(5.3.2.2) IRQ HPD Pulse Due to Loss of Inter-lane Alignment Lock",
    "(5.4.1.1) Pixel data reconstruction",
    // 0x96 is the en dash in Windows-1252.
    "(5.4.1.2) Main Stream Data Unpacking and Unstuffing \x96 Least Packed TU",
    "(5.4.1.3) Main Stream Data Unpacking and Unstuffing \x96 Most Packed TU",
    "(5.4.1.4) Pixel Clock Recovery",
    "(5.4.2) Main Video Stream Format Change Handling",
    "(5.4.3.1) Entering and Exiting Power Save Mode",
    "(5.4.3.2) Resumption of Main Link Activity After Extended Idle",
    "(7.2.1.1) Sink Organizationally Unique Identifier (OUI)",
    "(7.2.1.2) Sink Count",
    "(7.2.1.3) Sink Status",
    "(7.2.1.4) Symbol Error Count",
    "(7.2.1.5) Device Identifications",
    "(7.2.1.6) Number of Receiver Ports",
    "(7.2.1.7) Main Link Channel Coding",
};

// Base 128, so these four entries are ids 129 to 132. That ends exactly where the repeater base
// begins, so the two groups' ids do not overlap.
const std::vector<std::string> kReceiverNames = {
    "(2A-01) Regular Procedure: With Transmitter",
    "(2A-02) Irregular Procedure: (First Part of Authentication) New Authentication",
    "(2A-03) Irregular Procedure: (Link Integrity Check) New Authentication",
    "(2A-04) Regular Procedure: Encryption Disable Bootstrapping",
};

// Base 132, so these eighteen entries are ids 133 to 150. Id 150 is the last id the diagram ranges
// cover.
const std::vector<std::string> kRepeaterNames = {
    "(3C-01) Regular Procedure: Transmitter - DUT - Receiver",
    "(3C-02) Regular Procedure: HPD Propagation when an Active Receiver is Disconnected and Reconnected Downstream",
    "(3C-03) Regular Procedure: HPD Propagation when an Active Receiver is Disconnected Downstream",
    "(3C-04) Regular Procedure: HPD Propagation when an Active Receiver is Connected Downstream",
    "(3C-05) Irregular Procedure: (First part of Authentication) New Authentication",
    "(3C-06) Irregular Procedure: (Second part of Authentication) New Authentication",
    "(3C-07) Irregular Procedure: (Link Integrity Check) New Authentication",
    "(3C-08) Irregular Procedure: (Second part of Authentication) Verify Bksv",
    "(3C-09) Irregular Procedure: (Second part of Authentication) Verify R0'",
    "(3C-10) Regular Procedure: Transmitter - DUT - Repeater",
    "(3C-11) Regular Procedure: HPD After Writing Aksv",
    "(3C-12) Regular Procedure: HPD After Reading R0'",
    "(3C-13) Regular Procedure: HPD After Starting Third part of Authentication",
    "(3C-14) Irregular Procedure: (Second part of Authentication) Verify V'",
    "(3C-15) Irregular Procedure: (Second part of Authentication) DEVICE_COUNT",
    "(3C-16) Irregular Procedure: (Second part of Authentication) DEPTH",
    "(3C-17) Irregular Procedure: (Second part of Authentication) MAX_DEVS_EXCEEDED",
    "(3C-18) Irregular Procedure: (Second part of Authentication) MAX_CASCADE_EXCEEDED",
};

} // namespace

const std::vector<TestGroup> &TestGroups()
{
    // Built on the first call and kept for the program's life. Each Names member is a reference to
    // one of the namespace-scope tables above, so the strings exist once and every group refers to
    // them.
    static const std::vector<TestGroup> groups = {
        {"Link layer tests", 0, kLinkLayerNames},
        {"HDCP Tests (for receivers)", 128, kReceiverNames},
        {"HDCP Tests (for repeaters)", 132, kRepeaterNames},
    };
    return groups;
}

int ConnectionPictureForId(int id)
{
    struct Range {
        int first, last, picture;
    };
    // The inclusive ranges are disjoint and together cover 129 to 150 with no gap. Receiver ids
    // all map to 0, and repeater ids map by row: row 1 is 1, rows 2-3 are 2, rows 4-7 are 1, rows
    // 8-9 are 3, row 10 is 4, and rows 11-18 are 5.
    static const Range kRanges[] = {
        {129, 132, 0}, {133, 133, 1}, {134, 135, 2}, {136, 139, 1}, {140, 141, 3}, {142, 142, 4}, {143, 150, 5},
    };
    // A linear scan that returns the first range containing the id. Example: id 141 (repeater row
    // 9, "3C-09") falls in 140..141, so the result is 3.
    for (const Range &r : kRanges)
        if (id >= r.first && id <= r.last)
            return r.picture;
    // Returned for link-layer ids 1-35, for anything up to 128, and for anything above 150.
    return -1;
}

} // namespace cts
