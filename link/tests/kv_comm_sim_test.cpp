// The link against the simulated instrument's own answers. What the link
// makes of scripted bytes, faults and damage runs against the simulator
// and a bare pseudo-terminal alike (kv_comm_requests_test.cpp).
#include "link/tests/link_test_support.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

using namespace linktest;

TEST(LinkWithInstrument, VersionQueryAndLegacyProbeAsTheInstrumentAnswers)
{
    sim::Instrument inst;
    KV_Comm comm(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);
    ASSERT_TRUE(inst.waitForClientOpen(true, 2s));

    inst.setFirmwareVersion("412");
    char version[3] = {'x', 'x', 'x'};
    Completions query;
    comm.QueryFirmwareVersion(version, query.fn());
    ASSERT_TRUE(query.wait());
    EXPECT_EQ(query.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(std::string(version, 3), "412");
    EXPECT_EQ(inst.hostFrames().back(), (Bytes {0x71, 0x1C}));

    const struct {
        sim::LegacyProbe answer;
        int status;
    } cases[] = {
        {sim::LegacyProbe::Answer, COMM_OK},
        {sim::LegacyProbe::Refuse, COMM_REFUSED},
        {sim::LegacyProbe::Silent, COMM_NO_RESPONSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        inst.setLegacyProbe(c.answer);
        Completions probe;
        comm.QueryMlfwVersion(probe.fn());
        ASSERT_TRUE(probe.wait());
        EXPECT_EQ(probe.statuses, std::vector<int> {c.status});
        EXPECT_EQ(inst.hostFrames().back(), (Bytes {0xE0, 0xA2}));
    }
}
