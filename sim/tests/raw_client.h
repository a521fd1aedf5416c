// A serial client made of plain POSIX calls, for the simulator's own tests:
// opens the device path the way the programs do (raw mode, no flow control,
// 115200 8N1) and reads with poll(). Its frame reading is written here, apart
// from the simulator's parser.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using Ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class RawClient
{
public:
    explicit RawClient(std::string path, bool openNow = true) : path_(std::move(path))
    {
        if (openNow)
            open();
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool open()
    {
        close();
        fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        termios t{};
        if (::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
            t.c_cflag |= CLOCAL | CREAD;
            ::cfsetispeed(&t, B115200);
            ::cfsetospeed(&t, B115200);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
        return true;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool write(const Bytes &b)
    {
        std::size_t done = 0;
        while (done < b.size()) {
            ssize_t w = ::write(fd_, b.data() + done, b.size() - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        return true;
    }

    // Reads until n bytes have arrived or the time is up.
    Bytes read(std::size_t n, Ms timeout)
    {
        Bytes out;
        const auto end = Clock::now() + timeout;
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            if (p.revents & (POLLHUP | POLLERR))
                hungUp_ = true;
            std::uint8_t buf[512];
            ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
            if (r > 0) {
                out.insert(out.end(), buf, buf + r);
                lastReads_.push_back(static_cast<std::size_t>(r));
            } else if (r == 0 || (r < 0 && errno == EIO)) {
                hungUp_ = true;
                break;
            }
        }
        return out;
    }

    // What one read gives once bytes are there (waits up to the timeout).
    Bytes readSome(Ms timeout)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
            return {};
        std::uint8_t buf[512];
        ssize_t r = ::read(fd_, buf, sizeof buf);
        return r > 0 ? Bytes(buf, buf + r) : Bytes{};
    }

    // Everything that arrives within the window.
    Bytes readFor(Ms window) { return read(SIZE_MAX, window); }

    // One frame: the length byte, then the rest of the frame.
    Bytes readFrame(Ms timeout = Ms(3000))
    {
        const auto end = Clock::now() + timeout;
        Bytes f = read(1, timeout);
        if (f.empty())
            return {};
        const auto left = std::chrono::duration_cast<Ms>(end - Clock::now());
        Bytes rest = read(f[0] > 0 ? f[0] - 1u : 0u, std::max(left, Ms(1)));
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }

    Bytes transact(const Bytes &frame, Ms timeout = Ms(3000))
    {
        write(frame);
        return readFrame(timeout);
    }

    // Waits for the hang-up of the other side (POLLHUP, or a read giving EIO).
    bool waitHangUp(Ms timeout)
    {
        const auto end = Clock::now() + timeout;
        while (!hungUp_ && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0)
                continue;
            if (p.revents & POLLHUP) {
                hungUp_ = true;
                break;
            }
            std::uint8_t buf[256];
            ssize_t r = ::read(fd_, buf, sizeof buf);
            if (r == 0 || (r < 0 && errno == EIO))
                hungUp_ = true;
        }
        return hungUp_;
    }

    std::vector<std::size_t> &lastReads() { return lastReads_; }

private:
    std::string path_;
    int fd_ = -1;
    bool hungUp_ = false;
    std::vector<std::size_t> lastReads_;
};

// A frame built by the test itself: [n + 2][payload][0 - sum].
inline Bytes frame(const Bytes &payload)
{
    Bytes f;
    f.push_back(static_cast<std::uint8_t>(payload.size() + 2));
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (auto b : f)
        sum += b;
    f.push_back(static_cast<std::uint8_t>(-sum));
    return f;
}

// The payload of a frame, after checking its length byte and checksum.
inline bool validFrame(const Bytes &f)
{
    if (f.size() < 2 || f[0] != f.size())
        return false;
    unsigned sum = 0;
    for (auto b : f)
        sum += b;
    return (sum & 0xFF) == 0;
}
inline Bytes payload(const Bytes &f)
{
    return f.size() < 2 ? Bytes{} : Bytes(f.begin() + 1, f.end() - 1);
}

} // namespace simtest
