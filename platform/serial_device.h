#pragma once
// A serial device opened for the instrument: exclusive, raw, 115200 8N1,
// non-blocking. Every byte value passes unchanged in both directions.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace kv {

class SerialDevice {
public:
    using Clock = std::chrono::steady_clock;

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;

    // Opens and configures the device. On failure the device stays closed
    // and error() says why.
    bool open(const std::string &path);
    // Puts back the terminal settings and exclusive mode open() changed (a
    // port left raw surprises the next program), then closes.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string &error() const { return error_; }
    // The system's error number of the last failure (0 when none).
    int errorCode() const { return errorCode_; }

    // Takes what has arrived, at most max bytes, without waiting. A hang-up
    // closes the device; the result is then 0.
    size_t readAvailable(uint8_t *dest, size_t max);

    // Writes all bytes unless the deadline passes first; returns the count
    // written (0 when closed).
    size_t write(const uint8_t *data, size_t count, Clock::time_point deadline);

    enum class Wait { Readable, Woken, Timeout, Closed };
    // Sleeps until a byte arrives, wakeFd becomes readable (pass -1 for
    // none), or the deadline passes. A hang-up closes the device.
    Wait wait(int wakeFd, Clock::time_point deadline);

private:
    void fail(const std::string &what);
    void restore();

    int fd_ = -1;
    std::string error_;
    int errorCode_ = 0;
    termios saved_ {};
    bool settingsChanged_ = false;
    bool exclusiveSet_ = false;
};

// One line for the operator when a port cannot be opened, with the
// system's reason; for a permission error, the hint to join the group that
// owns the device.
std::string portOpenFailureText(const std::string &path, int errorCode);

// A self-pipe for waking a thread that sleeps in poll().
class WakeupPipe {
public:
    WakeupPipe();
    ~WakeupPipe();
    WakeupPipe(const WakeupPipe &) = delete;
    WakeupPipe &operator=(const WakeupPipe &) = delete;
    int fd() const { return fds_[0]; }
    void wake();
    void drain();

private:
    int fds_[2] = {-1, -1};
};

// Sleeps on fd (and wakeFd) until readable or deadline; returns >0 readable,
// 0 timeout/woken. Used by the few places that wait on other descriptors.
int pollUntil(int fd, int wakeFd, SerialDevice::Clock::time_point deadline, bool *woken = nullptr,
              bool *hangup = nullptr);

} // namespace kv
