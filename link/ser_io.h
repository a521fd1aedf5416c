#pragma once
// The instrument's serial channel: one opened port, an 8192-byte receive
// ring filled from the port, byte-level read/peek/count/write for the link
// engine, and an optional serial I/O log of every byte in both directions.
#include "platform/serial_device.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

class USerIO {
public:
    static constexpr int RingSize = 8192;
    static constexpr int RingMask = RingSize - 1;

    // A port that fails to open leaves a working object on which writes send
    // nothing and reads yield nothing.
    USerIO(const QString &portDevicePath, bool logRequested);
    virtual ~USerIO();
    USerIO(const USerIO &) = delete;
    USerIO &operator=(const USerIO &) = delete;

    bool Open();
    void Close();
    bool IsOpen() const { return Device.isOpen(); }
    // The port was open and closed itself: the device hung up or refused
    // a read or write. It stays closed; only a new channel opens it again.
    bool Lost() const { return WasOpen && !Device.isOpen(); }

    // Moves what the port has received into the ring: once per wake-up, so
    // that a frame is read from memory, not with system calls per byte. A
    // read that reports a hang-up closes the port.
    void Poll();
    // Ring only. Takes exactly count bytes, or nothing (result 0) when fewer
    // are held; dest is zero-filled first either way.
    int Read(uint8_t *dest, unsigned count);
    // Returns the count the system reports written (0 when closed).
    int Write(const uint8_t *data, int count);
    // Ring only: the unread byte at offset, without consuming it; offset <
    // Available().
    uint8_t Peek(int offset) const;
    int Available() const;
    // When Poll last took bytes from the port.
    kv::SerialDevice::Clock::time_point LastArrivalTime() const { return LastArrival; }

    // Sleeps until bytes arrive (then polls them into the ring), wakeFd is
    // readable, or the deadline passes. Returns at once when more than
    // `held` bytes are held: a reader that saw an incomplete frame passes
    // the count it saw, so it sleeps until the rest arrives. A closed port
    // sleeps on wakeFd alone.
    void WaitForInput(int wakeFd, kv::SerialDevice::Clock::time_point deadline, int held = 0);

    void LogRecord(uint32_t tick, const uint8_t *data, const char *label, int count);

    const QString &Path() const { return PortPath; }
    bool LoggingActive() const { return LogActive; }
    const std::string &LogFileName() const { return LogName; }
    // The status line for a port that did not open (Windows-1252), with the
    // system's reason; empty while open.
    std::string OpenFailureLine() const;

private:
    void StartLog();

    kv::SerialDevice Device;
    QString PortPath;
    int BaudRate = 115200;
    int WriteIndex = 0;
    int ReadIndex = 0;
    int Count = 0;
    kv::SerialDevice::Clock::time_point LastArrival {};
    uint8_t Ring[RingSize] = {};
    bool LogRequested;
    bool LogActive = false;
    std::FILE *LogFile = nullptr;
    std::string LogName;
    uint32_t LogStartTick = 0;
    bool WasOpen = false;
};

// Milliseconds of the steady clock, for log and frame timing.
uint32_t TickCountMs();
