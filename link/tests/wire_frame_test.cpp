/*
 * Tests the frame reader and the payload stripper on an in-memory byte source, with no port
 * involved. readAll keeps calling ReadFrame and stops only once a call neither yields a frame nor
 * consumes a byte. A table of inputs, each with the frames and leftover byte count it should give,
 * covers zeros, a false length byte, garbage, an empty payload, two frames in a row and an
 * incomplete frame.
 */
#include "link/tests/byte_source.h"
#include "link/wire_frame.h"

#include <gtest/gtest.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {
// Drains every frame the reader yields, as the worker does.
std::vector<Bytes> readAll(ByteSource &src)
{
    std::vector<Bytes> frames;
    uint8_t buf[wire::MaxFrame + 1];
    // The guard bounds the loop, so a reader that never settles makes the test fail rather than
    // hang.
    for (int guard = 0; guard < 10000; ++guard) {
        int before = src.Available();
        int n = wire::ReadFrame(src, buf);
        if (n > 0)
            frames.emplace_back(buf, buf + n);
        else if (src.Available() == before)
            break;
    }
    return frames;
}
} // namespace

TEST(WireFrame, ReaderSkipsZerosResynchronisesAndLeavesIncompleteFrames)
{
    // 0x04 + 0x71 + 0x1C + 0x6F = 0x100, so these four bytes sum to 0 modulo 256.
    const Bytes fw {0x04, 0x71, 0x1C, 0x6F};
    struct Case {
        const char *name;
        Bytes in;
        std::vector<Bytes> frames;
        int left;
    } cases[] = {
        {"zeros before", {0x00, 0x00, 0x04, 0x71, 0x1C, 0x6F}, {fw}, 0},
        {"false length byte", {0x05, 0x04, 0x71, 0x1C, 0x6F}, {fw}, 0},
        {"small garbage", {0x03, 0x01, 0x02, 0x04, 0x71, 0x1C, 0x6F}, {fw}, 0},
        {"empty payload", {0x02, 0xFE}, {{0x02, 0xFE}}, 0},
        {"two frames", {0x04, 0x71, 0x1C, 0x6F, 0x00, 0x03, 0x09, 0xF4}, {fw, {0x03, 0x09, 0xF4}}, 0},
        {"incomplete", {0x04, 0x71, 0x1C}, {}, 3},
        {"zeros only", {0x00, 0x00, 0x00}, {}, 0},
        // A one-byte "frame" never sums to 0.
        {"length one", {0x01, 0x04, 0x71, 0x1C, 0x6F}, {fw}, 0},
    };
    for (const auto &c : cases) {
        ByteSource src;
        src.Arrive(c.in);
        EXPECT_EQ(readAll(src), c.frames) << c.name;
        EXPECT_EQ(src.Available(), c.left) << c.name;
    }
}

TEST(WireFrame, BadLengthByteIsDroppedAloneAndSplitFrameWaitsForItsRest)
{
    uint8_t buf[wire::MaxFrame + 1];
    ByteSource src;
    // Five bytes sum to 0x105, which is not 0, so 0x05 alone is dropped and the true frame
    // follows.
    src.Arrive({0x05, 0x04, 0x71, 0x1C, 0x6F});
    EXPECT_EQ(wire::ReadFrame(src, buf), 0);
    EXPECT_EQ(src.Available(), 4); // exactly the supposed length byte went
    EXPECT_EQ(wire::ReadFrame(src, buf), 4);

    ByteSource split;
    split.Arrive({0x04, 0x71});
    EXPECT_EQ(wire::ReadFrame(split, buf), 0);
    EXPECT_EQ(split.Available(), 2);
    split.Arrive({0x1C, 0x6F});
    EXPECT_EQ(wire::ReadFrame(split, buf), 4);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes {0x04, 0x71, 0x1C, 0x6F}));
}

TEST(WireFrame, StripMovesPayloadAndZeroesTheRest)
{
    // The payload 71 1C 41 moves to the front, the two bytes it leaves are zeroed, and the 0xAA
    // past length 5 stays as it was.
    uint8_t f[] = {0x05, 0x71, 0x1C, 0x41, 0x2D, 0xAA};
    EXPECT_EQ(wire::StripFrame(f, 5), 3);
    EXPECT_EQ(Bytes(f, f + 6), (Bytes {0x71, 0x1C, 0x41, 0x00, 0x00, 0xAA}));
    uint8_t one[] = {0x07, 0x08};
    // Below two bytes there is no payload, so only the given byte is zeroed.
    EXPECT_EQ(wire::StripFrame(one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 0x08);
}
