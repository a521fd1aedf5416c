// Cost of the EDID field tree over the project's EDID corpus: building and
// deleting the tree of a base block alone and of whole files, one SetValue
// round trip on a typical field (with the checksum it drags along), and the
// heap allocations and bytes one base block costs, counted by a replaced
// global operator new.
// Targets: at most 100 allocations and 5 us per base block.
// Times are CPU time of the benchmark thread.
// Usage: bench_edid_tree [corpus folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/thread_cpu_clock.h"
#include "edid/ec_collection.h"

namespace {

size_t gAllocations = 0;
size_t gBytes = 0;

void *Allocate(size_t size)
{
    ++gAllocations;
    gBytes += size;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void *operator new(size_t size) { return Allocate(size); }
void *operator new[](size_t size) { return Allocate(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    ++gAllocations;
    gBytes += size;
    return std::malloc(size ? size : 1);
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace {

using Clock = ThreadCpuClock;

struct Edid {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Edid> LoadCorpus(const std::filesystem::path &dir)
{
    std::vector<Edid> out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.size() >= 128 && bytes.size() % 128 == 0)
            out.push_back({entry.path().string(), std::move(bytes)});
    }
    std::sort(out.begin(), out.end(), [](const Edid &a, const Edid &b) { return a.name < b.name; });
    return out;
}

void Quiet(int, const std::wstring &) {}

// Create a collection, add the first block (or every block), delete it.
void BuildAndDelete(const Edid &e, bool wholeFile)
{
    ECCollection c(Quiet);
    const size_t blocks = wholeFile ? e.bytes.size() / 128 : 1;
    for (size_t b = 0; b < blocks; ++b)
        c.AddBlock(e.bytes.data() + 128 * b, 128);
}

double MicrosPerEdid(const std::vector<Edid> &corpus, int rounds, bool wholeFile)
{
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const Edid &e : corpus)
            BuildAndDelete(e, wholeFile);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    return us / (static_cast<double>(rounds) * static_cast<double>(corpus.size()));
}

// SetValue on each base block's product code, alternating two values.
double MicrosPerSetValue(const std::vector<Edid> &corpus, int rounds)
{
    std::vector<std::unique_ptr<ECCollection>> collections;
    std::vector<ECEntry *> nodes;
    for (const Edid &e : corpus) {
        auto c = std::make_unique<ECCollection>(Quiet);
        if (c->AddBlock(e.bytes.data(), 128) != 0)
            continue;
        ECEntry *node = c->Root->FindNode(L":/0/Version/Vendor & Product ID/ID Product Code");
        if (!node)
            continue;
        nodes.push_back(node);
        collections.push_back(std::move(c));
    }
    if (nodes.empty())
        return 0;
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (ECEntry *node : nodes)
            node->SetValue(ECVariant::FromInt(r & 1 ? 0x1234 : 0x4321));
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    return us / (static_cast<double>(rounds) * static_cast<double>(nodes.size()));
}

} // namespace

int main(int argc, char **argv)
{
    const std::filesystem::path dir = argc > 1 ? argv[1] : KV_EDID_CORPUS_DIR;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    std::vector<Edid> all = LoadCorpus(dir);
    std::vector<Edid> corpus;
    for (auto &e : all)
        if (ECCollection(Quiet).AddBlock(e.bytes.data(), 128) == 0)
            corpus.push_back(std::move(e));
    if (corpus.empty()) {
        std::fprintf(stderr, "no EDID with a base block under %s\n", dir.string().c_str());
        return 1;
    }
    size_t blocks = 0;
    for (const Edid &e : corpus)
        blocks += e.bytes.size() / 128;

    // Warm up: the codec registry, the first collections.
    MicrosPerEdid(corpus, 1, true);

    const size_t allocBefore = gAllocations;
    const size_t bytesBefore = gBytes;
    for (const Edid &e : corpus)
        BuildAndDelete(e, false);
    const double allocs = static_cast<double>(gAllocations - allocBefore) / static_cast<double>(corpus.size());
    const double bytes = static_cast<double>(gBytes - bytesBefore) / static_cast<double>(corpus.size());

    const double base = MicrosPerEdid(corpus, rounds, false);
    const double whole = MicrosPerEdid(corpus, rounds, true);
    const double set = MicrosPerSetValue(corpus, rounds * 5);

    std::printf("EDID tree over %zu EDIDs (%zu blocks), %d rounds\n", corpus.size(), blocks, rounds);
    std::printf("base block alone (create, add, delete): %8.2f us per EDID   (target <= 5)\n", base);
    std::printf("whole file (create, add every block, delete): %8.2f us per EDID\n", whole);
    std::printf("SetValue round trip (ID Product Code): %8.2f us\n", set);
    std::printf("heap per base block: %8.1f allocations (target <= 100), %8.0f bytes\n", allocs, bytes);
    return 0;
}
