// Round trip of a firmware-version query to the simulated instrument through
// the link (request to completion on the GUI thread) beside the raw round
// trip of the same bytes over the same pseudo-terminal, the read and write
// system calls per request (the process's own counters, the simulator's
// included, so the raw figure is the baseline), and the process CPU time
// while the link waits for a reply that never comes and while it is idle.
// Targets: median at most 1.3x raw; CPU below 1% of a core.
#include "link/kv_comm.h"
#include "link/tests/link_test_support.h"
#include "bench/roundtrip_support.h"
#include "sim/instrument.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono;
using linktest::Bytes;
using linktest::framed;

using bench::cpuSeconds;
using bench::percentile;

namespace {

const Bytes kReply = framed({0x71, 0x1C, '3', '3', '9'});

// Read and write system calls of the whole process so far.
long long readWriteCalls()
{
    std::FILE *f = std::fopen("/proc/self/io", "r");
    if (!f)
        return -1;
    long long total = 0, v = 0;
    char key[32];
    while (std::fscanf(f, "%31[^:]: %lld\n", key, &v) == 2) {
        if (std::string(key) == "syscr" || std::string(key) == "syscw")
            total += v;
    }
    std::fclose(f);
    return total;
}

std::vector<double> linkRoundTrips(KV_Comm &comm, int count)
{
    std::vector<double> us;
    char version[3];
    for (int i = 0; i < count; ++i) {
        QEventLoop loop;
        double took = -1;
        auto t0 = steady_clock::now();
        comm.QueryFirmwareVersion(version, [&](int status) {
            took = duration<double, std::micro>(steady_clock::now() - t0).count();
            if (status != COMM_OK)
                took = -1;
            loop.quit();
        });
        loop.exec();
        if (took >= 0)
            us.push_back(took);
    }
    return us;
}

// Keeps queries outstanding for the whole span; returns CPU share of a core.
double cpuWhileWaiting(KV_Comm &comm, milliseconds span)
{
    char version[3];
    auto end = steady_clock::now() + span;
    double c0 = cpuSeconds();
    auto t0 = steady_clock::now();
    while (steady_clock::now() < end) {
        QEventLoop loop;
        comm.QueryFirmwareVersion(version, [&](int) { loop.quit(); });
        loop.exec();
    }
    double wall = duration<double>(steady_clock::now() - t0).count();
    return (cpuSeconds() - c0) / wall;
}

double cpuWhileIdle(milliseconds span)
{
    double c0 = cpuSeconds();
    auto t0 = steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    double wall = duration<double>(steady_clock::now() - t0).count();
    return (cpuSeconds() - c0) / wall;
}

void printTimes(const char *what, const std::vector<double> &us)
{
    if (us.empty()) {
        std::printf("%-28s no samples\n", what);
        return;
    }
    std::printf("%-28s median %8.1f us   p99 %8.1f us   (%zu samples)\n", what, percentile(us, 0.5),
                percentile(us, 0.99), us.size());
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    sim::Instrument inst;
    inst.setFirmwareVersion("339");
    const int n = 2000;

    long long calls0 = readWriteCalls();
    auto raw = bench::rawRoundTrips(inst.devicePath(), n);
    long long rawCalls = readWriteCalls() - calls0;
    inst.waitForClientOpen(false, 2s);
    KV_Comm comm(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);
    inst.waitForClientOpen(true, 2s);
    linkRoundTrips(comm, 100); // warm up
    calls0 = readWriteCalls();
    auto viaLink = linkRoundTrips(comm, n);
    long long linkCalls = readWriteCalls() - calls0;

    std::printf("version query round trip to the simulated instrument\n");
    printTimes("raw bytes", raw);
    printTimes("link, request to completion", viaLink);
    if (!raw.empty() && !viaLink.empty())
        std::printf("%-28s %.2fx raw   (target: <= 1.3x raw)\n", "link / raw",
                    percentile(viaLink, 0.5) / percentile(raw, 0.5));
    std::printf("read+write system calls per request, simulator included\n");
    std::printf("%-28s %.1f\n", "raw bytes", static_cast<double>(rawCalls) / n);
    std::printf("%-28s %.1f\n", "link", static_cast<double>(linkCalls) / n);

    // No reply at all, then a reply cut after its first bytes.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::silence(), 1, 0);
    double waiting = cpuWhileWaiting(comm, 5s);
    inst.clearFaults();
    inst.setHandler(sim::Cmd::QUERY_FW_VER1,
                    [](const sim::Request &) { return sim::Reply::raw(Bytes(kReply.begin(), kReply.begin() + 3)); });
    double partial = cpuWhileWaiting(comm, 5s);
    inst.clearHandler(sim::Cmd::QUERY_FW_VER1);
    double idle = cpuWhileIdle(5s);
    std::printf("process CPU, share of one core (target < 1%%)\n");
    std::printf("%-28s %.3f%%\n", "waiting, no reply (5 s)", waiting * 100);
    std::printf("%-28s %.3f%%\n", "waiting, reply cut (5 s)", partial * 100);
    std::printf("%-28s %.3f%%\n", "idle (5 s)", idle * 100);
    return 0;
}
