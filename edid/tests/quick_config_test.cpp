// Quick Config: the timing tables against the published DMT and CEA-861
// timings (through edid-decode), their captions, the menu a descriptor
// builds, and what a pick does to the block.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "base_block_support.h"
#include "cea_test_support.h"
#include "descriptor_fixture.h"
#include "edid/quick_timings.h"
#include "edid_bytes.h"
#include "reference_decoder.h"

using namespace base_block_test;

namespace {

// ---- The tables against the published timings ----

struct MapRow {
    std::string table; // "VESA" or "CEA"
    int row = 0;
    std::string kind; // "dmt" or "vic"
    int id = 0;
    // Chooses how Expected builds the row's timing from the published one.
    std::string rule; // fold, borders, std, lines=N
    std::string name;
};

std::vector<MapRow> ReadMap()
{
    // Read from the source tree; a missing file gives no rows, which the count assertion then
    // catches.
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/edid/tests/quick_config/quick_timings.map");
    std::vector<MapRow> rows;
    std::string line;
    // A line holds table, row, kind, id, rule and quoted caption; lines that do not match are
    // skipped.
    static const std::regex re(R"re(^(VESA|CEA) (\d+) (dmt|vic) (\S+) (\S+) "(.*)"$)re");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, re))
            rows.push_back({m[1], std::stoi(m[2]), m[3], static_cast<int>(std::stol(m[4], nullptr, 0)), m[5], m[6]});
    }
    return rows;
}

// A published timing as edid-decode --dmt / --vic prints it; vertical
// values of the first field for interlaced ones.
struct Published {
    // Stays false when edid-decode times out or prints nothing the three patterns match.
    bool found = false;
    int width = 0, height = 0;
    bool interlaced = false;
    double hz = 0;
    long long khz = 0;
    int h[4] = {}, v[4] = {}; // front, sync, back, border
    char hPol = 0, vPol = 0;
};

Published ReadPublished(const MapRow &r)
{
    Published p;
    QProcess process;
    // One edid-decode run per row; if it is not done within 30 s, the row counts as not found.
    process.start("edid-decode", {QString::fromStdString("--" + r.kind), QString::number(r.id)});
    if (!process.waitForFinished(30000))
        return p;
    const std::string text = process.readAllStandardOutput().toStdString();
    // Captures width, height, the i marker, the refresh rate, and the clock's whole MHz and first
    // three decimals; further decimals are dropped.
    static const std::regex head(R"(^(?:DMT 0x[0-9a-f]+|VIC\s+\d+):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz.*?(\d+)\.(\d{3})\d* MHz)");
    static const std::regex h(R"(Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol ([PN])(?: Hborder (\d+))?)");
    static const std::regex v(R"(Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol ([PN])(?: Vborder (\d+))?)");
    std::smatch mh, mx, my;
    if (!std::regex_search(text, mh, head) || !std::regex_search(text, mx, h) || !std::regex_search(text, my, v))
        return p;
    p.found = true;
    p.width = std::stoi(mh[1]);
    p.height = std::stoi(mh[2]);
    p.interlaced = mh[3] == "i";
    p.hz = std::stod(mh[4]);
    // "148.500000 MHz" gives 148 * 1000 + 500 = 148500 kHz.
    p.khz = std::stoll(mh[5]) * 1000 + std::stoll(mh[6]);
    for (int i = 0; i < 3; ++i) {
        p.h[i] = std::stoi(mx[1 + i]);
        p.v[i] = std::stoi(my[1 + i]);
    }
    // A timing with no border printed gets 0.
    p.h[3] = mx[5].matched ? std::stoi(mx[5]) : 0;
    p.v[3] = my[5].matched ? std::stoi(my[5]) : 0;
    p.hPol = mx[4].str()[0];
    p.vPol = my[4].str()[0];
    return p;
}

// What the row must decode to, by the encoding rules applied to the published timing.
RefDetailed Expected(const MapRow &r, const Published &p)
{
    RefDetailed d;
    // Rounded down to 10 kHz, the unit of a detailed timing's clock field: 25175 kHz becomes
    // 25170.
    d.khz = p.khz / 10 * 10;
    d.hActive = p.width;
    d.vActive = p.height;
    d.interlaced = p.interlaced;
    d.hPol = p.hPol;
    d.vPol = p.vPol;
    const int hb = p.h[3], vb = p.v[3];
    // "borders" rows keep the borders as their own fields; every other row folds each border into
    // both porches, so an 8-pixel border adds 8 to front and back.
    if (r.rule == "borders") {
        d.hFront = p.h[0], d.hSync = p.h[1], d.hBack = p.h[2], d.hBorder = hb;
        d.vFront = p.v[0], d.vSync = p.v[1], d.vBack = p.v[2], d.vBorder = vb;
    } else {
        d.hFront = p.h[0] + hb, d.hSync = p.h[1], d.hBack = p.h[2] + hb;
        d.vFront = p.v[0] + vb, d.vSync = p.v[1], d.vBack = p.v[2] + vb;
    }
    // A "lines=N" row uses N as its total lines: the gap to height plus the published porches and
    // sync goes into the front porch, so a total 2 under N adds 2.
    if (r.rule.rfind("lines=", 0) == 0)
        d.vFront += std::stoi(r.rule.substr(6)) - (p.height + p.v[0] + p.v[1] + p.v[2]);
    return d;
}

// The caption names the published timing: size and refresh rate.
bool NameFits(const MapRow &r, const Published &p)
{
    std::smatch m;
    if (r.table == "VESA") {
        static const std::regex re(R"(^(\d+)x(\d+) (\d+)Hz)");
        if (!std::regex_search(r.name, m, re))
            return false;
        // edid-decode gives the field rate of interlaced timings, so it is halved before comparing
        // with the caption, within 1 Hz.
        const double frame = p.interlaced ? p.hz / 2 : p.hz; // the caption gives the frame rate
        return std::stoi(m[1]) == p.width && std::stoi(m[2]) == p.height && std::fabs(frame - std::stoi(m[3])) < 1;
    }
    // The width taken is the number in brackets when there is one (1440 in "720(1440)X240P"). The
    // rate is the first number directly before HZ: 59.94 in "59.94HZ/60HZ" but 120 in
    // "119.88/120HZ". It must be within 0.5 Hz of the published rate.
    static const std::regex re(R"(^(?:\d+\()?(\d+)\)?X(\d+)([PI]) .*?([\d.]+)HZ)");
    if (!std::regex_search(r.name, m, re))
        return false;
    return std::stoi(m[1]) == p.width && std::stoi(m[2]) == p.height && (m[3] == "I") == p.interlaced &&
           std::fabs(std::stod(m[4]) - p.hz) < 0.5;
}

std::string Row(const MapRow &r)
{
    return r.table + " " + std::to_string(r.row) + " \"" + r.name + "\"";
}

TEST(QuickTimings, EveryRowDecodesAsItsPublishedTiming)
{
    // Skips rather than fails when the decoder is not installed.
    if (!ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed: the Quick Config rows are not checked against the published "
                        "timings";
    const std::vector<MapRow> map = ReadMap();
    // The map must have as many rows as the two tables together.
    ASSERT_EQ(map.size(), static_cast<size_t>(VesaQuickTimingCount + CeaQuickTimingCount));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("row.bin").toStdString();
    std::vector<std::string> problems;
    for (const MapRow &r : map) {
        const bool vesa = r.table == "VESA";
        ASSERT_LT(r.row, vesa ? VesaQuickTimingCount : CeaQuickTimingCount);
        EXPECT_EQ(std::string(vesa ? VesaQuickTimingNames[r.row] : CeaQuickTimingNames[r.row]), r.name);
        const Published p = ReadPublished(r);
        if (!p.found) {
            problems.push_back(Row(r) + ": edid-decode shows no timing");
            continue;
        }
        if (!NameFits(r, p))
            problems.push_back(Row(r) + ": the caption does not name " + r.kind + " " + std::to_string(r.id));

        std::vector<uint8_t> block = SampleBlock();
        // Offset 54 is the first detailed descriptor of a base block, and the row's 18 bytes go
        // there.
        std::memcpy(block.data() + 54, vesa ? VesaQuickTimings[r.row] : CeaQuickTimings[r.row], 18);
        // The checksum is recomputed, so the decoder reads a valid block.
        block[127] = edid_bytes::Checksum(block.data());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(block.data()), 128);
        const RefBaseBlock decoded = DecodeWithReference(file);
        if (decoded.detailed.empty()) {
            problems.push_back(Row(r) + ": no detailed timing decoded");
            continue;
        }
        // Only the first decoded timing is compared, the one just written at offset 54.
        const RefDetailed &got = decoded.detailed[0];
        const RefDetailed want = Expected(r, p);
        std::ostringstream diff;
        auto same = [&](const char *what, long long a, long long b) {
            if (a != b)
                diff << " " << what << " " << a << " (standard " << b << ")";
        };
        same("clock kHz", got.khz, want.khz);
        same("h active", got.hActive, want.hActive);
        same("v active", got.vActive, want.vActive);
        same("h front", got.hFront, want.hFront);
        same("h sync", got.hSync, want.hSync);
        same("h back", got.hBack, want.hBack);
        same("h border", got.hBorder, want.hBorder);
        same("v front", got.vFront, want.vFront);
        same("v sync", got.vSync, want.vSync);
        same("v back", got.vBack, want.vBack);
        same("v border", got.vBorder, want.vBorder);
        same("h polarity", got.hPol, want.hPol);
        same("v polarity", got.vPol, want.vPol);
        same("interlaced", got.interlaced, want.interlaced);
        // The rows carry no image size, so both sizes must decode as 0.
        same("image width", got.widthMm, 0);
        same("image height", got.heightMm, 0);
        if (!diff.str().empty())
            problems.push_back(Row(r) + ":" + diff.str());
    }
    // Problems are collected rather than asserted row by row, so one run lists every row that is
    // off.
    EXPECT_TRUE(problems.empty()) << Listed(problems);
}

using Row18 = std::array<uint8_t, 18>;

Row18 VesaRow(int i)
{
    // Copied into an array, so rows compare with EXPECT_EQ and print when they differ.
    Row18 r;
    std::memcpy(r.data(), VesaQuickTimings[i], 18);
    return r;
}

Row18 CeaRow(int i)
{
    Row18 r;
    std::memcpy(r.data(), CeaQuickTimings[i], 18);
    return r;
}

TEST(QuickTimings, RowsGivenInFullAreKeptUnlessTheStandardDisagrees)
{
    struct Given {
        bool vesa;
        int row;
        Row18 bytes;
    };
    const Given kept[] = {
        {true, 0, {0xD5, 0x09, 0x80, 0xA0, 0x20, 0xE0, 0x2D, 0x10, 0x10, 0x60, 0xA2, 0x00, 0, 0, 0, 0x00, 0x00, 0x18}},
        {true, 13, {0x9D, 0x1C, 0x20, 0xA0, 0x30, 0x58, 0x24, 0x20, 0x30, 0x20, 0x34, 0x00, 0, 0, 0, 0, 0, 0x1A}},
        {true, 42, {0x66, 0x21, 0x56, 0xAA, 0x51, 0x00, 0x1E, 0x30, 0x46, 0x8F, 0x33, 0x00, 0, 0, 0, 0, 0, 0x1E}},
        {true, 43, {0x20, 0x1C, 0x56, 0x86, 0x50, 0x00, 0x20, 0x30, 0x0E, 0x38, 0x13, 0x00, 0, 0, 0, 0, 0, 0x1E}},
        {true, 72, {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0, 0, 0, 0, 0, 0x1E}},
        {false, 7, {0x01, 0x1D, 0x00, 0xBC, 0x52, 0xD0, 0x1E, 0x20, 0xB8, 0x28, 0x55, 0x40, 0, 0, 0, 0, 0, 0x1E}},
        {false, 11, {0x8C, 0x0A, 0xA0, 0x14, 0x51, 0xF0, 0x16, 0x00, 0x26, 0x7C, 0x43, 0x00, 0, 0, 0, 0, 0, 0x18}},
        {false, 12, {0x8C, 0x0A, 0xA0, 0x14, 0x51, 0xF0, 0x17, 0x00, 0x26, 0x7C, 0x53, 0x00, 0, 0, 0, 0, 0, 0x18}},
        {false, 13, {0x8C, 0x0A, 0xA0, 0x20, 0x51, 0x20, 0x18, 0x10, 0x18, 0x7E, 0x23, 0x00, 0, 0, 0, 0, 0, 0x18}},
        {false, 16, {0x8C, 0x0A, 0xA0, 0x14, 0x51, 0xF0, 0x16, 0x00, 0x26, 0x7C, 0x43, 0x00, 0, 0, 0, 0, 0, 0x98}},
        {false, 18, {0x18, 0x15, 0xA0, 0x14, 0x51, 0xF0, 0x16, 0x00, 0x26, 0x7C, 0x43, 0x00, 0, 0, 0, 0, 0, 0x98}},
        {false, 33, {0x20, 0x1C, 0x80, 0x80, 0x71, 0x1C, 0x55, 0x20, 0x20, 0xA8, 0x75, 0x04, 0, 0, 0, 0, 0, 0x9A}},
    };
    // These rows must stay byte for byte as given; the map test checks them against the published
    // timings.
    for (const Given &g : kept)
        EXPECT_EQ(g.vesa ? VesaRow(g.row) : CeaRow(g.row), g.bytes) << (g.vesa ? "VESA " : "CEA ") << g.row;

    // Rows that took the published timing's values instead of the ones given.
    struct Changed {
        int row;
        Row18 given;
        Row18 now;
    };
    const Changed changed[] = {
        // DMT 640x480 60 Hz: H sync 96 (not 112), V sync 2 (not 18).
        {4,
         {0xD5, 0x09, 0x80, 0xA0, 0x20, 0xE0, 0x2D, 0x10, 0x08, 0x70, 0x22, 0x01, 0, 0, 0, 0x08, 0x08, 0x18},
         {0xD5, 0x09, 0x80, 0xA0, 0x20, 0xE0, 0x2D, 0x10, 0x08, 0x60, 0x22, 0x00, 0, 0, 0, 0x08, 0x08, 0x18}},
        // DMT 640x480 72 Hz: H sync 40 (not 56), V sync 3 (not 19).
        {5,
         {0x4E, 0x0C, 0x80, 0xC0, 0x20, 0xE0, 0x28, 0x10, 0x10, 0x38, 0x13, 0x01, 0, 0, 0, 0x08, 0x08, 0x18},
         {0x4E, 0x0C, 0x80, 0xC0, 0x20, 0xE0, 0x28, 0x10, 0x10, 0x28, 0x13, 0x00, 0, 0, 0, 0x08, 0x08, 0x18}},
        // DMT 1024x768 interlaced, one field: 384 lines, blanking 24, V sync 4 (not 768 / 49 / 29).
        {15,
         {0x8A, 0x11, 0x00, 0xF0, 0x40, 0x00, 0x31, 0x30, 0x08, 0xB0, 0x0D, 0x01, 0, 0, 0, 0, 0, 0x9E},
         {0x8A, 0x11, 0x00, 0xF0, 0x40, 0x80, 0x18, 0x10, 0x08, 0xB0, 0x04, 0x00, 0, 0, 0, 0, 0, 0x9E}},
    };
    // Each corrected row must differ from the bytes given and equal the corrected ones.
    for (const Changed &c : changed) {
        EXPECT_NE(VesaRow(c.row), c.given) << "VESA " << c.row;
        EXPECT_EQ(VesaRow(c.row), c.now) << "VESA " << c.row;
    }

    // Variants the rules do not define are their neighbour's copy.
    for (const auto &[row, same] : {std::pair{19, 18}, {21, 20}, {25, 24}, {27, 26}})
        EXPECT_EQ(CeaRow(row), CeaRow(same)) << "CEA " << row;
}

TEST(QuickTimings, CaptionsKeepTheirSpacesAndFitTheirRows)
{
    const std::pair<int, const char *> vesa[] = {
        {0, "640x480 60Hz No borders"}, {15, "1024x768 43Hz LACED"}, {42, "1366x768 60Hz"}, {43, "1366x768 60Hz"},
        {86, "2560x1600 120Hz CVT RB"}};
    for (const auto &[row, name] : vesa)
        EXPECT_STREQ(VesaQuickTimingNames[row], name);
    const std::pair<int, const char *> cea[] = {{0, "640X480P 59.94HZ/60HZ"},
                                                {11, "720(1440)X240P 59.94HZ/60HZ "},
                                                {12, "720(1440)X240P 59.94HZ/60HZ "},
                                                {18, "720(1440)X480I 119.88/120HZ "},
                                                {19, "720(1440)X480I 119.88/120HZ "},
                                                {20, "720(1440)X480I 239.76/240HZ "},
                                                {21, "720(1440)X480I 239.76/240HZ "},
                                                {33, "1920X1080I (1250 TOTAL) 50HZ"},
                                                {48, "2880X576P 50HZ"}};
    for (const auto &[row, name] : cea)
        EXPECT_STREQ(CeaQuickTimingNames[row], name);
    // Only these end with a space.
    int spaced = 0;
    for (int i = 0; i < CeaQuickTimingCount; ++i)
        spaced += CeaQuickTimingNames[i][std::strlen(CeaQuickTimingNames[i]) - 1] == ' ';
    EXPECT_EQ(spaced, 6);
    // Each caption is a 32-char array: its text must not exceed the longest allowed, and every
    // char after the terminator must be zero.
    auto fits = [](const char (*names)[32], int count, size_t longest) {
        for (int i = 0; i < count; ++i) {
            const size_t n = strnlen(names[i], 32);
            EXPECT_LE(n, longest) << i;
            for (size_t k = n; k < 32; ++k)
                EXPECT_EQ(names[i][k], 0) << i;
        }
    };
    // VESA captions fit in 23 chars, CEA ones in 28.
    fits(VesaQuickTimingNames, VesaQuickTimingCount, 23);
    fits(CeaQuickTimingNames, CeaQuickTimingCount, 28);
}

// ---- The menu and the picks ----

class FakeMenu : public ECMenu {
public:
    struct Item {
        std::wstring caption;
        int tag;
        bool newColumn;
        std::function<void()> onClick;
    };
    uint64_t Tag() const override { return tag_; }
    void SetTag(uint64_t tag) override { tag_ = tag; }
    void Clear() override
    {
        // The tests count clears to tell a rebuild of the menu from a reuse.
        ++clears;
        tag_ = 0;
        subs.clear();
        items.clear();
    }
    ECMenu *AddSubMenu(const std::wstring &caption) override
    {
        // Each submenu is owned through unique_ptr, so the pointer returned stays valid while the
        // vector grows, until Clear.
        subs.push_back({caption, std::make_unique<FakeMenu>()});
        return subs.back().second.get();
    }
    void AddItem(const std::wstring &caption, int tag, bool newColumn, std::function<void()> onClick) override
    {
        items.push_back({caption, tag, newColumn, std::move(onClick)});
    }
    FakeMenu *Sub(size_t i) { return subs.at(i).second.get(); }

    int clears = 0;
    std::vector<std::pair<std::wstring, std::unique_ptr<FakeMenu>>> subs;
    std::vector<Item> items;

private:
    uint64_t tag_ = 0;
};

// Prefix of the base block's descriptor nodes; the descriptor number is appended.
const std::wstring kDescriptors = L":/0/Version/18-Byte data blocks/Descriptor ";

void Select(ECEntry *top, FakeMenu &menu, std::function<void(ECEntry *)> afterChange = {})
{
    // Goes through the node's QuickConfig hook, and fails the test if the node has none.
    ASSERT_TRUE(top->QuickConfig);
    top->QuickConfig(&menu, top, std::move(afterChange));
}

TEST(QuickConfigMenu, IsBuiltOncePerDescriptorWithColumnsOf22)
{
    Collection c;
    c.Add(SampleBlock());
    FakeMenu menu;
    Select(c.Node(kDescriptors + L"1"), menu);
    ASSERT_EQ(menu.clears, 1);
    ASSERT_EQ(menu.subs.size(), 2u);
    EXPECT_EQ(menu.subs[0].first, L"VESA Timings");
    EXPECT_EQ(menu.subs[1].first, L"CEA Timings");
    // 87 VESA items with new columns at 22, 44 and 66, and 49 CEA items with new columns at 22 and
    // 44: columns of 22. Each tag equals the item's position, which is its table row.
    const std::pair<size_t, std::vector<int>> shapes[2] = {{87, {22, 44, 66}}, {49, {22, 44}}};
    for (size_t s = 0; s < 2; ++s) {
        const auto &items = menu.Sub(s)->items;
        ASSERT_EQ(items.size(), shapes[s].first);
        std::vector<int> columns;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].tag, static_cast<int>(i));
            if (items[i].newColumn)
                columns.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(columns, shapes[s].second);
    }
    EXPECT_EQ(menu.Sub(0)->items[72].caption, L"1920x1080 60Hz");
    EXPECT_EQ(menu.Sub(1)->items[11].caption, L"720(1440)X240P 59.94HZ/60HZ ");

    // The same descriptor reuses the built menu. Another descriptor clears and rebuilds it, and
    // going back rebuilds again, since only the last descriptor is kept.
    Select(c.Node(kDescriptors + L"1"), menu);
    EXPECT_EQ(menu.clears, 1) << "the same descriptor again";
    Select(c.Node(kDescriptors + L"2"), menu);
    EXPECT_EQ(menu.clears, 2) << "another descriptor";
    Select(c.Node(kDescriptors + L"1"), menu);
    EXPECT_EQ(menu.clears, 3);
}

class QuickPickTest : public DescriptorTest {};

TEST_F(QuickPickTest, AMenuOfADeletedDescriptorPicksNothingAndIsRebuilt)
{
    Make();
    FakeMenu menu;
    descriptor->FillQuickConfigMenu(&menu, Top(), {});
    // Keeps a click handler from the first build, to call after its descriptor is gone.
    const auto oldItem = menu.Sub(0)->items[0].onClick;
    const uint64_t oldTag = menu.Tag();
    // The next descriptor may well take the same address.
    descriptor.reset();
    const Bytes before = bytes;
    oldItem();
    EXPECT_EQ(bytes, before);
    Make();
    descriptor->FillQuickConfigMenu(&menu, Top(), {});
    EXPECT_EQ(menu.clears, 2);
    // The rebuild has a new tag, even if the new descriptor sits where the old one was.
    EXPECT_NE(menu.Tag(), oldTag);
    menu.Sub(0)->items[0].onClick();
    // The pick wrote VESA row 0, whose last byte is 0x18, and the node became a timing descriptor.
    EXPECT_EQ(bytes[17], 0x18);
    EXPECT_EQ(Shown(Top()), L"Detailed Timing Descriptor");
}

TEST_F(QuickPickTest, TagsOutsideTheTablesDoNothing)
{
    Make();
    const Bytes before = bytes;
    // Tags out of range, negative ones included, leave the bytes as they were.
    for (int tag : {-1, VesaQuickTimingCount, 1000})
        descriptor->PickVesaTiming(tag);
    for (int tag : {-1, CeaQuickTimingCount})
        descriptor->PickCeaTiming(tag);
    EXPECT_EQ(bytes, before);
}

TEST_F(QuickPickTest, APickHandsTheTopNodeToTheLatestAfterChange)
{
    Make();
    FakeMenu menu;
    int first = 0;
    std::vector<ECEntry *> latest;
    descriptor->FillQuickConfigMenu(&menu, Top(), [&](ECEntry *) { ++first; });
    // A second fill for the same descriptor reuses the menu (one clear) but replaces the
    // after-change callback, so only the latest runs.
    descriptor->FillQuickConfigMenu(&menu, Top(), [&](ECEntry *node) { latest.push_back(node); });
    EXPECT_EQ(menu.clears, 1);
    menu.Sub(1)->items[16].onClick();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(latest, std::vector<ECEntry *>{Top()});
    // CEA row 16 is now the descriptor's 18 bytes.
    EXPECT_EQ(std::memcmp(bytes.data(), CeaQuickTimings[16], 18), 0);
    // The rebuild is left to the after-change work.
    EXPECT_EQ(Top()->ChildCount(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(QuickPickTest, RowsDecodeAsTimings)
{
    // Each pick starts from a fresh descriptor through Make().
    auto pick = [&](bool vesa, int row) {
        Make();
        if (vesa)
            descriptor->PickVesaTiming(row);
        else
            descriptor->PickCeaTiming(row);
    };
    auto value = [&](const wchar_t *name) { return Child(name)->GetValue().Int; };

    pick(true, 0);
    const int clock = value(L"Pixel Clock"), hActive = value(L"Horizontal addressable video"),
              hBlank = value(L"Horizontal Blanking"), vActive = value(L"Vertical addressable video"),
              vBlank = value(L"Vertical blanking"), hFront = value(L"Horizontal Front Porch"),
              vFront = value(L"Vertical Front Porch");
    // Row 0 has no borders.
    EXPECT_EQ(value(L"Left or Right border"), 0);
    // Row 4 has the same clock, active sizes and blanking as row 0, but 8-pixel and 8-line
    // borders, so its porches differ.
    pick(true, 4);
    EXPECT_EQ(value(L"Pixel Clock"), clock);
    EXPECT_EQ(value(L"Horizontal addressable video"), hActive);
    EXPECT_EQ(value(L"Horizontal Blanking"), hBlank);
    EXPECT_EQ(value(L"Vertical addressable video"), vActive);
    EXPECT_EQ(value(L"Vertical blanking"), vBlank);
    EXPECT_NE(value(L"Horizontal Front Porch"), hFront);
    EXPECT_NE(value(L"Vertical Front Porch"), vFront);
    EXPECT_EQ(value(L"Left or Right border"), 8);
    EXPECT_EQ(value(L"Top or Bottom border"), 8);

    // The interlaced row gives one field: 240 of the 480 lines, and 1440 pixels across.
    pick(false, 16); // 720(1440)X480I
    EXPECT_EQ(Child(L"Interlaced")->FormatByKind(), L"Yes");
    EXPECT_EQ(value(L"Horizontal addressable video"), 1440);
    EXPECT_EQ(value(L"Vertical addressable video"), 240);
}

TEST(QuickConfigPick, TurnsAProductNameIntoATimingAndFixesTheChecksum)
{
    Collection c;
    c.Add(SampleBlock());
    ECEntry *top = c.Node(kDescriptors + L"2");
    // Descriptor 2 starts as a product name, not a timing.
    ASSERT_EQ(top->GetValue().Text, L"Display product name");
    // LastValue is kept to show that the pick writes the bytes without running the node's setter.
    const ECVariant last = top->Info->LastValue;
    FakeMenu menu;
    Select(top, menu);
    c.messages.clear();
    menu.Sub(0)->items[72].onClick(); // 1920x1080 60Hz
    EXPECT_EQ(top->Info->LastValue.Text, last.Text) << "no setter ran";
    EXPECT_TRUE(c.Reported().empty());

    EXPECT_EQ(top->GetValue().Text, L"Detailed Timing Descriptor");
    // The node now reads as a detailed timing with 16 children, and both image sizes are 0.
    EXPECT_EQ(top->ChildCount(), 16);
    EXPECT_EQ(c.Node(kDescriptors + L"2/Pixel Clock")->GetValue().Int, 148500);
    EXPECT_EQ(c.Node(kDescriptors + L"2/Horizontal Video Size")->GetValue().Int, 0);
    EXPECT_EQ(c.Node(kDescriptors + L"2/Vertical Video Size")->GetValue().Int, 0);
    const std::vector<uint8_t> block = c.Bytes(0);
    // Descriptor 2 lies at offset 72 (54 + 18) of the base block.
    EXPECT_EQ(std::memcmp(block.data() + 72, VesaQuickTimings[72], 18), 0);
    // The pick also recomputed the block's checksum.
    EXPECT_EQ(block[127], edid_bytes::Checksum(block.data()));
}

// A pick on a descriptor inside a CEA-861 block reaches the live block:
// the block is re-encoded from its copies, with a good checksum.
TEST(QuickConfigPick, ReachesTheLiveCea861Block)
{
    cea_test::Loaded l(cea_test::Block({{0x42, 0x10, 0x05}}, {cea_test::Timing(1)}));
    ASSERT_NE(l.codec, nullptr);
    ECEntry *top = l.Node(L"18-Byte Descriptors in this block/Descriptor 0");
    ASSERT_NE(top, nullptr);
    // Byte 2 of a CEA-861 extension is the offset of its first descriptor.
    const size_t at = l.Bytes()[2];
    // The descriptor must differ from VESA row 0 first, or the check after the pick would prove
    // nothing.
    ASSERT_NE(std::memcmp(l.Bytes().data() + at, VesaQuickTimings[0], 18), 0);

    FakeMenu menu;
    Select(top, menu);
    menu.Sub(0)->items[0].onClick();
    const std::vector<uint8_t> block = l.Bytes();
    EXPECT_EQ(std::memcmp(block.data() + at, VesaQuickTimings[0], 18), 0);
    EXPECT_TRUE(cea_test::EncodedFromCopies(block, *l.codec));
}

} // namespace
