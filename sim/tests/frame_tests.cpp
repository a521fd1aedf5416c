// The simulator's own frame code against known frames: link frames,
// boot-loader frames and the flash-block CRC.
#include "sim/frame.h"
#include "sim/memory_image.h"

#include <gtest/gtest.h>

#include <string>

using sim::wire::Bytes;
using sim::wire::FrameParser;

namespace {

std::vector<FrameParser::Item> parseAll(FrameParser &p)
{
    std::vector<FrameParser::Item> items;
    FrameParser::Item it;
    while (p.next(it))
        items.push_back(it);
    return items;
}

} // namespace

TEST(SimFrame, EncodesLinkAndBootLoaderFrames)
{
    // Link frames, edge cases.
    EXPECT_EQ(sim::wire::encode({0x71, 0x1C}), (Bytes{0x04, 0x71, 0x1C, 0x6F}));
    EXPECT_EQ(sim::wire::encode({0x09}), (Bytes{0x03, 0x09, 0xF4}));
    EXPECT_EQ(sim::wire::encode({0x20, 0x00}), (Bytes{0x04, 0x20, 0x00, 0xDC}));
    // Boot-loader commands.
    EXPECT_EQ(sim::wire::encode({0x1D, 0x05, 0x00}), (Bytes{0x05, 0x1D, 0x05, 0x00, 0xD9}));
    EXPECT_EQ(sim::wire::encode({0x19, 0xFF, 0xFF}), (Bytes{0x05, 0x19, 0xFF, 0xFF, 0xE4}));
    EXPECT_EQ(sim::wire::encode({0x10}), (Bytes{0x03, 0x10, 0xED}));
}

TEST(SimFrame, EmptyAndLargestPayloads)
{
    EXPECT_EQ(sim::wire::encode({}), (Bytes{0x02, 0xFE}));
    Bytes big(253, 0xAB);
    const Bytes f = sim::wire::encode(big);
    ASSERT_EQ(f.size(), 255u);
    EXPECT_EQ(f[0], 255);
    EXPECT_TRUE(sim::wire::sumIsZero(f.data(), f.size()));
    EXPECT_THROW(sim::wire::encode(Bytes(254, 0)), std::length_error);
}

TEST(SimFrame, RamWriteFrameLayout)
{
    // 13, address bits 8-15, bits 0-7, k data bytes: frame k + 5 bytes long.
    Bytes p{0x13, 0x12, 0x34};
    for (int i = 0; i < 250; ++i)
        p.push_back(static_cast<std::uint8_t>(i));
    const Bytes f = sim::wire::encode(p);
    EXPECT_EQ(f.size(), 255u);
    EXPECT_EQ(f[0], 255);
    EXPECT_EQ(sim::wire::payloadOf(f), p);
}

TEST(SimFrame, ParserReadsAFrame)
{
    FrameParser p;
    p.feed({0x04, 0x71, 0x1C, 0x6F});
    auto items = parseAll(p);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, FrameParser::Kind::Frame);
    EXPECT_EQ(items[0].bytes, (Bytes{0x04, 0x71, 0x1C, 0x6F}));
    EXPECT_EQ(p.held(), 0u);
}

TEST(SimFrame, ParserSkipsZeroBytesBeforeAFrame)
{
    // Received bytes 00 00 04 71 1C 6F: the zeros are skipped.
    FrameParser p;
    p.feed({0x00, 0x00, 0x04, 0x71, 0x1C, 0x6F});
    auto items = parseAll(p);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, FrameParser::Kind::Garbage);
    EXPECT_EQ(items[0].bytes, (Bytes{0x00, 0x00}));
    EXPECT_EQ(items[1].kind, FrameParser::Kind::Frame);
    EXPECT_EQ(items[1].bytes, (Bytes{0x04, 0x71, 0x1C, 0x6F}));
}

TEST(SimFrame, ParserResynchronisesByOneByte)
{
    // 05 04 71 1C 6F: 05 taken for a length fails the sum and is
    // dropped; the frame 04 71 1C 6F follows.
    FrameParser p;
    p.feed({0x05, 0x04, 0x71, 0x1C, 0x6F});
    auto items = parseAll(p);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, FrameParser::Kind::Garbage);
    EXPECT_EQ(items[0].bytes, (Bytes{0x05}));
    EXPECT_EQ(items[1].bytes, (Bytes{0x04, 0x71, 0x1C, 0x6F}));
}

TEST(SimFrame, ParserWaitsForTheSecondHalf)
{
    FrameParser p;
    p.feed({0x04, 0x71});
    FrameParser::Item it;
    EXPECT_FALSE(p.next(it));
    EXPECT_EQ(p.held(), 2u); // nothing consumed
    p.feed({0x1C, 0x6F});
    ASSERT_TRUE(p.next(it));
    EXPECT_EQ(it.bytes, (Bytes{0x04, 0x71, 0x1C, 0x6F}));
}

TEST(SimFrame, ParserDropsAStalledPartialFrameOnRequest)
{
    // A stray 0x71 taken for a length would wait for 113 bytes; dropping it
    // lets the frame behind it through.
    FrameParser p;
    p.feed({0x71, 0x04, 0x71, 0x1C, 0x6F});
    FrameParser::Item it;
    EXPECT_FALSE(p.next(it));
    ASSERT_TRUE(p.dropOne());
    auto items = parseAll(p);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].bytes, (Bytes{0x71}));
    EXPECT_EQ(items[1].bytes, (Bytes{0x04, 0x71, 0x1C, 0x6F}));
}

TEST(SimFrame, ParserKeepsBytesAfterAFrameForRawReading)
{
    // The frame 03 10 ED is followed by an unframed flash block.
    FrameParser p;
    p.feed({0x03, 0x10, 0xED, 0x00, 0x01, 0x00, 0x00});
    FrameParser::Item it;
    ASSERT_TRUE(p.next(it));
    EXPECT_EQ(it.bytes, (Bytes{0x03, 0x10, 0xED}));
    ASSERT_EQ(p.held(), 4u);
    EXPECT_EQ(p.peek()[1], 0x01);
    EXPECT_EQ(p.take(4), (Bytes{0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(p.held(), 0u);
}

TEST(SimFrame, ParserAcceptsAnEmptyPayloadFrame)
{
    FrameParser p;
    p.feed({0x02, 0xFE, 0x01, 0x03, 0x09, 0xF4});
    auto items = parseAll(p);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].bytes, (Bytes{0x02, 0xFE}));
    EXPECT_EQ(items[1].kind, FrameParser::Kind::Garbage); // a length of 1 starts no frame
    EXPECT_EQ(items[2].bytes, (Bytes{0x03, 0x09, 0xF4}));
}

TEST(SimFrame, ParserHandlesManyFramesFedByteByByte)
{
    FrameParser p;
    Bytes stream;
    for (int i = 0; i < 500; ++i) {
        Bytes f = sim::wire::encode({0x71, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
        stream.insert(stream.end(), f.begin(), f.end());
    }
    int frames = 0;
    for (auto b : stream) {
        p.feed(&b, 1);
        FrameParser::Item it;
        while (p.next(it)) {
            ASSERT_EQ(it.kind, FrameParser::Kind::Frame);
            EXPECT_EQ(it.bytes[2], static_cast<std::uint8_t>(frames));
            ++frames;
        }
    }
    EXPECT_EQ(frames, 500);
}

TEST(SimFrame, TextPayload)
{
    // 0D, the text, 0, the argument low byte first.
    EXPECT_EQ(sim::wire::textPayload("Lane %d", 2),
              (Bytes{0x0D, 'L', 'a', 'n', 'e', ' ', '%', 'd', 0x00, 0x02, 0x00}));
    EXPECT_EQ(sim::wire::textPayload("", 0x1234), (Bytes{0x0D, 0x00, 0x34, 0x12}));
    // A long text is cut so that the frame fits.
    const Bytes p = sim::wire::textPayload(std::string(400, 'x'), 1);
    EXPECT_EQ(p.size(), sim::wire::kMaxPayload);
    EXPECT_EQ(sim::wire::encode(p).size(), 255u);
}

TEST(SimFrame, Crc16OfTheFlashBlock)
{
    // "123456789" gives 0x5E86; no data gives 0x1021.
    const std::string s = "123456789";
    EXPECT_EQ(sim::wire::crc16(reinterpret_cast<const std::uint8_t *>(s.data()), s.size()), 0x5E86);
    EXPECT_EQ(sim::wire::crc16(nullptr, 0), 0x1021);
}

TEST(SimFrame, Hex)
{
    EXPECT_EQ(sim::wire::hex(Bytes{0x04, 0x71, 0x1C, 0x6F}), "04 71 1C 6F");
    EXPECT_EQ(sim::wire::hex(Bytes{}), "");
}

TEST(SimMemoryImage, MergesAdjoiningAndOverlappingWrites)
{
    sim::MemoryImage m;
    m.write(0x100, Bytes{1, 2, 3});
    m.write(0x103, Bytes{4, 5});       // adjoins
    m.write(0x200, Bytes{9});          // separate
    m.write(0x0FE, Bytes{7, 7, 7});    // overlaps the start
    auto segs = m.segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].address, 0x0FEu);
    EXPECT_EQ(segs[0].bytes, (Bytes{7, 7, 7, 2, 3, 4, 5}));
    EXPECT_EQ(segs[1].address, 0x200u);
    EXPECT_EQ(m.byteCount(), 8u);
    EXPECT_EQ(m.at(0x101), 2);
    EXPECT_FALSE(m.at(0x1FF).has_value());
    EXPECT_EQ(m.read(0x104, 3, 0xFF), (Bytes{5, 0xFF, 0xFF}));
    // A write bridging two segments merges them.
    m.write(0x105, Bytes(0x200 - 0x105, 0x11));
    EXPECT_EQ(m.segments().size(), 1u);
    EXPECT_EQ(m.segments()[0].bytes.size(), 0x200u - 0x0FE + 1);
}

TEST(SimMemoryImage, HighestAddresses)
{
    sim::MemoryImage m;
    m.write(0xFFFFFFFE, Bytes{1, 2});
    ASSERT_EQ(m.segments().size(), 1u);
    EXPECT_EQ(m.at(0xFFFFFFFF), 2);
}
