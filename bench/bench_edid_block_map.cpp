// Cost of a full collection with block maps: a base block, maps at index 1
// and 128 and CEA-861 templates up to 256 blocks, added one by one the way
// the block-collection dialog's Apply does. Every add re-evaluates the whole
// tree and so rebuilds both maps.
// Times are CPU time of the benchmark thread; nothing is asserted.
// Usage: bench_edid_block_map [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/thread_cpu_clock.h"
#include "edid/ec_collection.h"

namespace {

using Clock = ThreadCpuClock;

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Quiet(int, const std::wstring &) {}

std::vector<uint8_t> Block(std::initializer_list<uint8_t> head)
{
    std::vector<uint8_t> b(128, 0);
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

// The 256 blocks: base, map, 126 CEA, map, 127 CEA.
std::vector<std::vector<uint8_t>> Blocks()
{
    std::vector<uint8_t> base = Block({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    base[18] = 1;
    base[19] = 3;
    const auto map = Block({0xF0});
    const auto cea = Block({0x02, 0x03});
    std::vector<std::vector<uint8_t>> out{base, map};
    out.insert(out.end(), 126, cea);
    out.push_back(map);
    out.insert(out.end(), 127, cea);
    return out;
}

struct Round {
    double build = 0;   // every add
    double lastAdd = 0; // the 256th block
    double clear = 0;
    bool mapsGood = false;
};

Round Run(const std::vector<std::vector<uint8_t>> &blocks)
{
    Round r;
    ECCollection c(Quiet);
    auto t0 = Clock::now();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto before = Clock::now();
        c.AddBlock(blocks[i].data(), 128);
        if (i + 1 == blocks.size())
            r.lastAdd = Millis(Clock::now() - before);
    }
    r.build = Millis(Clock::now() - t0);
    r.mapsGood = c.Count() == 256 && c.GetParser(1)->Bytes[126] == 0x02 && c.GetParser(128)->Bytes[126] == 0x02;
    t0 = Clock::now();
    c.Clear();
    r.clear = Millis(Clock::now() - t0);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto blocks = Blocks();
    Run(blocks); // warm up
    std::vector<Round> all;
    for (int i = 0; i < rounds; ++i)
        all.push_back(Run(blocks));
    std::sort(all.begin(), all.end(), [](const Round &a, const Round &b) { return a.build < b.build; });
    const Round &median = all[all.size() / 2];
    if (!median.mapsGood) {
        std::fprintf(stderr, "the maps do not list the CEA blocks\n");
        return 1;
    }
    std::printf("256 blocks (base, maps at 1 and 128, 254 CEA-861), %d rounds, median\n", rounds);
    std::printf("build, every block added: %9.2f ms\n", median.build);
    std::printf("the 256th add alone:      %9.2f ms\n", median.lastAdd);
    std::printf("clear:                    %9.2f ms\n", median.clear);
    return 0;
}
