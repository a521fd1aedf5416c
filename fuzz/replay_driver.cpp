// Stand-in for libFuzzer's main where it is not available: runs every file
// of the given folders or files, then a bounded number of inputs mutated
// from them with a fixed seed, so a run is repeatable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {
std::vector<uint8_t> readFile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void runOne(const std::vector<uint8_t> &input)
{
    // Copy into an exact-size heap buffer so ASan sees reads past the end.
    std::unique_ptr<uint8_t[]> buf(new uint8_t[input.size() ? input.size() : 1]);
    std::copy(input.begin(), input.end(), buf.get());
    LLVMFuzzerTestOneInput(buf.get(), input.size());
}
} // namespace

int main(int argc, char **argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto &e : std::filesystem::recursive_directory_iterator(p, ec))
                if (e.is_regular_file())
                    seeds.push_back(readFile(e.path()));
        } else if (std::filesystem::is_regular_file(p, ec)) {
            seeds.push_back(readFile(p));
        }
    }
    // CPU time, so the rate is what one core manages even on a loaded machine.
    const std::clock_t start = std::clock();
    for (const auto &s : seeds)
        runOne(s);

    long runs = 3000;
    if (const char *r = std::getenv("KV_FUZZ_RUNS"))
        runs = std::strtol(r, nullptr, 10);
    std::mt19937 rng(12345);
    for (long n = 0; n < runs; ++n) {
        std::vector<uint8_t> in;
        if (!seeds.empty() && rng() % 4 != 0)
            in = seeds[rng() % seeds.size()];
        else
            in.resize(rng() % 600);
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < edits; ++k) {
            switch (rng() % 4) {
            case 0: if (!in.empty()) in[rng() % in.size()] = static_cast<uint8_t>(rng()); break;
            case 1: in.insert(in.begin() + (in.empty() ? 0 : rng() % in.size()), static_cast<uint8_t>(rng())); break;
            case 2: if (!in.empty()) in.erase(in.begin() + rng() % in.size()); break;
            case 3: if (!in.empty()) in.resize(rng() % (in.size() + 1)); break;
            }
        }
        runOne(in);
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double inputs = static_cast<double>(seeds.size()) + static_cast<double>(runs);
    std::printf("fuzz replay: %zu seeds, %ld mutated inputs, no fault, %.0f inputs per CPU second\n", seeds.size(), runs,
                seconds > 0 ? inputs / seconds : 0.0);
    return 0;
}
