#pragma once
// Shared by Solvard's core tests: a serial port on the simulated instrument
// and small waits.
#include "console/serial_port.h"
#include "sim/instrument.h"

#include <chrono>
#include <functional>
#include <thread>

namespace consoletest {

using Bytes = std::vector<uint8_t>;

// Waits until done() holds; the bound only ends a failing wait.
inline bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds bound = std::chrono::seconds(5))
{
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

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

// The frames the host sent since the transcript was last cleared.
inline std::vector<Bytes> hostFrames(const sim::Instrument &inst) { return inst.hostFrames(); }

} // namespace consoletest
