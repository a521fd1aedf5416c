#pragma once
// Shared by Solvard's core tests: waits and framed bytes as the instrument
// sends them.
#include "sim/instrument.h"
#include "tests/test_support.h"

#include <functional>
#include <vector>

namespace consoletest {

using Bytes = std::vector<uint8_t>;

// Waits until done() holds; the bound only ends a failing wait.
inline bool waitFor(const std::function<bool()> &done) { return kvtest::pumpUntil(done, 5000); }

// A framed reply [L][payload][C] as the instrument sends it.
inline Bytes framed(const Bytes &payload)
{
    Bytes f;
    f.push_back(static_cast<uint8_t>(payload.size() + 2));
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = static_cast<uint8_t>(sum + b);
    f.push_back(static_cast<uint8_t>(-sum));
    return f;
}

} // namespace consoletest
