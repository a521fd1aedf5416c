// The simulated instrument through both kinds of client: the plain POSIX
// client of these tests and the platform's serial device, the way both
// programs open the port (exclusive lock, TIOCEXCL, raw 115200 8N1). Each
// behaviour below runs once per client.
#include "platform/serial_device.h"
#include "sim/tests/sim_test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::cmd;
using simtest::frame;
using simtest::payload;
using simtest::Q;
using simtest::validFrame;

namespace {

// What the table needs of a client.
class Client
{
public:
    // The operations each test uses, so one test body runs against either client.
    virtual ~Client() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool write(const Bytes &b) = 0;
    // Reads until n bytes have come or the time is up; `reads` gets the size
    // of every read that delivered bytes.
    virtual Bytes read(std::size_t n, simtest::Ms timeout, std::vector<std::size_t> *reads = nullptr) = 0;
    virtual bool waitHangUp(simtest::Ms timeout) = 0;

    // The first byte is the whole frame's length. 07 71 1C '3' '3' '9' CD reads 1 byte, then 6
    // more; a byte below 2 is returned alone.
    Bytes readFrame(simtest::Ms timeout = 3s)
    {
        Bytes f = read(1, timeout);
        if (f.empty() || f[0] < 2)
            return f;
        Bytes rest = read(f[0] - 1u, timeout);
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }
    Bytes transact(const Bytes &f)
    {
        // A failed write is recorded but the read still runs and times out.
        EXPECT_TRUE(write(f));
        return readFrame();
    }
};

class PosixClient : public Client
{
public:
    explicit PosixClient(const std::string &path) : c_(path, false) {}
    bool open() override { return c_.open(); }
    void close() override { c_.close(); }
    bool write(const Bytes &b) override { return c_.write(b); }
    Bytes read(std::size_t n, simtest::Ms timeout, std::vector<std::size_t> *reads) override
    {
        // Cleared so reads covers only this call.
        c_.lastReads().clear();
        Bytes out = c_.read(n, timeout);
        if (reads)
            *reads = c_.lastReads();
        return out;
    }
    bool waitHangUp(simtest::Ms timeout) override { return c_.waitHangUp(timeout); }

private:
    simtest::RawClient c_;
};

class SerialDeviceClient : public Client
{
public:
    using DevClock = kv::SerialDevice::Clock;
    explicit SerialDeviceClient(std::string path) : path_(std::move(path)) {}
    bool open() override { return dev_.open(path_); }
    void close() override { dev_.close(); }
    // Succeeds only when every byte is written within 1 s.
    bool write(const Bytes &b) override { return dev_.write(b.data(), b.size(), DevClock::now() + 1s) == b.size(); }
    Bytes read(std::size_t n, simtest::Ms timeout, std::vector<std::size_t> *reads) override
    {
        Bytes out;
        const auto end = DevClock::now() + timeout;
        while (out.size() < n && dev_.isOpen()) {
            const auto w = dev_.wait(-1, end);
            if (w == kv::SerialDevice::Wait::Timeout || w == kv::SerialDevice::Wait::Closed)
                break;
            std::uint8_t buf[256];
            // Asks for at most the bytes still missing, so bytes beyond n remain for the next
            // read.
            const std::size_t got = dev_.readAvailable(buf, std::min(sizeof buf, n - out.size()));
            if (got && reads)
                reads->push_back(got);
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    bool waitHangUp(simtest::Ms timeout) override
    {
        // True only when the wait reports Closed and the device has dropped its open state.
        return dev_.wait(-1, DevClock::now() + timeout) == kv::SerialDevice::Wait::Closed && !dev_.isOpen();
    }

private:
    std::string path_;
    kv::SerialDevice dev_;
};

struct ClientKind
{
    const char *name;
    std::function<std::unique_ptr<Client>(const std::string &)> make;
};

// Lets gtest print the parameter as its name.
void PrintTo(const ClientKind &k, std::ostream *os) { *os << k.name; }

const ClientKind kClients[] = {
    {"Posix", [](const std::string &p) { return std::unique_ptr<Client>(new PosixClient(p)); }},
    {"SerialDevice", [](const std::string &p) { return std::unique_ptr<Client>(new SerialDeviceClient(p)); }},
};

struct SimClients : ::testing::TestWithParam<ClientKind>
{
    sim::Instrument inst;
    // inst is declared before client, so the device exists when the client is made.
    std::unique_ptr<Client> client = GetParam().make(inst.devicePath());
    const Bytes fwReply = frame({Q, 0x1C, '3', '3', '9'});

    void SetUp() override { ASSERT_TRUE(client->open()); }
};

} // namespace

TEST_P(SimClients, FirmwareVersionAndBootLoaderStep)
{
    // QUERY_FW_VER1: 04 71 1C 6F, answered 71 1C "339".
    EXPECT_EQ(client->transact({0x04, 0x71, 0x1C, 0x6F}), (Bytes{0x07, 0x71, 0x1C, '3', '3', '9', 0xCD}));
    // BOOT_DBG_ON: 03 09 F4, answered by a frame holding only ACK.
    EXPECT_EQ(client->transact({0x03, 0x09, 0xF4}), (Bytes{0x03, 0x0C, 0xF1}));
    ASSERT_TRUE(inst.waitForHostFrames(2, 2s));
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes>{{0x71, 0x1C}, {0x09}}));
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_FW_VER1), 1u);
    EXPECT_EQ(inst.commandCount(sim::Cmd::BOOT_DBG_ON), 1u);
}

TEST_P(SimClients, BadChecksumReachesTheClient)
{
    // The fault applies once; the second transact gets the normal reply.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::badChecksum());
    const Bytes r = client->transact(cmd({0x1C}));
    ASSERT_EQ(r.size(), fwReply.size());
    EXPECT_EQ(Bytes(r.begin(), r.end() - 1), Bytes(fwReply.begin(), fwReply.end() - 1));
    EXPECT_EQ(r.back(), static_cast<std::uint8_t>(fwReply.back() + 1));
    EXPECT_FALSE(validFrame(r));
    EXPECT_EQ(client->transact(cmd({0x1C})), fwReply);
}

TEST_P(SimClients, SplitReplyArrivesInPieces)
{
    // The 7-byte reply comes as 2, then 3, then the remaining 2, with 250 ms before each later
    // piece.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::split({2, 3}, 250));
    ASSERT_TRUE(client->write(cmd({0x1C})));
    std::vector<std::size_t> reads;
    const auto t0 = simtest::Clock::now();
    EXPECT_EQ(client->read(fwReply.size(), 3s, &reads), fwReply);
    // Two gaps of 250 ms: the pieces cannot come in fewer reads.
    EXPECT_GE(simtest::Clock::now() - t0, 400ms);
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], 2u);
    EXPECT_EQ(reads[1], 3u);
    const auto t = inst.transcript();
    EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const sim::TranscriptEntry &e) {
        return e.dir == sim::Direction::ToHost && e.note.find("split") != std::string::npos;
    }));
}

TEST_P(SimClients, GarbageAndZerosBeforeTheReply)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::garbage({0x55, 0xAA, 0x13}));
    // nth 2 puts zeros, 100 ms late, on the second QUERY_FW_VER1; the first gets the garbage, in
    // loop order.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::zeros(2).withDelay(100), 2);
    for (const Bytes &prefix : {Bytes{0x55, 0xAA, 0x13}, Bytes{0, 0}}) {
        ASSERT_TRUE(client->write(cmd({0x1C})));
        Bytes want = prefix;
        want.insert(want.end(), fwReply.begin(), fwReply.end());
        EXPECT_EQ(client->read(want.size(), 3s), want);
    }
}

TEST_P(SimClients, CloseAndReopenKeepWorking)
{
    // SetUp opens round 0; each close must be seen by the simulator before the next open, so the
    // count reaches 5.
    for (int round = 0; round < 5; ++round) {
        if (round > 0) {
            ASSERT_TRUE(client->open()) << "round " << round;
        }
        EXPECT_EQ(client->transact(cmd({0x1C})), fwReply) << "round " << round;
        client->close();
        ASSERT_TRUE(inst.waitForClientOpen(false, 3s));
    }
    EXPECT_EQ(inst.clientOpenCount(), 5u);
}

TEST_P(SimClients, HangUpClosesTheLine)
{
    // Hanging up removes the device path, so reopening fails.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::hangUp());
    ASSERT_TRUE(client->write(cmd({0x1C})));
    EXPECT_TRUE(client->waitHangUp(3s));
    EXPECT_TRUE(inst.isHungUp());
    struct stat st{};
    EXPECT_NE(::stat(inst.devicePath().c_str(), &st), 0); // the device is gone
    client->close();
    EXPECT_FALSE(client->open());
}

// Each test runs once per client, named Posix and SerialDevice.
INSTANTIATE_TEST_SUITE_P(BothClients, SimClients, ::testing::ValuesIn(kClients),
                         [](const ::testing::TestParamInfo<ClientKind> &i) { return std::string(i.param.name); });
