// Locating the parts of an HDMI vendor-specific data block, and the one
// resize they all go through: what moves, what is zeroed, and the blocks it
// refuses without changing a byte.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "edid/cea861.h"
#include "edid/cea861_hdmi_layout.h"
#include "edid/ec_bit_field.h"

namespace {

using Slot = std::array<uint8_t, CEA861::SlotSize>;

// A slot holding bytes; the rest of it zero, as a loaded block leaves it.
Slot MakeSlot(const std::vector<uint8_t> &bytes)
{
    Slot s{};
    std::copy(bytes.begin(), bytes.end(), s.begin());
    return s;
}

// Header 0x60 | L and the identifier, then bytes 4 on.
std::vector<uint8_t> Hdmi(std::vector<uint8_t> from4)
{
    std::vector<uint8_t> b = {static_cast<uint8_t>(0x60 | (from4.size() + 3)), 0x03, 0x0C, 0x00};
    b.insert(b.end(), from4.begin(), from4.end());
    return b;
}

class Recorder : public ECHelper {
public:
    void Message(std::string_view text, int level) override
    {
        EXPECT_EQ(level, EC_MSG_ERROR);
        messages.emplace_back(text);
    }
    std::vector<std::string> messages;
};

// Byte 8 bits 7-6: the latency count.
void StoreLatency(uint8_t *block, int count)
{
    ECWriteField({{{8, 6, 2, 0}}}, block, count == 0 ? 0u : count == 2 ? 2u : 3u);
}

constexpr int N = HdmiNotFound;

TEST(HdmiVsdbLayout, Locators)
{
    // Video byte at 9: multi 10, two VICs and 3D_LEN 8 (ALL, MASK, then the
    // entries 10h, 08h with its detail byte, 00h).
    const auto full = Hdmi({0x10, 0x00, 0x00, 0x00, 0x20, 0x40, 0x48, 0x01, 0x02, 0xFF, 0xFF, 0x00, 0x03, 0x10, 0x08,
                            0x50, 0x00});
    // 3D_LEN 5 where L leaves room for one entry, and behind L a byte that
    // would read as a second (here, the next data block's header).
    auto overlong = Hdmi({0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x05, 0x10});
    overlong.push_back(0x82);
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        int v, size, vics, s, list, end;
        std::vector<int> entries; // starts of entries 0, 1, ... as found
    };
    const Case cases[] = {
        {"no byte 8", Hdmi({0x10, 0x00, 0x80, 0x3C}), N, 0, N, N, N, N, {N}},
        {"no latency, V past L", Hdmi({0x10, 0x00, 0x80, 0x3C, 0x00}), 9, 2, N, 11, 11, 9, {N}},
        {"content bits only", Hdmi({0x10, 0x00, 0x80, 0x3C, 0x3F}), 9, 2, N, 11, 11, 9, {N}},
        {"invalid code counts two", Hdmi({0x10, 0x00, 0x80, 0x3C, 0x40}), 11, 2, N, 13, 13, 9, {N}},
        {"two latency bytes", Hdmi({0x10, 0x00, 0x80, 0x3C, 0xBF}), 11, 2, N, 13, 13, 9, {N}},
        {"four latency bytes", Hdmi({0x10, 0x00, 0x80, 0x3C, 0xC0}), 13, 2, N, 15, 15, 9, {N}},
        {"full video part", full, 9, 12, 11, 13, 17, 21, {17, 18, 20, N}},
        {"multi 01", Hdmi({0x10, 0x00, 0x00, 0x00, 0x20, 0x20, 0x03, 0x00, 0x01, 0x60}), 9, 5, N, 11, 13, 14, {13, N}},
        {"multi 11 has no list", Hdmi({0x10, 0x00, 0x00, 0x00, 0x20, 0x60, 0x01, 0x00}), 9, 3, N, 11, N, 12, {N}},
        // The last entry's detail byte lies past L: the entry is still found.
        {"detail past L", Hdmi({0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x02, 0x00, 0x08}), 9, 4, N, 11, 11, 13, {11, 12, N}},
        // Padding within L behind the 3D part is no entry.
        {"padding behind the 3D part", Hdmi({0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x10, 0x00}), 9, 3, N, 11, 11,
         12, {11, N}},
        // The 3D part ends at L, so the byte past it is no second entry.
        {"3D_LEN past L", overlong, 9, 7, N, 11, 11, 12, {11, N}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Slot s = MakeSlot(k.block);
        EXPECT_EQ(FindHdmiVideoByte(s.data()), k.v);
        EXPECT_EQ(HdmiVideoPartSize(s.data()), k.size);
        EXPECT_EQ(FindHdmiVicList(s.data()), k.vics);
        EXPECT_EQ(Find3dAllBytes(s.data()), k.s);
        EXPECT_EQ(Find3dEntry(s.data(), Hdmi3dListStart), k.list);
        EXPECT_EQ(Find3dPartEnd(s.data()), k.end);
        for (size_t e = 0; e < k.entries.size(); ++e)
            EXPECT_EQ(Find3dEntry(s.data(), static_cast<int>(e)), k.entries[e]) << "entry " << e;
    }
}

TEST(HdmiVsdbLayout, ResizeMovesTheTailAndZeroesTheGrowth)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        int start, oldSize, newSize;
        bool latency; // the part is the latency bytes, counted in byte 8
        std::vector<uint8_t> after; // bytes 0 to the new L
    };
    std::vector<uint8_t> full(26, 0x11), grown(28, 0x11);
    grown[26] = grown[27] = 0;
    const Case cases[] = {
        {"latency none to four behind the video byte pair", Hdmi({0x10, 0x00, 0x80, 0x3C, 0x20, 0xAA, 0xBB}), 9, 0,
         4, true, Hdmi({0x10, 0x00, 0x80, 0x3C, 0xE0, 0, 0, 0, 0, 0xAA, 0xBB})},
        {"latency four to two keeps the first two", Hdmi({0x10, 0x00, 0x80, 0x3C, 0xE0, 1, 2, 3, 4, 0xAA, 0xBB}), 9, 4,
         2, true, Hdmi({0x10, 0x00, 0x80, 0x3C, 0xA0, 1, 2, 0xAA, 0xBB})},
        {"a part at the end goes with its last byte", Hdmi({0x10, 0x00, 0x80, 0x3C, 0x20, 0xAA, 0xBB}), 9, 2, 0, false,
         Hdmi({0x10, 0x00, 0x80, 0x3C, 0x20})},
        {"growth behind L keeps every byte", Hdmi({0x10, 0x00, 0x81}), 7, 0, 2, false,
         Hdmi({0x10, 0x00, 0x81, 0x00, 0x00})},
        {"up to 31", Hdmi(full), 30, 0, 2, false, Hdmi(grown)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Slot s = MakeSlot(k.block);
        Recorder r;
        auto resize = [&](int from, int to) {
            HdmiPartResize part{k.start, from, to, nullptr};
            if (k.latency)
                part.StoreCount = [to](uint8_t *b) { StoreLatency(b, to); };
            return ResizeHdmiPart(r, s.data(), part);
        };
        ASSERT_TRUE(resize(k.oldSize, k.newSize));
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + HdmiBlockLength(s.data()) + 1), k.after);
        if (k.newSize < k.oldSize)
            continue; // what a shrink dropped is gone
        // A growth shrunk back: the bytes the block had.
        ASSERT_TRUE(resize(k.newSize, k.oldSize));
        EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + static_cast<long>(k.block.size())), k.block);
        EXPECT_EQ(HdmiBlockLength(s.data()) + 1, static_cast<int>(k.block.size()));
    }
}

TEST(HdmiVsdbLayout, ResizeRefusalsChangeNothing)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        HdmiPartResize resize;
        const char *message;
    };
    const char *invalid = "Invalid encoding - Please re-build HDMI VSDB from scratch";
    auto twentyEight = Hdmi(std::vector<uint8_t>(25, 0x11)); // L = 28
    twentyEight[8] = 0x20;
    auto twentyNine = Hdmi(std::vector<uint8_t>(26, 0x11)); // L = 29
    twentyNine[8] = 0x20;
    auto thirty = Hdmi(std::vector<uint8_t>(27, 0x11)); // L = 30
    thirty[8] = 0x20;
    const Case cases[] = {
        // L = 8, byte 8 claiming four latency bytes that the block lacks.
        {"latency bytes past L", Hdmi({0x10, 0x00, 0x80, 0x3C, 0xC0}), {9, 4, 0, nullptr}, invalid},
        {"latency bytes partly past L", Hdmi({0x10, 0x00, 0x80, 0x3C, 0xC0, 1, 2}), {9, 4, 2, nullptr}, invalid},
        {"part starting two past L", Hdmi({0x10, 0x00, 0x80}), {8, 0, 2, nullptr}, invalid},
        {"part on the header", Hdmi({0x10, 0x00}), {0, 1, 0, nullptr}, invalid},
        {"four more at 29", twentyNine, {9, 0, 4, nullptr},
         "Insufficient space - VSDB max. length (31 bytes) Exceeded by 2 bytes"},
        {"four more at 28", twentyEight, {9, 0, 4, nullptr},
         "Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte"},
        {"two more at 30", thirty, {9, 0, 2, nullptr},
         "Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Slot s = MakeSlot(k.block);
        s[33] = 0x77; // beyond L too
        const Slot before = s;
        Recorder r;
        bool stored = false;
        HdmiPartResize resize = k.resize;
        resize.StoreCount = [&](uint8_t *) { stored = true; };
        EXPECT_FALSE(ResizeHdmiPart(r, s.data(), resize));
        EXPECT_EQ(r.messages, std::vector<std::string>{k.message});
        EXPECT_FALSE(stored);
        EXPECT_EQ(s, before);
    }
    // The same size changes nothing, even in a block that claims too much.
    Slot s = MakeSlot(Hdmi({0x10, 0x00, 0x80, 0x3C, 0xC0}));
    const Slot before = s;
    Recorder r;
    EXPECT_TRUE(ResizeHdmiPart(r, s.data(), {9, 4, 4, nullptr}));
    EXPECT_EQ(s, before);
    EXPECT_TRUE(r.messages.empty());
}

} // namespace
