/*
 * Tests SerialDevice against a pseudo-terminal pair. Bytes must pass both ways untouched, bad and
 * busy paths are refused, and a hang-up closes the device. A wakeup pipe cuts a wait short, and
 * close or destruction puts back the terminal settings and exclusive mode found at open. Reads go
 * through wait, which reports Readable, Closed, Woken or Timeout, then readAvailable;
 * portOpenFailureText turns open errors into one-line messages.
 */
#include "platform/serial_device.h"
#include "tests/pty_pair.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>

using kv::SerialDevice;
using namespace std::chrono_literals;

namespace {
// Collects up to count bytes within two seconds. It waits with no wake descriptor (-1) and reads
// only after Readable; any other result loops until the deadline, so a short result means the
// bytes did not arrive in time.
std::vector<uint8_t> readFor(SerialDevice &dev, size_t count)
{
    std::vector<uint8_t> out;
    auto end = SerialDevice::Clock::now() + 2s;
    while (out.size() < count && SerialDevice::Clock::now() < end) {
        if (dev.wait(-1, end) != SerialDevice::Wait::Readable)
            continue;
        uint8_t buf[256];
        size_t n = dev.readAvailable(buf, sizeof buf);
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// User plus system CPU time of this thread in seconds; it tells a sleeping wait from a busy loop.
double threadCpuSeconds()
{
    rusage ru {};
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
} // namespace

TEST(SerialDevice, ProtocolBytesPassUnchangedBothWays)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice dev;
    ASSERT_TRUE(dev.open(pty.path())) << dev.error();
    // The bytes include line ends, XON/XOFF, delete and the interrupt, suspend and quit
    // characters, which any line discipline left on would translate, swallow or act on.
    const std::vector<uint8_t> bytes = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF, 0x03, 0x1A, 0x1C, 0x0D, 0x0A};

    // write takes an absolute deadline and returns how many bytes it sent.
    size_t n = dev.write(bytes.data(), bytes.size(), SerialDevice::Clock::now() + 1s);
    EXPECT_EQ(n, bytes.size());
    EXPECT_EQ(pty.receive(bytes.size()), bytes);

    pty.send(bytes);
    EXPECT_EQ(readFor(dev, bytes.size()), bytes);
}

TEST(SerialDevice, RefusesWhatCannotBeTheInstrument)
{
    SerialDevice dev;
    EXPECT_FALSE(dev.open("/nonexistent/ttyX"));
    EXPECT_FALSE(dev.isOpen());
    EXPECT_FALSE(dev.error().empty());
    // /dev/null can be opened as a file but is refused because it is not a terminal.
    EXPECT_FALSE(dev.open("/dev/null")); // not a tty
    EXPECT_FALSE(dev.isOpen());

    // A device that never opened writes and reads nothing, returning 0.
    uint8_t b = 1;
    EXPECT_EQ(dev.write(&b, 1, SerialDevice::Clock::now() + 10ms), 0u);
    EXPECT_EQ(dev.readAvailable(&b, 1), 0u);
}

TEST(SerialDevice, SecondOpenOfTheSamePortFails)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice first, second;
    ASSERT_TRUE(first.open(pty.path()));
    // The first open holds the port exclusively, so the second fails until the first closes.
    EXPECT_FALSE(second.open(pty.path()));
    first.close();
    EXPECT_TRUE(second.open(pty.path())) << second.error();
}

TEST(SerialDevice, HangUpClosesAndLaterWaitsSleep)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice dev;
    ASSERT_TRUE(dev.open(pty.path()));
    pty.hangUp();
    // After the peer hangs up, wait reports Closed and the device closes itself.
    auto r = dev.wait(-1, SerialDevice::Clock::now() + 1s);
    EXPECT_EQ(r, SerialDevice::Wait::Closed);
    EXPECT_FALSE(dev.isOpen());

    // A closed device must not turn the caller's wait loop into a spin.
    double cpu0 = threadCpuSeconds();
    auto t0 = SerialDevice::Clock::now();
    // Each wait must sleep toward the deadline even when closed; under 0.1 s of CPU over 300 ms
    // shows it does not return at once in a loop.
    while (SerialDevice::Clock::now() - t0 < 300ms)
        dev.wait(-1, t0 + 300ms);
    EXPECT_LT(threadCpuSeconds() - cpu0, 0.1);
}

TEST(SerialDevice, WakeupPipeEndsAWaitEarly)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice dev;
    ASSERT_TRUE(dev.open(pty.path()));
    kv::WakeupPipe wake;
    std::thread t([&] {
        std::this_thread::sleep_for(50ms);
        wake.wake();
    });
    auto t0 = SerialDevice::Clock::now();
    // The wake comes after about 50 ms; the 5 s bound only checks that the wait did not run to its
    // 10 s deadline.
    EXPECT_EQ(dev.wait(wake.fd(), t0 + 10s), SerialDevice::Wait::Woken);
    EXPECT_LT(SerialDevice::Clock::now() - t0, 5s);
    t.join();
    // The pipe stays readable until drained, so without this the next wait would report Woken
    // again instead of Timeout.
    wake.drain();
    EXPECT_EQ(dev.wait(wake.fd(), SerialDevice::Clock::now() + 20ms), SerialDevice::Wait::Timeout);
}

// A port left raw (or exclusive) surprises the next program that opens it.
TEST(SerialDevice, CloseRestoresTheTerminalSettings)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // A second descriptor on the same terminal reads its settings without going through
    // SerialDevice.
    int observer = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(observer, 0);
    // A terminal as a shell leaves it: cooked, echoing, 9600 baud, XON/XOFF.
    termios cooked {};
    ASSERT_EQ(::tcgetattr(observer, &cooked), 0);
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_cc[VMIN] = 1;
    ::cfsetispeed(&cooked, B9600);
    ::cfsetospeed(&cooked, B9600);
    ASSERT_EQ(::tcsetattr(observer, TCSANOW, &cooked), 0);
    termios before {};
    // Read back after setting, so the comparison uses what the terminal actually kept.
    ASSERT_EQ(::tcgetattr(observer, &before), 0);

    // Compares the flags, control characters and both speeds, the parts open changes.
    auto same = [](const termios &a, const termios &b) {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
               a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
               ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
    };
    // Both ways of ending use must restore the settings: an explicit close and destruction of the
    // object.
    for (bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destroyed" : "closed");
        auto dev = std::make_unique<SerialDevice>();
        ASSERT_TRUE(dev->open(pty.path())) << dev->error();
        termios during {};
        ASSERT_EQ(::tcgetattr(observer, &during), 0);
        EXPECT_FALSE(same(before, during)); // the device really was switched
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
        int exclusive = 0;
        // TIOCGEXCL reports whether exclusive mode is on, which is what makes a second open fail.
        ASSERT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
        EXPECT_TRUE(exclusive);
        if (byDestructor)
            dev.reset();
        else
            dev->close();
        termios after {};
        ASSERT_EQ(::tcgetattr(observer, &after), 0);
        EXPECT_TRUE(same(before, after));
        ASSERT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
        EXPECT_FALSE(exclusive);
    }
    ::close(observer);
}

TEST(SerialDevice, OpenFailuresReadAsOneLineWithTheReason)
{
    // A permission error names the group that owns the device; dialout when
    // the device cannot be looked at.
    EXPECT_EQ(kv::portOpenFailureText("/dev/null", EACCES),
              "Cannot open COM port /dev/null: Permission denied. The user must be in the group 'root' that owns "
              "the device; add it and log in again.");
    // For a path that does not exist no owning group can be looked up, so the text names dialout.
    EXPECT_EQ(kv::portOpenFailureText("/dev/kv-none", EACCES),
              "Cannot open COM port /dev/kv-none: Permission denied. The user must be in the group 'dialout' that "
              "owns the device; add it and log in again.");
    EXPECT_EQ(kv::portOpenFailureText("/dev/kv-none", ENOENT),
              "Cannot open COM port /dev/kv-none: No such file or directory.");

    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice first, second, notTty;
    ASSERT_TRUE(first.open(pty.path()));
    EXPECT_FALSE(second.open(pty.path()));
    // The errorCode of a failed open is what portOpenFailureText takes; a busy port and a
    // non-terminal each get their own text.
    EXPECT_EQ(kv::portOpenFailureText(pty.path(), second.errorCode()),
              "Cannot open COM port " + pty.path() + ": it is in use by another program.");
    EXPECT_FALSE(notTty.open("/dev/null"));
    EXPECT_EQ(kv::portOpenFailureText("/dev/null", notTty.errorCode()),
              "Cannot open COM port /dev/null: it is not a serial device.");
}
