/*
 * Tests ringbuffer_t, a byte ring that holds at most 2047 bytes, and objectbuffer_t, a
 * first-in-first-out queue that owns its elements through unique_ptr. A writer into the ring
 * learns how many bytes it took, and a reader waits up to a time-out for bytes that have not come
 * yet. On the queue, get moves the oldest element into the caller's pointer, while clear and the
 * destructor destroy whatever is still queued.
 */
#include "console/object_buffer.h"
#include "console/ring_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// iota gives byte i the value i & 0xFF. Of 3000 bytes offered, 2047 are taken, and a full ring
// takes 0. Reading one byte frees one slot, so the following 2-byte write takes exactly 1.
TEST(RingBuffer, HoldsAtMost2047BytesAndReadsMakeRoom)
{
    ringbuffer_t ring;
    std::vector<uint8_t> in(3000);
    std::iota(in.begin(), in.end(), 0);
    EXPECT_EQ(ring.write(in.data(), 3000), 2047);
    EXPECT_EQ(ring.write(in.data(), 1), 0);

    uint8_t b = 0xEE;
    EXPECT_EQ(ring.read(&b, 1, 0), 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ring.write(in.data() + 2047, 2), 1);

    std::vector<uint8_t> out(2047);
    // The ring now holds in[1] to in[2047], so out[i] is i + 1 cut to 8 bits; for example out[255]
    // is 256, which becomes 0.
    EXPECT_EQ(ring.read(out.data(), 2047, 0), 2047);
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ(out[i], static_cast<uint8_t>(i + 1)) << i; // order kept across the wrap
}

TEST(RingBuffer, ReadsWaitPerByteAndReturnWhatCame)
{
    struct Case {
        int stored;
        int asked;
        unsigned timeoutMs;
        int expected;
        bool waits;
    };
    // waits marks the cases with fewer bytes stored than asked; 5 ms of slack allows for timer
    // rounding.
    const Case cases[] = {
        {3, 5, 100, 3, true},  // short: one time-out, then the three bytes
        {0, 0, 5000, 0, false}, // n = 0: at once
        {4, 4, 5000, 4, false}, // everything there: no wait
        {0, 2, 50, 0, true},
    };
    for (const Case &c : cases) {
        ringbuffer_t ring;
        // out gets one spare element so that asking for 0 bytes still passes a valid pointer.
        std::vector<uint8_t> in(c.stored, 0x5A), out(c.asked + 1, 0);
        ring.write(in.data(), c.stored);
        auto t0 = Clock::now();
        EXPECT_EQ(ring.read(out.data(), c.asked, c.timeoutMs), c.expected);
        auto took = Clock::now() - t0;
        if (c.waits)
            EXPECT_GE(took, std::chrono::milliseconds(c.timeoutMs) - 5ms);
        else
            EXPECT_LT(took, 2s); // never the full time-out
    }
}

TEST(RingBuffer, AReaderWakesForBytesWrittenLater)
{
    ringbuffer_t ring;
    std::thread producer([&] {
        for (uint8_t i = 0; i < 50; ++i) {
            ring.write(&i, 1);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<uint8_t> out(50);
    // Each byte arrives within the bound, so all 50 come in one call.
    EXPECT_EQ(ring.read(out.data(), 50, 2000), 50);
    producer.join();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(out[i], i);
    ring.reset();
    EXPECT_EQ(ring.count(), 0);
}

namespace {
// Counts live instances through a shared counter, so the test can see which elements the queue
// destroyed.
struct Tracked {
    explicit Tracked(int v, int *alive) : value(v), alive(alive) { ++*alive; }
    ~Tracked() { --*alive; }
    int value;
    int *alive;
};
} // namespace

TEST(ObjectBuffer, FifoOrderEmptyTestsAndOwnership)
{
    int alive = 0;
    {
        objectbuffer_t<Tracked> q;
        std::unique_ptr<Tracked> out;
        auto t0 = Clock::now();
        EXPECT_FALSE(q.get(out, 0));
        EXPECT_LT(Clock::now() - t0, 1s);
        EXPECT_EQ(out, nullptr);

        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(q.put(std::make_unique<Tracked>(i, &alive)));
        // A null element is refused and not counted.
        EXPECT_FALSE(q.put(nullptr));
        EXPECT_EQ(q.count(), 3);
        ASSERT_TRUE(q.get(out, 0));
        EXPECT_EQ(out->value, 1);
        ASSERT_TRUE(q.get(out, 0));
        EXPECT_EQ(out->value, 2);
        // Element 1 died when the second get replaced out's contents, and element 3 is still
        // queued: 2 alive.
        EXPECT_EQ(alive, 2); // the element handed out lives with the caller

        q.put(std::make_unique<Tracked>(4, &alive));
        q.clear();
        EXPECT_EQ(q.count(), 0);
        // clear destroyed elements 3 and 4; only element 2, held by out, remains.
        EXPECT_EQ(alive, 1);
        EXPECT_FALSE(q.get(out, 20));
        EXPECT_EQ(out->value, 2); // a failed get leaves the caller's element

        q.put(std::make_unique<Tracked>(5, &alive));
        q.put(std::make_unique<Tracked>(6, &alive));
    } // deleted with two elements queued
    // Elements 5 and 6 died with the queue, and element 2 died with out.
    EXPECT_EQ(alive, 0);
}

TEST(ObjectBuffer, AWaitingConsumerGetsAnElementPutLater)
{
    objectbuffer_t<int> q;
    std::thread producer([&] {
        std::this_thread::sleep_for(20ms);
        q.put(std::make_unique<int>(7));
    });
    std::unique_ptr<int> out;
    EXPECT_TRUE(q.get(out, 3000));
    producer.join();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(*out, 7);
}
