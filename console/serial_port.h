#pragma once
// Solvard's serial port: the platform's exclusive raw device at 115200 8N1
// (handshake lines and flow control left as found), a reader thread that
// moves every received byte into a ring, a blocking write and a time-limited
// read of the ring. Failures are recorded as codes instead of thrown:
//   1 null buffer or negative count, 2 close while closed, 3 open while
//   open, 4 operation in the wrong state, 5 the device cannot be opened,
//   10 no reader thread, 11 the reader thread did not start, 12 a write
//   failed, 14 a read delivered fewer bytes than asked, 15 the reader
//   failed, 16 the device went away (hang-up).
// Codes 2, 3, 4, 12 and 14 are transient and belong to the thread that
// caused them: reading them back clears them, and they never make another
// thread's operation fail. The others are sticky and block every operation;
// 16 reads back as 0. Whatever is recorded, close and the destructor stop
// the reader and release the device.
#include "console/ring_buffer.h"
#include "platform/serial_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

class serialport_t {
public:
    enum State { Closed = 1, Opened = 2, Running = 3, Stopped = 4 };

    serialport_t(std::string friendlyName, std::string devicePath);
    ~serialport_t();
    serialport_t(const serialport_t &) = delete;
    serialport_t &operator=(const serialport_t &) = delete;

    bool open();
    bool close();
    bool start();
    bool stop();
    // Blocks until every byte is written; written gets the count done.
    bool write(const uint8_t *data, int count, uint32_t *written = nullptr);
    // Takes count bytes from the ring, waiting up to timeoutMs per byte;
    // the port's state does not matter (a closed port simply times out).
    bool read(uint8_t *data, int count, int *got, unsigned timeoutMs);
    int get_error();
    void set_error(int code);
    const char *get_name() const { return name.c_str(); }
    int get_state() const { return state.load(); }
    int buffered() const { return ring.count(); } // bytes waiting in the ring
    uint64_t received() const { return receivedCount.load(); } // taken from the device so far

private:
    static bool transient(int code);
    bool recorded();
    bool transition(int from, int to);
    void reader_thread();
    void release();

    std::string path;
    std::string name;
    kv::SerialDevice device;      // guarded by io once the reader runs
    std::mutex io;
    kv::WakeupPipe wake;
    std::thread thread;
    std::atomic<bool> stopping {false};
    std::mutex startLock;
    std::condition_variable startedCv;
    bool started = false;
    std::atomic<int> state {Closed};
    std::atomic<uint64_t> receivedCount {0};
    std::atomic<int> sticky {0};
    std::mutex transientLock;
    std::unordered_map<std::thread::id, int> transients;
    ringbuffer_t ring;
};
