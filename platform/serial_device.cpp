/*
 * Wraps a POSIX descriptor for a terminal device. open() takes an flock and, where it can,
 * exclusive mode; it then saves the termios settings and switches to raw, non-blocking 115200 8N1.
 * close() and every failure go through restore() to put both back. readAvailable, write and wait
 * never block past their deadline, and a hang-up seen by any of them closes the device through
 * fail(). pollUntil does the sleeping, and WakeupPipe gives another thread a descriptor it can
 * make readable to end that sleep.
 */
#include "platform/serial_device.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {
// The cap keeps the added one within int; for example, 2.4 ms left is truncated to 2 and returned
// as 3.
int msUntil(SerialDevice::Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - SerialDevice::Clock::now()).count();
    if (left <= 0)
        return 0;
    // Round up so a sub-millisecond remainder still sleeps instead of spinning.
    return left > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(left) + 1;
}
} // namespace

SerialDevice::~SerialDevice() { close(); }

void SerialDevice::fail(const std::string &what)
{
    // errno is captured before the descriptor is touched, so error() and errorCode() describe the
    // call that failed.
    errorCode_ = errno;
    error_ = what + ": " + std::strerror(errno);
    if (fd_ >= 0) {
        restore();
        ::close(fd_);
    }
    // fd_ is set to -1 even when the device was already closed, so isOpen() is false after any
    // failure.
    fd_ = -1;
}

void SerialDevice::restore()
{
    // After a hang-up these fail, which is fine: the line is gone. Bytes
    // still queued go out at the speed they were written with (closing
    // waits for them anyway).
    int savedErrno = errno;
    // Only what open() actually changed is undone; clearing the flags makes a second call do
    // nothing.
    if (settingsChanged_)
        ::tcsetattr(fd_, TCSADRAIN, &saved_);
    if (exclusiveSet_)
        ::ioctl(fd_, TIOCNXCL);
    settingsChanged_ = exclusiveSet_ = false;
    // Callers keep the errno of the original failure, not one left by these cleanup calls.
    errno = savedErrno;
}

bool SerialDevice::open(const std::string &path)
{
    // Any previous port is closed and the last error cleared, so error() describes only this
    // attempt.
    close();
    error_.clear();
    errorCode_ = 0;
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        fail("open " + path);
        return false;
    }
    if (!::isatty(fd_)) {
        // ENOTTY is set by hand so that portOpenFailureText reports that the path is not a serial
        // device.
        errno = ENOTTY;
        fail(path);
        return false;
    }
    // The lock is what both programs honour (root ignores TIOCEXCL).
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        fail("lock " + path);
        return false;
    }
    // Cleared again at close only if it was clear before.
    int wasExclusive = 0;
    // When TIOCGEXCL fails, exclusive mode is set anyway; exclusiveSet_ is true only when this
    // call turned it on.
    if (::ioctl(fd_, TIOCGEXCL, &wasExclusive) != 0 || !wasExclusive)
        exclusiveSet_ = ::ioctl(fd_, TIOCEXCL) == 0;

    termios tio {};
    if (::tcgetattr(fd_, &tio) != 0) {
        fail("tcgetattr");
        return false;
    }
    saved_ = tio;
    // Set before tcsetattr, so restore() writes saved_ back even when tcsetattr fails.
    settingsChanged_ = true;
    ::cfmakeraw(&tio);
    // Also drops software and hardware flow control and the second stop bit, so bytes pass without
    // translation in 8N1.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // With O_NONBLOCK, a VMIN and VTIME of 0 make read return at once with whatever is queued.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        fail("tcsetattr");
        return false;
    }
    // DTR and RTS off where the device has them; a pseudo-terminal refuses.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &lines);
    return true;
}

void SerialDevice::close()
{
    if (fd_ >= 0) {
        restore();
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    fd_ = -1;
}

size_t SerialDevice::readAvailable(uint8_t *dest, size_t max)
{
    if (fd_ < 0 || max == 0)
        return 0;
    for (;;) {
        // The loop repeats only after a signal; every other outcome returns.
        ssize_t n = ::read(fd_, dest, max);
        if (n > 0)
            return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // 0 from a tty in non-blocking raw mode means nothing there unless the
        // line hung up; poll tells which.
        if (n == 0) {
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                fail("hang-up");
            return 0;
        }
        // Any other read error closes the device, so the caller sees 0 and isOpen() becomes false.
        fail("read");
        return 0;
    }
}

size_t SerialDevice::write(const uint8_t *data, size_t count, Clock::time_point deadline)
{
    size_t done = 0;
    // fail() sets fd_ to -1, so an error or hang-up ends the loop and the partial count is
    // returned.
    while (fd_ >= 0 && done < count) {
        ssize_t n = ::write(fd_, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only a full output queue (EAGAIN) or a zero count reaches the sleep below.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail("write");
            break;
        }
        int ms = msUntil(deadline);
        if (ms == 0)
            break;
        pollfd p {fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, ms);
        // A timeout or plain POLLOUT loops back to write again; once the deadline has passed,
        // msUntil ends the loop.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            fail("hang-up");
            break;
        }
    }
    return done;
}

SerialDevice::Wait SerialDevice::wait(int wakeFd, Clock::time_point deadline)
{
    // With the device closed it still sleeps on wakeFd, so a caller's loop does not spin; a
    // timeout is then reported as Closed.
    if (fd_ < 0) {
        bool woken = false;
        pollUntil(-1, wakeFd, deadline, &woken);
        return woken ? Wait::Woken : Wait::Closed;
    }
    bool woken = false, hangup = false;
    int r = pollUntil(fd_, wakeFd, deadline, &woken, &hangup);
    if (hangup) {
        // Bytes that arrived before the hang-up are still readable.
        int pending = 0;
        // For example, a hang-up with 5 unread bytes returns Readable; once they are read, the
        // next wait closes the device.
        if (r > 0 && ::ioctl(fd_, FIONREAD, &pending) == 0 && pending > 0)
            return Wait::Readable;
        errno = EIO;
        fail("hang-up");
        return Wait::Closed;
    }
    if (r > 0)
        return Wait::Readable;
    return woken ? Wait::Woken : Wait::Timeout;
}

std::string portOpenFailureText(const std::string &path, int errorCode)
{
    std::string text = "Cannot open COM port " + path + ": ";
    switch (errorCode) {
    // A lock held on another descriptor makes flock fail with EWOULDBLOCK; exclusive mode set by
    // another opener makes open fail with EBUSY.
    case EWOULDBLOCK: // the lock
    case EBUSY:       // exclusive mode
        return text + "it is in use by another program.";
    case ENOTTY:
        return text + "it is not a serial device.";
    case EACCES:
    case EPERM: {
        // The group that owns the device (dialout on Debian) grants access.
        std::string owner = "dialout";
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            std::vector<char> buf(16384);
            struct group g {};
            struct group *found = nullptr;
            if (::getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) == 0 && found && found->gr_name)
                owner = found->gr_name;
        }
        return text + std::strerror(errorCode) + ". The user must be in the group '" + owner +
               "' that owns the device; add it and log in again.";
    }
    default:
        return text + std::strerror(errorCode) + ".";
    }
}

// Each pass rebuilds the pollfd array and recomputes the timeout, so a retry after EINTR waits
// only for the time that remains.
int pollUntil(int fd, int wakeFd, SerialDevice::Clock::time_point deadline, bool *woken, bool *hangup)
{
    for (;;) {
        pollfd p[2];
        int n = 0;
        int fdIndex = -1, wakeIndex = -1;
        if (fd >= 0) {
            p[n] = {fd, POLLIN, 0};
            fdIndex = n++;
        }
        if (wakeFd >= 0) {
            p[n] = {wakeFd, POLLIN, 0};
            wakeIndex = n++;
        }
        int ms = msUntil(deadline);
        // With no descriptors it still sleeps until the deadline; with no time left it returns
        // without a system call.
        int r = n ? ::poll(p, static_cast<nfds_t>(n), ms) : (ms ? ::poll(nullptr, 0, ms) : 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        if (wakeIndex >= 0 && (p[wakeIndex].revents & POLLIN) && woken)
            *woken = true;
        if (fdIndex >= 0) {
            short ev = p[fdIndex].revents;
            if ((ev & (POLLHUP | POLLERR | POLLNVAL)) && hangup)
                *hangup = true;
            // Readable wins over a hang-up in the same pass, so the last bytes can be read;
            // *hangup is still set.
            if (ev & POLLIN)
                return 1;
            if (ev & (POLLHUP | POLLERR | POLLNVAL))
                return 0;
        }
        // Reached when only wakeFd fired; the difference from a timeout is in *woken.
        return 0;
    }
}

WakeupPipe::WakeupPipe()
{
    // On failure fd() returns -1, which pollUntil treats as no wake descriptor, and wake() and
    // drain() do nothing.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
        fds_[0] = fds_[1] = -1;
}

WakeupPipe::~WakeupPipe()
{
    for (int f : fds_)
        if (f >= 0)
            ::close(f);
}

void WakeupPipe::wake()
{
    if (fds_[1] >= 0) {
        char c = 1;
        // The result is ignored: a full pipe already holds a pending wake.
        [[maybe_unused]] auto r = ::write(fds_[1], &c, 1);
    }
}

void WakeupPipe::drain()
{
    char buf[64];
    // Reads until the non-blocking pipe is empty, so the next poll sleeps again.
    while (fds_[0] >= 0 && ::read(fds_[0], buf, sizeof buf) > 0) {
    }
}

} // namespace kv
