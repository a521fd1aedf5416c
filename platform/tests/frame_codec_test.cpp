#include "platform/frame_codec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {
Bytes textPayload(const std::string &text, Bytes tail)
{
    Bytes p {wire::FRAME_TYPE_TEXT};
    p.insert(p.end(), text.begin(), text.end());
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
}
} // namespace

TEST(FrameCodec, BuildFrameAppendsLengthAndChecksum)
{
    struct Case {
        Bytes payload, frame;
    } cases[] = {
        {{0x71, 0x1C}, {0x04, 0x71, 0x1C, 0x6F}},
        {{0x09}, {0x03, 0x09, 0xF4}},
        {{0x20, 0x00}, {0x04, 0x20, 0x00, 0xDC}},
        {{}, {0x02, 0xFE}},
        {{0xE0, 0xA2}, {0x04, 0xE0, 0xA2, 0x7A}},
    };
    for (const auto &c : cases) {
        uint8_t out[wire::MaxFrame] = {};
        int len = -1;
        wire::BuildFrame(c.payload.data(), static_cast<int>(c.payload.size()), &len, out);
        EXPECT_EQ(Bytes(out, out + len), c.frame);
    }
    // The longest payload still fits the one-byte length.
    Bytes big(wire::MaxPayload, 0xAB);
    uint8_t out[wire::MaxFrame];
    int len = 0;
    wire::BuildFrame(big.data(), wire::MaxPayload, &len, out);
    EXPECT_EQ(len, 255);
    EXPECT_EQ(out[0], 255);
    uint8_t sum = 0;
    for (int i = 0; i < len; ++i)
        sum = static_cast<uint8_t>(sum + out[i]);
    EXPECT_EQ(sum, 0);
}

// The text up to its 0 byte and the little-endian argument after it; what
// the formatter makes of any text is tested with the formatter.
TEST(FrameCodec, TextMessagesTakeTextAndArgumentFromThePayload)
{
    struct Case {
        Bytes payload;
        std::string shown;
    } cases[] = {
        {textPayload("Lane %d ok", {0x00, 0x02, 0x00}), "Lane 2 ok"},
        {textPayload("%04X", {0x00, 0xEF, 0xBE}), "BEEF"},
        // No 0 byte: the text ends with the payload, the argument is 0.
        {textPayload("abc %u", {}), "abc 0"},
        // One argument byte only.
        {textPayload("v=%u", {0x00, 0x07}), "v=7"},
        {{wire::FRAME_TYPE_TEXT}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wire::TextFrameMessage(c.payload.data(), static_cast<int>(c.payload.size())), c.shown)
            << c.shown;
    // The caller's own bound cuts the formatted text.
    const Bytes longText = textPayload(std::string(240, 'x') + "%d", {0x00, 0x01, 0x00});
    EXPECT_EQ(wire::TextFrameMessage(longText.data(), static_cast<int>(longText.size()), 199), std::string(199, 'x'));
}
