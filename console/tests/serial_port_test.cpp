/*
 * Tests serialport_t against a pseudo-terminal pair. An open port receives in the background into
 * a 2047-byte ring, and read takes bytes from that ring with a per-byte time-out. Failures leave a
 * numeric code that get_error returns. Code 5 and code 1 read the same again, while codes 4, 3 and
 * 14 read once and then 0. Writes are blocked on a thread until its 14 has been read back. A
 * hang-up of the far end moves the port to Stopped. serialportenum_t lists extra ports taken from
 * an environment variable.
 */
#include "console/serial_port.h"
#include "console/serial_port_enum.h"
#include "console/tests/console_test_support.h"
#include "tests/pty_pair.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <numeric>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using consoletest::waitFor;

namespace {
// Counts the entries of /proc/self/fd, including the directory's own entries and its own
// descriptor, so only differences between two calls mean anything.
int openDescriptors()
{
    int n = 0;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}
} // namespace

TEST(SerialPort, BytesArriveInOrderAndWritesReachTheFarEnd)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serialport_t port("Test port", pty.path());
    ASSERT_TRUE(port.open()) << port.get_error();
    EXPECT_EQ(port.get_state(), serialport_t::Running);
    EXPECT_STREQ(port.get_name(), "Test port");

    std::vector<uint8_t> bytes = {0x04, 0x71, 0x0C, 0x7F, 0x11, 0x13, 0x0D, 0x00, 0xFF};
    pty.send(bytes);
    std::vector<uint8_t> got(bytes.size());
    int n = -1;
    EXPECT_TRUE(port.read(got.data(), static_cast<int>(got.size()), &n, 2000));
    EXPECT_EQ(n, static_cast<int>(bytes.size()));
    EXPECT_EQ(got, bytes);

    uint32_t written = 0;
    EXPECT_TRUE(port.write(bytes.data(), static_cast<int>(bytes.size()), &written));
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(pty.receive(bytes.size()), bytes);
}

TEST(SerialPort, ABurstLargerThanTheRingLeaves2047Bytes)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serialport_t port("p", pty.path());
    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    std::vector<uint8_t> burst(3000);
    std::iota(burst.begin(), burst.end(), 0);
    pty.send(burst);
    // received counts all 3000 bytes, yet only the first 2047 stay; the other 953 found the ring
    // full.
    ASSERT_TRUE(waitFor([&] { return port.received() == burst.size(); }));
    EXPECT_EQ(port.buffered(), 2047);

    std::vector<uint8_t> got(2047);
    ASSERT_TRUE(port.read(got.data(), 2047, nullptr, 2000));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), burst.begin()));
    uint8_t next = 0;
    // Reception still goes on after the overflow, as the later 0xAA shows.
    EXPECT_FALSE(port.read(&next, 1, nullptr, 100)); // the bytes that found the ring full are gone
    EXPECT_EQ(port.get_error(), 14);
    pty.send({0xAA});
    ASSERT_TRUE(port.read(&next, 1, nullptr, 3000));
    EXPECT_EQ(next, 0xAA);
}

TEST(SerialPort, RecordedCodesAndWhatTheyBlock)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    {
        kv::SerialDevice holder;
        ASSERT_TRUE(holder.open(pty.path()));
        serialport_t port("p", pty.path());
        EXPECT_FALSE(port.open());
        // Another holder has the device open, so open fails with 5, and reading the code does not
        // clear it.
        EXPECT_EQ(port.get_error(), 5);
        EXPECT_EQ(port.get_error(), 5); // sticky
        holder.close();
        // The port object still fails to open even after the holder lets go.
        EXPECT_FALSE(port.open());
    }

    serialport_t port("p", pty.path());
    uint8_t b = 1;
    // On a port that was never opened, write records 4, which reads back once as 4 and then as 0;
    // close then records 2.
    EXPECT_FALSE(port.write(&b, 1, nullptr)); // closed
    EXPECT_EQ(port.get_error(), 4);
    EXPECT_EQ(port.get_error(), 0);
    EXPECT_FALSE(port.close());
    EXPECT_EQ(port.get_error(), 2);

    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    // A second open of a running port records 3.
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.get_error(), 3);
    EXPECT_EQ(port.get_error(), 0);
    EXPECT_EQ(port.get_state(), serialport_t::Running);
    EXPECT_TRUE(port.write(&b, 1, nullptr));

    // A 3-byte read of an idle line: one time-out of 100 ms, not three.
    uint8_t buf[3];
    int got = -1;
    auto t0 = Clock::now();
    EXPECT_FALSE(port.read(buf, 3, &got, 100));
    EXPECT_GE(Clock::now() - t0, 95ms);
    EXPECT_EQ(got, 0);
    // Once the 14 has been read back, the next write goes through.
    EXPECT_FALSE(port.write(&b, 1, nullptr)); // this thread's 14 blocks it until read back
    EXPECT_EQ(port.get_error(), 14);
    EXPECT_TRUE(port.write(&b, 1, nullptr));

    // The second stop records 4; close after a stop still succeeds and leaves the state Closed.
    EXPECT_TRUE(port.stop());
    EXPECT_FALSE(port.stop());
    EXPECT_EQ(port.get_error(), 4);
    EXPECT_TRUE(port.close());
    EXPECT_EQ(port.get_state(), serialport_t::Closed);

    serialport_t bad("p", pty.path());
    // A null buffer records 1, and a later open fails with 1 still recorded; a negative count also
    // records 1.
    EXPECT_FALSE(bad.read(nullptr, 1, nullptr, 10));
    EXPECT_EQ(bad.get_error(), 1);
    EXPECT_FALSE(bad.open()); // 1 stays
    EXPECT_EQ(bad.get_error(), 1);
    serialport_t negative("p", pty.path());
    EXPECT_FALSE(negative.write(buf, -1, nullptr));
    EXPECT_EQ(negative.get_error(), 1);

    // /dev/null opens as a device but is not a terminal, so open fails with 5.
    serialport_t notTty("p", "/dev/null");
    EXPECT_FALSE(notTty.open());
    EXPECT_EQ(notTty.get_error(), 5);
}

TEST(SerialPort, RingBytesSurviveCloseAndReopen)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // Bytes already in the ring stay across close and open, so they come first, before byte 4 sent
    // after reopening.
    serialport_t port("p", pty.path());
    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    pty.send({1, 2, 3});
    ASSERT_TRUE(waitFor([&] { return port.buffered() == 3; }));
    ASSERT_TRUE(port.close());
    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    pty.send({4});
    uint8_t got[4] = {};
    ASSERT_TRUE(port.read(got, 4, nullptr, 2000));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), (std::vector<uint8_t> {1, 2, 3, 4}));
}

TEST(SerialPort, HangUpStopsEverythingButCloseStillReleases)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const int before = openDescriptors();
    {
        serialport_t port("p", pty.path());
        const int idle = openDescriptors(); // with the object's own wake-up pipe
        ASSERT_TRUE(port.open()) << "port error " << port.get_error();
        EXPECT_GT(openDescriptors(), idle);
        pty.hangUp();
        // The hang-up stops the port without any call; after that, every operation fails, and
        // close returns false within 2 s.
        ASSERT_TRUE(waitFor([&] { return port.get_state() == serialport_t::Stopped; }));
        EXPECT_EQ(port.get_error(), 0); // 16 reads as 0 and stays
        uint8_t b = 0;
        EXPECT_FALSE(port.write(&b, 1, nullptr));
        EXPECT_FALSE(port.read(&b, 1, nullptr, 10));
        EXPECT_FALSE(port.stop());
        EXPECT_FALSE(port.open());
        auto t0 = Clock::now();
        EXPECT_FALSE(port.close());
        EXPECT_LT(Clock::now() - t0, 2s);
        EXPECT_EQ(port.get_error(), 0);
        // Close has released every descriptor the port had opened on the device, and the hang-up
        // closed the pty pair's two.
        EXPECT_EQ(openDescriptors(), idle - 2); // the pty pair's two are gone as well
    }
    // Destroying the port also closes its wake-up pipe, so only the pty pair's two are missing
    // from the starting count.
    EXPECT_EQ(openDescriptors(), before - 2);
}

TEST(SerialPort, IdleReadsOnOneThreadNeverFailWritesOnAnother)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serialport_t port("p", pty.path());
    ASSERT_TRUE(port.open()) << "port error " << port.get_error();
    std::atomic<bool> done {false};
    std::atomic<int> idleReads {0};
    // The receiver keeps reading with a 10 ms bound, so it keeps getting 14 on its own thread; the
    // writer on this thread must never fail because of it.
    std::thread receiver([&] {
        uint8_t b;
        while (!done) {
            if (!port.read(&b, 1, nullptr, 10) && port.get_error() == 14)
                ++idleReads;
        }
    });
    int failures = 0;
    std::vector<uint8_t> frame = {0x04, 0x71, 0x1C, 0x6F};
    for (int i = 0; i < 200; ++i) {
        if (!port.write(frame.data(), 4, nullptr)) {
            ++failures;
            // Reading the code clears a failed write's record, so one failure does not block the
            // writes after it.
            port.get_error();
        }
        if (i % 20 == 0)
            std::this_thread::sleep_for(5ms);
        // Draining the far end keeps the pseudo-terminal from filling up.
        pty.receive(4, 1000);
    }
    done = true;
    receiver.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(idleReads.load(), 0);
}

TEST(SerialPortEnum, ListsExtraPortsByNameAndPath)
{
    const std::string longPath = "/tmp/" + std::string(300, 'p'); // never cut: a cut path names another device
    // Entries are separated by ';', and the first gives a name with '=' before its path while the
    // second gives only a path.
    kvtest::EnvGuard env("KORVANE_EXTRA_PORTS",
                         QByteArray::fromStdString("Simulated instrument=/dev/pts/4711;" + longPath));
    serialportenum_t ports;
    ASSERT_GE(ports.count(), 2);
    // The entries are listed last, in the order given, and the long path keeps all 305 characters.
    EXPECT_EQ(ports.get(static_cast<unsigned>(ports.count() - 1))->device_path, longPath);
    const SERIAL_PORT_INFO *sim = nullptr;
    for (int i = 0; i < ports.count(); ++i)
        if (ports.get(i)->device_path == "/dev/pts/4711")
            sim = ports.get(i);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->friendly_name, "Simulated instrument");
    // An index one past the last entry gives null.
    EXPECT_EQ(ports.get(static_cast<unsigned>(ports.count())), nullptr);
}
