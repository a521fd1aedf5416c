// The test groups as the instrument numbers them, and the diagram of each
// HDCP test.
#include "cts/test_groups.h"

#include <gtest/gtest.h>

namespace {

TEST(TestGroups, CaptionsBasesAndNames)
{
    // Base is the id of a group's first test, so link layer ids run from 0 to 34, and 128 + 4 =
    // 132 keeps receiver and repeater ids contiguous.
    const auto &g = cts::TestGroups();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_STREQ(g[0].Caption, "Link layer tests");
    EXPECT_EQ(g[0].Base, 0);
    ASSERT_EQ(g[0].Names.size(), 35u);
    EXPECT_EQ(g[0].Names[0], "(5.2.1.1) Read One Byte from Valid DPCD Address");
    // Names keep the raw 0x96 byte as it is.
    EXPECT_EQ(g[0].Names[22], "(5.4.1.2) Main Stream Data Unpacking and Unstuffing \x96 Least Packed TU");
    EXPECT_EQ(g[0].Names[23], "(5.4.1.3) Main Stream Data Unpacking and Unstuffing \x96 Most Packed TU");
    EXPECT_EQ(g[0].Names[34], "(7.2.1.7) Main Link Channel Coding");
    EXPECT_STREQ(g[1].Caption, "HDCP Tests (for receivers)");
    EXPECT_EQ(g[1].Base, 128);
    ASSERT_EQ(g[1].Names.size(), 4u);
    EXPECT_EQ(g[1].Names[3], "(2A-04) Regular Procedure: Encryption Disable Bootstrapping");
    EXPECT_STREQ(g[2].Caption, "HDCP Tests (for repeaters)");
    EXPECT_EQ(g[2].Base, 132);
    ASSERT_EQ(g[2].Names.size(), 18u);
    EXPECT_EQ(g[2].Names[8], "(3C-09) Irregular Procedure: (Second part of Authentication) Verify R0'");
    EXPECT_EQ(g[2].Names[17], "(3C-18) Irregular Procedure: (Second part of Authentication) MAX_CASCADE_EXCEEDED");
}

TEST(TestGroups, ConnectionPictureOfEachId)
{
    // Only ids 129 through 150 map to a picture; 128, the link layer ids, ids of 151 and above,
    // and negative ids give -1.
    struct Case {
        int id, picture;
    } cases[] = {{0, -1},  {1, -1},  {35, -1}, {128, -1}, {129, 0}, {132, 0}, {133, 1}, {134, 2},
                 {135, 2}, {136, 1}, {139, 1}, {140, 3},  {141, 3}, {142, 4}, {143, 5}, {150, 5},
                 {151, -1}, {255, -1}, {-5, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(cts::ConnectionPictureForId(c.id), c.picture) << c.id;
}

} // namespace
