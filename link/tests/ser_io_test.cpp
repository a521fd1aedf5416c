/*
 * Tests the serial channel against a pseudo-terminal: all-or-nothing reads with zero fill, ring
 * wrap-around and a burst bigger than the ring, behaviour when never opened or hung up, the I/O
 * log's record layout and file numbering, and the port list taken from an environment variable.
 * availableAtLeast alternates a short wait with a fresh count, since bytes reach the ring only
 * through a wait. DataHome gives each test its own data folder, so the log files of one test never
 * meet another's.
 */
#include "link/ser_io.h"
#include "link/system_ser_ports.h"
#include "tests/pty_pair.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Waits until the channel holds at least n bytes (the pty delivers
// asynchronously; the ring is filled by the wait).
int availableAtLeast(USerIO &io, int n)
{
    // The two-second bound ends a failing wait instead of hanging the test.
    auto end = std::chrono::steady_clock::now() + 2s;
    int have = io.Available();
    while (have < n && std::chrono::steady_clock::now() < end) {
        // Each wait ends after at most 50 ms, so the loop re-checks both the count and the
        // two-second limit.
        io.WaitForInput(-1, std::chrono::steady_clock::now() + 50ms, have);
        have = io.Available();
        if (have < n)
            std::this_thread::sleep_for(1ms);
    }
    // The count is returned even when short of n, so the caller's assertion shows how many bytes
    // did come.
    return have;
}

// Byte i is (i + offset) * 7 + 3 modulo 256. For example, i = 1 gives 0x0A and i = 2 gives 0x11.
// Because 7 is odd, any 256 consecutive bytes are all different, so a byte out of place shows.
std::vector<uint8_t> pattern(size_t n, size_t offset = 0)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i + offset) * 7 + 3);
    return v;
}

class DataHome {
public:
    // The folder under which the channel's log files are expected to appear.
    QString logFolder() const { return dir.path() + "/Tarsenvale/"; }
    kvtest::TempEnvFolder dir {"XDG_DATA_HOME"};
};
} // namespace

// Four bytes are held and five are asked for, so the read must fail as a whole and leave the four
// bytes in place.
TEST(USerIO, ReadIsAllOrNothingWithZeroFill)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    USerIO io(QString::fromStdString(pty.path()), false);
    ASSERT_TRUE(io.IsOpen());
    pty.send({0x04, 0x71, 0x1C, 0x6F});
    ASSERT_EQ(availableAtLeast(io, 4), 4);
    EXPECT_EQ(io.Peek(0), 0x04);
    EXPECT_EQ(io.Peek(3), 0x6F);

    uint8_t buf[8];
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(io.Read(buf, 5), 0);
    // The five asked-for bytes are zeroed, nothing past them is touched.
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t> {0, 0, 0, 0, 0, 0xAA, 0xAA, 0xAA}));
    // The failed read consumed nothing.
    EXPECT_EQ(io.Available(), 4);

    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(io.Read(buf, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t> {0x04, 0x71, 0x1C, 0x6F, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(io.Available(), 0);
}

// The burst is RingSize + 100 bytes. The ring takes RingSize of them, and the other 100 must still
// arrive in order once the ring has been read.
TEST(USerIO, RingWrapsAndABurstLargerThanTheRingWaitsInTheDriver)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    USerIO io(QString::fromStdString(pty.path()), false);
    const size_t extra = 100;
    auto burst = pattern(USerIO::RingSize + extra);
    pty.send(burst);
    // Let the whole burst reach the device before the channel looks.
    std::this_thread::sleep_for(100ms);
    // The count stops at RingSize although more bytes were sent.
    EXPECT_EQ(availableAtLeast(io, USerIO::RingSize), USerIO::RingSize);

    std::vector<uint8_t> got(USerIO::RingSize);
    ASSERT_EQ(io.Read(got.data(), USerIO::RingSize), USerIO::RingSize);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), burst.begin()));

    // Only after the ring has drained do the last 100 bytes come out of the driver.
    ASSERT_EQ(availableAtLeast(io, extra), static_cast<int>(extra));
    std::vector<uint8_t> rest(extra);
    ASSERT_EQ(io.Read(rest.data(), extra), static_cast<int>(extra));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), burst.begin() + USerIO::RingSize));

    // The indexes now stand past the ring's end: a read across the wrap
    // keeps the order.
    auto more = pattern(USerIO::RingSize - 10, 5);
    // A new offset makes this block differ from the first burst. RingSize - 10 bytes cannot fit
    // between the read position and the ring's end, so the read has to cross the wrap.
    pty.send(more);
    ASSERT_EQ(availableAtLeast(io, static_cast<int>(more.size())), static_cast<int>(more.size()));
    std::vector<uint8_t> again(more.size());
    ASSERT_EQ(io.Read(again.data(), more.size()), static_cast<int>(more.size()));
    EXPECT_EQ(again, more);
}

TEST(USerIO, UnopenedChannelSendsAndYieldsNothing)
{
    // Logging is asked for, yet the test expects it to stay off because no port opened.
    USerIO io(QStringLiteral("/nonexistent/tty"), true);
    EXPECT_FALSE(io.IsOpen());
    EXPECT_FALSE(io.LoggingActive()); // no log without a port
    EXPECT_FALSE(io.Lost()); // never open, so not lost
    uint8_t b[3] = {1, 2, 3};
    EXPECT_EQ(io.Write(b, 3), 0);
    EXPECT_EQ(io.Read(b, 1), 0);
    // The failed one-byte read still zero-fills its byte, which held 1 before.
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(io.Available(), 0);
}

TEST(USerIO, HangUpLeavesAnUnopenedChannel)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    USerIO io(QString::fromStdString(pty.path()), false);
    pty.hangUp();
    // The wait and the count that follows give the channel its chance to notice the hang-up. Lost
    // then tells this state apart from a channel that never opened.
    io.WaitForInput(-1, std::chrono::steady_clock::now() + 500ms);
    io.Available();
    EXPECT_FALSE(io.IsOpen());
    EXPECT_TRUE(io.Lost());
    uint8_t b = 1;
    EXPECT_EQ(io.Write(&b, 1), 0);
}

TEST(USerIO, LogRecordsAndFileNumbering)
{
    DataHome home;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(QDir().mkpath(home.logFolder()));
    // IO_LOG_0 and IO_LOG_1 already exist, so the new log must take the next number, IO_LOG_2.
    for (const char *n : {"IO_LOG_0.txt", "IO_LOG_1.txt"}) {
        QFile f(home.logFolder() + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::string name;
    {
        USerIO io(QString::fromStdString(pty.path()), true);
        ASSERT_TRUE(io.LoggingActive());
        name = io.LogFileName();
        // 0x03 + 0x10 + 0xED = 0x100, so this is a valid three-byte frame whose bytes sum to 0.
        const uint8_t cmd[3] = {0x03, 0x10, 0xED};
        EXPECT_EQ(io.Write(cmd, 3), 3);
        std::vector<uint8_t> longer = pattern(40);
        longer[0] = 'A';
        pty.send(longer);
        ASSERT_EQ(availableAtLeast(io, 40), 40);
        uint8_t buf[40];
        ASSERT_EQ(io.Read(buf, 40), 40);
    }
    EXPECT_EQ(QString::fromStdString(name), home.logFolder() + "IO_LOG_2.txt");
    QFile f(QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();

    // A SEND record shows lowercase hex bytes, each followed by a space, then an ASCII line. All
    // three bytes show as points there: 0x03 and 0x10 are below 27, and 0xED is above 127.
    QRegularExpression send(R"(^\r\nSEND: \[\d+ ms\]\r\n03 10 ed \r\n\r\nASCII:\r\n\.\.\.\r\n)");
    EXPECT_TRUE(send.match(QString::fromLatin1(text)).hasMatch()) << text.toStdString();

    int recv = text.indexOf("RECV:");
    ASSERT_GT(recv, 0);
    QList<QByteArray> lines = text.mid(recv).split('\n');
    ASSERT_GE(lines.size(), 7);
    // The 40 received bytes are logged as a line of 32 and a line of 8. A line of 32 is 32 * 3 + 1
    // = 97 characters, the extra one being the CR left after splitting on LF.
    EXPECT_EQ(lines[1].size(), 32 * 3 + 1); // 32 bytes then CR
    EXPECT_EQ(lines[2].size(), 8 * 3 + 1);
    // 'A' is 0x41. It is followed by the pattern bytes for i = 1 and i = 2: 1 * 7 + 3 = 0x0A and 2
    // * 7 + 3 = 0x11.
    EXPECT_TRUE(lines[1].startsWith("41 0a 11 "));
    EXPECT_EQ(lines[4], "ASCII:\r");
    // 'A' shows as itself; 0x0A (below 27) and 0x82 (above 127) as points.
    EXPECT_EQ(lines[5].size(), 33);
    EXPECT_TRUE(lines[5].startsWith("A.")) << lines[5].toStdString();
}

TEST(USerIO, LogFolderThatCannotBeCreatedLeavesLoggingOff)
{
    DataHome home;
    // A file where the log folder should be.
    QFile blocker(home.dir.path() + "/Tarsenvale");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // ...and no private folder under the temp folder either.
    kvtest::EnvGuard tmp("TMPDIR", "/dev/null/none");
    PtyPair pty;
    USerIO io(QString::fromStdString(pty.path()), true);
    EXPECT_TRUE(io.IsOpen());
    EXPECT_FALSE(io.LoggingActive()) << io.LogFileName();
    uint8_t b = 0x55;
    // Without a log, the channel still writes.
    EXPECT_EQ(io.Write(&b, 1), 1);
}

TEST(SystemSerPorts, ListsExtraPortsAndAnswersOutOfRange)
{
    // An entry takes the form name=path. The lookup below uses upper case, so matching a device
    // path ignores case.
    kvtest::EnvGuard extra("KORVANE_EXTRA_PORTS", "Simulated instrument=/dev/pts/77");
    SystemSerPorts ports;
    int i = ports.IndexOfDevicePath(QStringLiteral("/DEV/PTS/77"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(ports.GetDevicePath(i), "/dev/pts/77");
    // Friendly names end in CRLF, and the extra port comes last.
    EXPECT_TRUE(ports.GetFriendlyNames().endsWith("Simulated instrument\r\n"));
    EXPECT_EQ(ports.GetDevicePath(-1), "");
    EXPECT_EQ(ports.GetDevicePath(ports.Count()), "");
    EXPECT_EQ(ports.IndexOfDevicePath(QStringLiteral("/dev/none")), -1);
}

// A port stored by its kernel name still finds its entry, which the list
// holds under the stable link.
TEST(SystemSerPorts, AStoredKernelNameSelectsTheEntryOfItsLink)
{
    QTemporaryDir dir;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QString link = dir.filePath("usb-Korvane_Varnel_0042-if00-port0");
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty.path()), link));
    kvtest::EnvGuard extra("KORVANE_EXTRA_PORTS", ("Spare=/dev/kv-none;Instrument=" + link).toUtf8());
    SystemSerPorts ports;
    // The pty's own kernel path finds the entry that is listed under the link pointing to it.
    int i = ports.IndexOfDevicePath(QString::fromStdString(pty.path()));
    ASSERT_GE(i, 0);
    EXPECT_EQ(ports.GetDevicePath(i), link);
    EXPECT_EQ(ports.IndexOfDevicePath(link), i);
}
