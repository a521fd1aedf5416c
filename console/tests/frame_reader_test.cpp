// Solvard's frame reader over a scripted line: which frames it yields and
// how long each read waits, on a clock of the script's own, so the waits are
// exact and cost no real time.
#include "console/frame_reader.h"
#include "console/tests/console_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using consoletest::Bytes;
using consoletest::framed;

namespace {

struct Arrival {
    int atMs;
    Bytes bytes;
};

// Bytes that reach the line at given times. A read waits by moving the
// clock: to each byte's arrival while it comes within the time-out, else by
// the whole time-out, as the serial port's ring waits per byte.
class ScriptedLine : public bytesource_t {
public:
    explicit ScriptedLine(const std::vector<Arrival> &script)
    {
        for (const Arrival &a : script)
            for (uint8_t b : a.bytes)
                pending.push_back({a.atMs, b});
    }
    Clock::time_point now() override { return Clock::time_point {} + std::chrono::milliseconds(ms); }
    bool read(uint8_t *data, int count, int *got, unsigned timeoutMs) override
    {
        int n = 0;
        while (n < count) {
            if (pending.empty() || pending.front().atMs > ms + static_cast<int>(timeoutMs)) {
                ms += static_cast<int>(timeoutMs);
                break;
            }
            ms = std::max(ms, pending.front().atMs);
            data[n++] = pending.front().byte;
            pending.pop_front();
        }
        *got = n;
        return n == count;
    }
    int get_error() override { return kShortRead; }

    int ms = 0;
    struct Byte {
        int atMs;
        uint8_t byte;
    };
    std::deque<Byte> pending;
};

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(FrameReader, WaitsOnlyForAFrameThatCanStillComeAndNeverHoldsAWholeOne)
{
    // The waits are written out: a stall counts after 50 ms without a byte,
    // an idle line is waited on for 100 ms at a time.
    const Bytes reply = framed({0x71, 0x0C});                // 04 71 0C 7F
    const Bytes damaged = {0x05, 0x71, 0x28, 0x01, 0x60};     // checksum 61 spoilt
    const Bytes text = framed({0x0D, 'o', 'k', 0x00});
    // One call of read_frame: the time it waited and the frame it gave.
    struct Read {
        int waitedMs;
        Bytes frame; // empty: none
    };
    const struct {
        const char *name;
        std::vector<Arrival> line;
        std::vector<Read> reads;
    } cases[] = {
        {"a whole frame at once; then the idle line waits its bound", {{0, reply}}, {{0, reply}, {100, {}}}},
        {"a whole frame is not held behind the start of the next",
         {{0, reply + Bytes {0x05, 0x71}}},
         {{0, reply}, {50, {}}}},
        {"lengths below 3", {{0, Bytes {0x00, 0x01, 0x02} + reply}}, {{0, reply}}},
        {"a length before a type that is neither reply nor text", {{0, Bytes {0x05, 0x72} + reply}}, {{0, reply}}},
        {"a bad checksum", {{0, damaged + reply}}, {{0, reply}}},
        {"junk alone waits for nothing but the next byte", {{0, {0x00, 0x02}}, {30, reply}}, {{30, reply}}},
        {"a reply in pieces is taken with its last byte", {{0, {0x04, 0x71}}, {49, {0x0C, 0x7F}}}, {{49, reply}}},
        {"a text in pieces too",
         {{0, Bytes(text.begin(), text.begin() + 3)}, {20, Bytes(text.begin() + 3, text.end())}},
         {{20, text}}},
        {"a stalled frame is dropped at the bound", {{0, {0x05, 0x71, 0x28}}, {60, reply}}, {{50, {}}, {10, reply}}},
        {"the bound counts from the last byte",
         {{0, {0x05, 0x71}}, {30, {0x28}}, {100, reply}},
         {{30, {}}, {50, {}}, {20, reply}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line(c.line);
        framereader_t reader;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const int before = line.ms;
            packet_t packet;
            const Bytes frame =
                reader.read_frame(line, packet) ? Bytes(packet.data, packet.data + packet.length()) : Bytes {};
            EXPECT_EQ(line.ms - before, c.reads[i].waitedMs) << "read " << i;
            EXPECT_EQ(frame, c.reads[i].frame) << "read " << i;
            EXPECT_FALSE(reader.hardFailure());
        }
        EXPECT_TRUE(line.pending.empty());
    }
}
