// Solvard's command layer against the simulated instrument: the median round
// trip of a firmware-version query (command call to return) beside the raw
// round trip of the same frames over the same pseudo-terminal, the time from
// a burst of random bytes on an idle line to the first good reply, and the
// process CPU time while a connection idles (serial reader and frame
// receiver waiting, simulator included).
#include "console/dp_protocol.h"
#include "console/serial_port.h"
#include "platform/serial_device.h"
#include "sim/instrument.h"

#include <algorithm>
#include <random>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace std::chrono;

namespace {
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<double> rawRoundTrips(const std::string &path, int count)
{
    const uint8_t query[] = {0x04, 0x71, 0x1C, 0x6F};
    const size_t replySize = 7; // 07 71 1C c0 c1 c2 C
    std::vector<double> us;
    kv::SerialDevice dev;
    if (!dev.open(path, kv::SerialDevice::Handshake::AsFound))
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
// Sends n random bytes, then asks for the firmware version until a query
// succeeds; the time from the burst to that reply, and the queries it took.
std::pair<double, int> recoveryAfterNoise(sim::Instrument &inst, dpprotocol_t &proto, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    sim::Bytes noise(n);
    for (auto &b : noise)
        b = static_cast<uint8_t>(rng());
    const auto t0 = steady_clock::now();
    inst.sendRaw(noise);
    int queries = 0;
    char fw[3];
    do {
        ++queries;
    } while (!proto.get_fw_version(fw) && steady_clock::now() - t0 < 60s);
    return {duration<double>(steady_clock::now() - t0).count(), queries};
}
} // namespace

int main()
{
    const int count = 500;
    sim::Instrument inst;
    const double raw = median(rawRoundTrips(inst.devicePath(), count));
    inst.waitForClientOpen(false, 2s);

    serialport_t port("Simulated instrument", inst.devicePath());
    if (!port.open()) {
        std::fprintf(stderr, "cannot open %s\n", inst.devicePath().c_str());
        return 1;
    }
    dpprotocol_t proto(nullptr, nullptr);
    proto.connect(&port);
    std::vector<double> us;
    for (int i = 0; i < count; ++i) {
        char fw[3];
        auto t0 = steady_clock::now();
        if (!proto.get_fw_version(fw))
            std::fprintf(stderr, "query %d failed\n", i);
        us.push_back(duration<double, std::micro>(steady_clock::now() - t0).count());
    }
    std::printf("firmware-version query round trip (median of %d): %.0f us; raw pseudo-terminal: %.0f us\n",
                count, median(us), raw);

    for (size_t n : {size_t(40), size_t(6000)}) {
        std::vector<double> s;
        int worstQueries = 0;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            auto [sec, queries] = recoveryAfterNoise(inst, proto, n, seed);
            s.push_back(sec);
            worstQueries = std::max(worstQueries, queries);
            std::this_thread::sleep_for(200ms);
        }
        std::printf("first good reply after %zu random bytes (median of %zu): %.3f s, worst %.3f s, up to %d queries\n",
                    n, s.size(), median(s), *std::max_element(s.begin(), s.end()), worstQueries);
    }

    const double seconds = 3.0;
    const double c0 = cpuSeconds();
    std::this_thread::sleep_for(duration<double>(seconds));
    const double c1 = cpuSeconds();
    std::printf("CPU while the connection idles: %.3f %% of one core over %.0f s\n",
                100.0 * (c1 - c0) / seconds, seconds);
    proto.disconnect();
    return 0;
}
