#pragma once
// The byte ring between Solvard's serial reader thread (producer) and its
// frame receiver thread (consumer). 2048 slots, at most 2047 bytes held; a
// reader waits per byte, so a slow trickle can take n times the time-out.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class ringbuffer_t {
public:
    static constexpr int kSlots = 2048;
    static constexpr int kCapacity = kSlots - 1;

    ringbuffer_t() = default;
    ringbuffer_t(const ringbuffer_t &) = delete;
    ringbuffer_t &operator=(const ringbuffer_t &) = delete;

    // Stores until the ring is full; the rest is dropped. Returns the count
    // stored.
    int write(const uint8_t *src, int n);
    // Delivers up to n bytes, waiting up to timeoutMs for each one; returns
    // the count delivered (those stay delivered when a later byte times out).
    int read(uint8_t *dst, int n, unsigned timeoutMs);
    void reset();
    int count() const;

private:
    // The count is derived from the indices, so a wake-up can never deliver a
    // byte that is not there.
    int heldLocked() const { return (write_index - read_index + kSlots) % kSlots; }

    uint8_t buf[kSlots] = {};
    int write_index = 0;
    int read_index = 0;
    mutable std::mutex lock;
    std::condition_variable available;
};
