// Solvard's command layer against the simulated instrument: the median round
// trip of a firmware-version query (command call to return) beside the raw
// round trip of the same frames over the same pseudo-terminal, and the
// process CPU time while a connection idles (serial reader and frame
// receiver waiting, simulator included).
#include "console/dp_protocol.h"
#include "console/serial_port.h"
#include "bench/roundtrip_support.h"
#include "sim/instrument.h"

#include <cstdio>
#include <thread>
#include <vector>

using namespace std::chrono;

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

    const double seconds = 3.0;
    const double c0 = bench::cpuSeconds();
    std::this_thread::sleep_for(duration<double>(seconds));
    const double c1 = bench::cpuSeconds();
    std::printf("CPU while the connection idles: %.3f %% of one core over %.0f s\n",
                100.0 * (c1 - c0) / seconds, seconds);
    proto.disconnect();
    return 0;
}
