/*
 * Runs a serial device with a reader thread: open starts the thread, waits up to two seconds for
 * it to report in and moves the state from Closed through Opened to Running, while the thread
 * polls the device and a wake-up pipe, copies received bytes into the ring and leaves the state
 * Stopped when the device fails. Writes share the device with the reader through the io mutex, and
 * read only drains the ring.
 */
#include "console/serial_port.h"

#include <cerrno>
#include <chrono>
#include <system_error>

namespace {
constexpr int kReadChunk = 256;
constexpr auto kStartWait = std::chrono::milliseconds(2000);
// A write goes out in slices so that the reader can take the device's lock
// in between; the write as a whole has no time-out.
constexpr auto kWriteSlice = std::chrono::milliseconds(100);
} // namespace

serialport_t::serialport_t(std::string friendlyName, std::string devicePath)
    : path(std::move(devicePath)), name(std::move(friendlyName))
{
}

serialport_t::~serialport_t() { release(); }

bool serialport_t::transient(int code)
{
    // Transient codes are 2, 3, 4, 12, 13 and 14; any other nonzero code is sticky.
    return code == 2 || code == 3 || code == 4 || code == 12 || code == 13 || code == 14;
}

void serialport_t::set_error(int code)
{
    if (code == 0 || transient(code)) {
        std::lock_guard<std::mutex> g(transientLock);
        if (code == 0)
            transients.erase(std::this_thread::get_id());
        else
            transients[std::this_thread::get_id()] = code;
        return;
    }
    int none = 0;
    // Only the first sticky code is kept: once sticky is nonzero the exchange fails, so a 15 after
    // a 5 leaves 5.
    sticky.compare_exchange_strong(none, code);
}

bool serialport_t::recorded()
{
    if (sticky.load() != 0)
        return true;
    std::lock_guard<std::mutex> g(transientLock);
    return transients.count(std::this_thread::get_id()) != 0;
}

int serialport_t::get_error()
{
    int code = sticky.load();
    if (code != 0)
        return code > 15 ? 0 : code;
    std::lock_guard<std::mutex> g(transientLock);
    auto it = transients.find(std::this_thread::get_id());
    if (it == transients.end())
        return 0;
    code = it->second;
    // Reading a transient code removes it, so a second call on the same thread returns 0 unless a
    // sticky code is set.
    transients.erase(it);
    return code;
}

bool serialport_t::open()
{
    if (recorded())
        return false;
    if (state.load() != Closed) {
        set_error(3);
        return false;
    }
    if (!device.open(path, kv::SerialDevice::Handshake::AsFound)) {
        set_error(5);
        return false;
    }
    // Discards wake-ups left by an earlier release or lost write, which would otherwise end the
    // new reader's first poll at once.
    wake.drain();
    stopping = false;
    started = false;
    try {
        thread = std::thread([this] { reader_thread(); });
    } catch (const std::system_error &) {
        device.close();
        set_error(10);
        return false;
    }
    bool ok;
    {
        std::unique_lock<std::mutex> g(startLock);
        ok = startedCv.wait_for(g, kStartWait, [this] { return started; });
    }
    if (!ok) {
        // A late thread finds the stop flag and ends; joining it is safe.
        release();
        set_error(11);
        return false;
    }
    // Opened is stored only after the reader has started, and open returns start's result, so a
    // successful open leaves the port Running.
    state = Opened;
    return start();
}

bool serialport_t::transition(int from, int to)
{
    if (recorded())
        return false;
    // The exchange succeeds only from exactly that state; e.g. stop on an Opened port records 4
    // and changes nothing.
    if (!state.compare_exchange_strong(from, to)) {
        set_error(4);
        return false;
    }
    return true;
}

bool serialport_t::start() { return transition(Opened, Running); }

bool serialport_t::stop() { return transition(Running, Stopped); }

void serialport_t::release()
{
    // stopping is set before the wake so the woken reader sees it, and the device is closed only
    // after the join, so the reader never polls a descriptor while it is being closed.
    stopping = true;
    wake.wake();
    if (thread.joinable())
        thread.join();
    {
        std::lock_guard<std::mutex> g(io);
        device.close();
    }
    state = Closed;
}

bool serialport_t::close()
{
    if (recorded()) {
        release();
        return false;
    }
    if (state.load() == Closed) {
        set_error(2);
        return false;
    }
    release();
    return true;
}

bool serialport_t::write(const uint8_t *data, int count, uint32_t *written)
{
    if (written)
        *written = 0;
    if (recorded())
        return false;
    if (!data || count < 0) {
        set_error(1);
        return false;
    }
    if (state.load() != Running) {
        set_error(4);
        return false;
    }
    size_t done = 0;
    bool lost = false;
    while (done < static_cast<size_t>(count)) {
        std::lock_guard<std::mutex> g(io);
        // Each pass holds io for one slice of up to 100 ms and adds what the device took in that
        // slice, so the reader can take the lock between slices of a long write.
        done += device.write(data + done, static_cast<size_t>(count) - done,
                             kv::SerialDevice::Clock::now() + kWriteSlice);
        if (!device.isOpen()) {
            lost = true;
            break;
        }
    }
    if (written)
        *written = static_cast<uint32_t>(done);
    if (lost) {
        // The reader must not sleep on a descriptor that is gone.
        wake.wake();
        set_error(12);
        return false;
    }
    return true;
}

bool serialport_t::read(uint8_t *data, int count, int *got, unsigned timeoutMs)
{
    if (got)
        *got = 0;
    if (recorded())
        return false;
    if (!data || count < 0) {
        set_error(1);
        return false;
    }
    int n = ring.read(data, count, timeoutMs);
    if (got)
        *got = n;
    // A short read records transient 14, yet the bytes delivered stay in data and in *got.
    if (n < count) {
        set_error(14);
        return false;
    }
    return true;
}

void serialport_t::reader_thread()
{
    {
        std::lock_guard<std::mutex> g(startLock);
        started = true;
    }
    startedCv.notify_all();

    uint8_t buf[kReadChunk];
    while (!stopping.load()) {
        int fd;
        {
            std::lock_guard<std::mutex> g(io);
            // The descriptor is fetched under io because a write may close the device; the poll
            // itself then runs without the lock.
            fd = device.fd();
        }
        if (fd < 0) { // a write found the device gone
            set_error(16);
            break;
        }
        bool woken = false, hangup = false;
        // The deadline only bounds one sleep; the loop waits without end.
        int r = kv::pollUntil(fd, wake.fd(), kv::SerialDevice::Clock::now() + std::chrono::hours(1),
                              &woken, &hangup);
        // A wake-up comes from release or a lost write; after draining the pipe, the loop checks
        // stopping and the descriptor again.
        if (woken) {
            wake.drain();
            continue;
        }
        if (r <= 0 && !hangup)
            continue;
        size_t n;
        int code = 0;
        {
            std::lock_guard<std::mutex> g(io);
            errno = 0;
            n = device.readAvailable(buf, sizeof buf);
            if (hangup && n == 0 && device.isOpen())
                device.close(); // a hang-up that reads as "nothing there"
            // A closure with a hang-up, EIO or an error text beginning with "hang-up" records 16;
            // any other closure records 15.
            if (!device.isOpen())
                code = (hangup || errno == EIO || device.error().rfind("hang-up", 0) == 0) ? 16 : 15;
        }
        if (n > 0) {
            ring.write(buf, static_cast<int>(n));
            receivedCount += n;
        }
        if (code != 0) {
            set_error(code);
            break;
        }
    }
    // Whichever of Running or Opened holds becomes Stopped; a state set elsewhere, such as Closed,
    // stays as it is.
    int running = Running;
    state.compare_exchange_strong(running, Stopped);
    int opened = Opened;
    state.compare_exchange_strong(opened, Stopped);
}
