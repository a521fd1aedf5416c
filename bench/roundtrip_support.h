#pragma once
// What the round-trip benchmarks share: the process's CPU time, a
// percentile, and the raw round trip of a firmware-version query over a
// pseudo-terminal, the baseline both programs' figures are read against.
#include "platform/serial_device.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace bench {

inline double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// Microseconds from writing 04 71 1C 6F to having the 7-byte reply, count
// times; empty when the device does not open.
inline std::vector<double> rawRoundTrips(const std::string &path, int count,
                                         kv::SerialDevice::Handshake handshake = kv::SerialDevice::Handshake::Off)
{
    using namespace std::chrono;
    const uint8_t query[] = {0x04, 0x71, 0x1C, 0x6F};
    const size_t replySize = 7; // 07 71 1C c0 c1 c2 C
    std::vector<double> us;
    kv::SerialDevice dev;
    if (!dev.open(path, handshake))
        return us;
    for (int i = 0; i < count; ++i) {
        auto t0 = steady_clock::now();
        dev.write(query, sizeof query, t0 + 1s);
        size_t got = 0;
        uint8_t buf[64];
        while (got < replySize) {
            if (dev.wait(-1, steady_clock::now() + 1s) != kv::SerialDevice::Wait::Readable)
                break;
            got += dev.readAvailable(buf + got, sizeof buf - got);
        }
        us.push_back(duration<double, std::micro>(steady_clock::now() - t0).count());
    }
    return us;
}

} // namespace bench
