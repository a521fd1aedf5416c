// The simulated instrument through the platform's serial device, the way both
// programs open the port (exclusive lock, TIOCEXCL, raw 115200 8N1).
#include "platform/serial_device.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = kv::SerialDevice::Clock;

namespace {

// True only when every byte is written before the one-second deadline.
bool send(kv::SerialDevice &dev, const Bytes &b)
{
    return dev.write(b.data(), b.size(), Clock::now() + 1s) == b.size();
}

// Reads until n bytes have come, the time is up or the device closes.
Bytes readBytes(kv::SerialDevice &dev, std::size_t n, std::chrono::milliseconds timeout,
                std::vector<std::size_t> *reads = nullptr)
{
    Bytes out;
    const auto end = Clock::now() + timeout;
    while (out.size() < n && dev.isOpen()) {
        const auto w = dev.wait(-1, end);
        if (w == kv::SerialDevice::Wait::Timeout || w == kv::SerialDevice::Wait::Closed)
            break;
        std::uint8_t buf[256];
        // The read is capped at the bytes still missing, so nothing past n is consumed. Each
        // nonempty chunk size is recorded, so split replies show their boundaries.
        const std::size_t got = dev.readAvailable(buf, std::min(sizeof buf, n - out.size()));
        if (got && reads)
            reads->push_back(got);
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// A length byte below 2 ends the frame there. Each of the two reads gets the full timeout, so a
// frame can take up to twice it.
Bytes readFrame(kv::SerialDevice &dev, std::chrono::milliseconds timeout = 3s)
{
    Bytes f = readBytes(dev, 1, timeout);
    if (f.empty() || f[0] < 2)
        return f;
    Bytes rest = readBytes(dev, f[0] - 1u, timeout);
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

} // namespace

TEST(SimSerialDevice, FirmwareVersionQueryAndBootLoaderStep)
{
    sim::Instrument inst;
    kv::SerialDevice dev;
    ASSERT_TRUE(dev.open(inst.devicePath())) << dev.error();
    // Checksum: 0x04 + 0x71 + 0x1C + 0x6F = 256, which is 0 modulo 256.
    ASSERT_TRUE(send(dev, {0x04, 0x71, 0x1C, 0x6F}));
    // 7 + 0x71 + 0x1C + '3' + '3' + '9' = 307, and 307 + 0xCD = 512, again 0 modulo 256.
    EXPECT_EQ(readFrame(dev), (Bytes{0x07, 0x71, 0x1C, '3', '3', '9', 0xCD}));
    ASSERT_TRUE(send(dev, {0x03, 0x09, 0xF4}));
    EXPECT_EQ(readFrame(dev), (Bytes{0x03, 0x0C, 0xF1}));
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_FW_VER1), 1u);
    EXPECT_EQ(inst.commandCount(sim::Cmd::BOOT_DBG_ON), 1u);
}

TEST(SimSerialDevice, ScriptedFaultsReachTheDevice)
{
    sim::Instrument inst;
    kv::SerialDevice dev;
    ASSERT_TRUE(dev.open(inst.devicePath())) << dev.error();
    const Bytes good{0x07, 0x71, 0x1C, '3', '3', '9', 0xCD};

    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::badChecksum());
    ASSERT_TRUE(send(dev, {0x04, 0x71, 0x1C, 0x6F}));
    // The bad checksum is 0xCE, one more than the good 0xCD.
    EXPECT_EQ(readFrame(dev), (Bytes{0x07, 0x71, 0x1C, '3', '3', '9', 0xCE}));

    // The first 3 bytes come alone, then the rest after 200 ms, so the first recorded read is
    // exactly 3.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::split({3}, 200));
    ASSERT_TRUE(send(dev, {0x04, 0x71, 0x1C, 0x6F}));
    std::vector<std::size_t> reads;
    EXPECT_EQ(readBytes(dev, good.size(), 3s, &reads), good);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0], 3u);

    // Two zero bytes, delayed 100 ms, come before the intact frame.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::zeros(2).withDelay(100));
    ASSERT_TRUE(send(dev, {0x04, 0x71, 0x1C, 0x6F}));
    Bytes want{0, 0};
    want.insert(want.end(), good.begin(), good.end());
    EXPECT_EQ(readBytes(dev, want.size(), 3s), want);
}

TEST(SimSerialDevice, CloseAndReopenKeepWorking)
{
    sim::Instrument inst;
    kv::SerialDevice dev;
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(dev.open(inst.devicePath())) << "round " << round << ": " << dev.error();
        ASSERT_TRUE(send(dev, {0x04, 0x71, 0x1C, 0x6F}));
        EXPECT_EQ(readFrame(dev), (Bytes{0x07, 0x71, 0x1C, '3', '3', '9', 0xCD})) << "round " << round;
        dev.close();
        // Each round waits until the instrument reports the client closed, and the open count
        // below ends at one per round.
        ASSERT_TRUE(inst.waitForClientOpen(false, 3s));
    }
    EXPECT_EQ(inst.clientOpenCount(), 5u);
}

TEST(SimSerialDevice, HangUpClosesTheDevice)
{
    sim::Instrument inst;
    kv::SerialDevice dev;
    ASSERT_TRUE(dev.open(inst.devicePath())) << dev.error();
    // After the hang-up fault, wait reports Closed, the device closes itself, and a new open
    // fails.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::hangUp());
    ASSERT_TRUE(send(dev, {0x04, 0x71, 0x1C, 0x6F}));
    EXPECT_EQ(dev.wait(-1, Clock::now() + 3s), kv::SerialDevice::Wait::Closed);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_FALSE(dev.open(inst.devicePath()));
}
