// The simulator's tests share this: command frames built by the test, and a
// fixture with a connected instrument and raw client.
#pragma once

#include "sim/instrument.h"
#include "sim/tests/raw_client.h"

#include <gtest/gtest.h>

namespace simtest {

using namespace std::chrono_literals;

constexpr std::uint8_t Q = 0x71;

inline Bytes cmd(std::initializer_list<std::uint8_t> rest)
{
    Bytes p{Q};
    p.insert(p.end(), rest);
    return frame(p);
}

inline Bytes cmdv(std::uint8_t code, const Bytes &args)
{
    Bytes p{Q, code};
    p.insert(p.end(), args.begin(), args.end());
    return frame(p);
}

// A connected instrument and client.
struct Fixture : ::testing::Test
{
    sim::Instrument inst;
    RawClient client{inst.devicePath()};

    void SetUp() override
    {
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(inst.waitForClientOpen(true, 3s));
    }
    // Sends a command and returns the reply's payload (checked frame).
    Bytes ask(const Bytes &f)
    {
        Bytes r = client.transact(f);
        EXPECT_TRUE(validFrame(r)) << sim::wire::hex(r);
        return payload(r);
    }
    Bytes startTest(std::uint8_t id, std::uint8_t fill = 0)
    {
        Bytes args{id};
        for (int i = 0; i < 17; ++i)
            args.push_back(static_cast<std::uint8_t>(fill + i));
        return ask(cmdv(0x10, args));
    }
};

using SimInstrument = Fixture;

inline const Bytes kAck{Q, 0x0C};
inline const Bytes kNack{Q, 0x0B};

} // namespace simtest
