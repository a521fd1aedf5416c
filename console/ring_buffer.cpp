/*
 * Keeps bytes in a fixed ring under one mutex: write copies bytes in until 2047 are held and wakes
 * every waiting reader, read drains whatever is present and then waits again for the rest, and
 * reset empties the ring by making both indices equal.
 */
#include "console/ring_buffer.h"

#include <chrono>

int ringbuffer_t::write(const uint8_t *src, int n)
{
    if (!src || n <= 0)
        return 0;
    int stored = 0;
    {
        std::lock_guard<std::mutex> g(lock);
        // One slot always stays free so that equal indices mean empty; e.g. write_index 5 and
        // read_index 2000 hold (5 - 2000 + 2048) % 2048 = 53 bytes.
        while (stored < n && heldLocked() < kCapacity) {
            buf[write_index] = src[stored++];
            write_index = (write_index + 1) % kSlots;
        }
    }
    if (stored > 0)
        available.notify_all();
    return stored;
}

int ringbuffer_t::read(uint8_t *dst, int n, unsigned timeoutMs)
{
    if (!dst || n <= 0)
        return 0;
    std::unique_lock<std::mutex> g(lock);
    int got = 0;
    while (got < n) {
        if (!available.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return heldLocked() > 0; }))
            return got;
        // Take what is there now; the per-byte time-out only applies to
        // bytes still to come.
        while (got < n && heldLocked() > 0) {
            dst[got++] = buf[read_index];
            read_index = (read_index + 1) % kSlots;
        }
    }
    return got;
}

void ringbuffer_t::reset()
{
    std::lock_guard<std::mutex> g(lock);
    write_index = read_index = 0;
}

int ringbuffer_t::count() const
{
    std::lock_guard<std::mutex> g(lock);
    return heldLocked();
}
