// Solvard's command layer against the simulated instrument: the median round
// trip of a firmware-version query (command call to return) beside the raw
// round trip of the same frames over the same pseudo-terminal, the time from
// a burst of random bytes on an idle line to the first good reply, and the
// process CPU time while a connection idles (serial reader and frame
// receiver waiting, simulator included).
#include "console/dp_protocol.h"
#include "console/serial_port.h"
#include "bench/roundtrip_support.h"
#include "sim/instrument.h"

#include <algorithm>
#include <random>
#include <cstdio>
#include <thread>
#include <vector>

using namespace std::chrono;

namespace {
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
    const double raw = bench::percentile(bench::rawRoundTrips(inst.devicePath(), count, kv::SerialDevice::Handshake::AsFound), 0.5);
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
                count, bench::percentile(us, 0.5), raw);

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
                    n, s.size(), bench::percentile(s, 0.5), *std::max_element(s.begin(), s.end()), worstQueries);
    }

    const double seconds = 3.0;
    const double c0 = bench::cpuSeconds();
    std::this_thread::sleep_for(duration<double>(seconds));
    const double c1 = bench::cpuSeconds();
    std::printf("CPU while the connection idles: %.3f %% of one core over %.0f s\n",
                100.0 * (c1 - c0) / seconds, seconds);
    proto.disconnect();
    return 0;
}
