/*
 * Wraps one serial port for the link engine. Poll drains what the port has received into an
 * 8192-byte ring, and Read, Peek and Available then serve frames from that ring without system
 * calls. Write goes straight to the port with a deadline. WaitForInput sleeps on the port and a
 * wake descriptor, then polls on wake-up. When a log is requested and its file opens, each read
 * and write is appended as hex and printable text.
 */
#include "link/ser_io.h"

#include "platform/app_paths.h"
#include "platform/cp1252.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <unistd.h>

// Cut to 32 bits, so the value wraps.
uint32_t TickCountMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

USerIO::USerIO(const QString &portDevicePath, bool logRequested)
    : PortPath(portDevicePath), LogRequested(logRequested)
{
    Open();
}

USerIO::~USerIO()
{
    Close();
    if (LogFile)
        std::fclose(LogFile);
}

bool USerIO::Open()
{
    // WasOpen records a successful open, so Lost() can tell a port that closed itself from one
    // that never opened.
    WasOpen = Device.open(QFile::encodeName(PortPath).toStdString());
    if (!WasOpen)
        return false;
    if (LogRequested)
        StartLog();
    return true;
}

std::string USerIO::OpenFailureLine() const
{
    if (Device.isOpen())
        return {};
    const std::string line = kv::portOpenFailureText(QFile::encodeName(PortPath).toStdString(), Device.errorCode());
    return kv::toCp1252(QString::fromStdString(line));
}

void USerIO::StartLog()
{
    std::string folder = kv::userDataSubfolder("Tarsenvale");
    if (folder.empty())
        return;
    // Gives a descriptor for a new numbered file in the folder and stores its name in LogName; a
    // negative result leaves logging off.
    int fd = kv::createNumberedFile(folder, "IO_LOG_", ".txt", &LogName);
    if (fd < 0)
        return;
    LogFile = ::fdopen(fd, "wb");
    // Without a stream, nothing else owns the descriptor, so it is closed here.
    if (!LogFile) {
        ::close(fd);
        return;
    }
    // Set only after the file is open; Read and Write log only while this is set.
    LogActive = true;
    LogStartTick = TickCountMs();
}

void USerIO::Close()
{
    Device.close();
    // Cleared so that a deliberate close does not read as Lost().
    WasOpen = false;
}

void USerIO::Poll()
{
    if (!Device.isOpen())
        return;
    // Take everything that has arrived, up to the free room of the ring;
    // the rest waits in the driver for a later poll. A short read took what
    // the driver had ready: no second call to learn that; anything later
    // ends the next wait at once.
    while (Count < RingSize) {
        // Bounded by both the free room and the distance to the ring's end, so one read never
        // wraps. For example, WriteIndex 8000 with Count 100 allows 192 bytes; a full 192 moves
        // WriteIndex to 0 for a second read of up to 7900.
        int contiguous = std::min(RingSize - Count, RingSize - WriteIndex);
        size_t n = Device.readAvailable(Ring + WriteIndex, static_cast<size_t>(contiguous));
        if (n == 0)
            break;
        // The mask wraps the index because RingSize is a power of two.
        WriteIndex = (WriteIndex + static_cast<int>(n)) & RingMask;
        Count += static_cast<int>(n);
        LastArrival = kv::SerialDevice::Clock::now();
        if (n < static_cast<size_t>(contiguous))
            break;
    }
}

int USerIO::Read(uint8_t *dest, unsigned count)
{
    // Zeroing comes before every check, so a failed read still leaves dest all zero.
    if (count)
        std::memset(dest, 0, count);
    if (!Device.isOpen())
        return 0;
    // All or nothing: asking for 10 bytes when 6 are held returns 0 and consumes none.
    if (count == 0 || count > static_cast<unsigned>(Count))
        return 0;
    for (unsigned k = 0; k < count; ++k) {
        dest[k] = Ring[ReadIndex];
        ReadIndex = (ReadIndex + 1) & RingMask;
    }
    Count -= static_cast<int>(count);
    if (LogActive)
        LogRecord(TickCountMs(), dest, "RECV:", static_cast<int>(count));
    return static_cast<int>(count);
}

int USerIO::Write(const uint8_t *data, int count)
{
    if (!Device.isOpen() || count <= 0 || !data)
        return 0;
    // The driver gets 150 ms plus 1 ms per byte, as at 115200 baud.
    auto deadline = kv::SerialDevice::Clock::now() + std::chrono::milliseconds(150 + count);
    size_t n = Device.write(data, static_cast<size_t>(count), deadline);
    // Only the n bytes the device took are logged, not the count that was asked for.
    if (n > 0 && LogActive)
        LogRecord(TickCountMs(), data, "SEND:", static_cast<int>(n));
    return static_cast<int>(n);
}

// The mask wraps the position past the ring's end; no bound is checked here.
uint8_t USerIO::Peek(int offset) const { return Ring[(ReadIndex + offset) & RingMask]; }

int USerIO::Available() const { return Count; }

void USerIO::WaitForInput(int wakeFd, kv::SerialDevice::Clock::time_point deadline, int held)
{
    // More than held is already buffered and there is room for more, so there is no sleep.
    if (Device.isOpen() && Count > held && Count < RingSize)
        return;
    if (Count >= RingSize) {
        // Full ring: nothing more can be taken until the reader makes room.
        kv::pollUntil(-1, wakeFd, deadline);
        return;
    }
    if (Device.wait(wakeFd, deadline) == kv::SerialDevice::Wait::Readable)
        Poll();
}

void USerIO::LogRecord(uint32_t tick, const uint8_t *data, const char *label, int count)
{
    if (!LogFile)
        return;
    // Unsigned subtraction gives the milliseconds since the log began, even across a wrap of the
    // tick.
    std::fprintf(LogFile, "\r\n%s [%u ms]\r\n", label, static_cast<unsigned>(tick - LogStartTick));
    for (int i = 0; i < count; ++i) {
        std::fprintf(LogFile, "%.2x ", data[i]);
        // A break after every 32nd byte and after the last, so each hex block ends on a full line.
        if (i % 32 == 31 || i == count - 1)
            std::fputs("\r\n", LogFile);
    }
    std::fputs("\r\nASCII:\r\n", LogFile);
    for (int i = 0; i < count; ++i) {
        // As signed char, bytes 0x80 and above are negative, so only 27 to 127 print as they are
        // and all others become a dot.
        signed char s = static_cast<signed char>(data[i]);
        std::fputc(s >= 27 ? data[i] : '.', LogFile);
        if (i % 32 == 31 || i == count - 1)
            std::fputs("\r\n", LogFile);
    }
    // Flushed after each record, so the file holds every transfer so far.
    std::fflush(LogFile);
}
