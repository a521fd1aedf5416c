#include "dpcd/hex_edit_model.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using R = HexEditModel::CaretResult;

HexEditModel MakeModel(int32_t base, std::vector<uint8_t> bytes)
{
    HexEditModel m;
    m.BaseAddress = base;
    m.AppendData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return m;
}

std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
}

struct Block {
    int32_t address;
    std::vector<uint8_t> bytes;
    bool operator==(const Block &) const = default;
};

struct Collector {
    std::vector<Block> blocks;
    size_t stopAfter = SIZE_MAX;

    static bool Add(void *context, int32_t address, const uint8_t *bytes, uint32_t count)
    {
        auto *self = static_cast<Collector *>(context);
        self->blocks.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
        return self->blocks.size() < self->stopAfter;
    }
};

std::vector<Block> ChangedBlocks(const HexEditModel &m, uint32_t maxLen, size_t stopAfter = SIZE_MAX)
{
    Collector c;
    c.stopAfter = stopAfter;
    m.ForEachChangedBlock(maxLen, &Collector::Add, &c);
    return c.blocks;
}

} // namespace

TEST(HexEditModel, EmptyModelIgnoresEveryKeyAndReportsNothing)
{
    HexEditModel m;
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_FALSE(m.CaretOnData());
    EXPECT_EQ(m.TypeChar('5'), R::None);
    for (auto op : {&HexEditModel::Left, &HexEditModel::Right, &HexEditModel::Up, &HexEditModel::Down,
                    &HexEditModel::PageUp, &HexEditModel::PageDown, &HexEditModel::Home,
                    &HexEditModel::End, &HexEditModel::Backspace}) {
        (m.*op)();
        EXPECT_EQ(m.CaretColumn, 0);
        EXPECT_EQ(m.CaretRow, 0);
    }
    EXPECT_TRUE(m.CurrentData.empty());
    EXPECT_TRUE(ChangedBlocks(m, 16).empty());
}

TEST(HexEditModel, UnalignedBaseLaysOutRowsOnSixteenByteBoundaries)
{
    HexEditModel m = MakeModel(0x105, {1, 2, 3});
    EXPECT_EQ(m.RowCount(), 1);
    EXPECT_EQ(m.RowAddress(0), 0x100u);
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(m.IsValidCell(c, 0), c >= 10 && c <= 15) << "column " << c;
    EXPECT_FALSE(m.IsValidCell(32, 0));
    EXPECT_FALSE(m.IsValidCell(-1, 0));
    EXPECT_FALSE(m.IsValidCell(10, 1));

    m.ValidateCaret();
    EXPECT_EQ(m.CaretColumn, 10);
    EXPECT_EQ(m.CaretRow, 0);
    m.CaretColumn = 13;
    m.ValidateCaret(); // a caret already on data stays
    EXPECT_EQ(m.CaretColumn, 13);

    // Two bytes at the end of one row and two in the next need two rows.
    HexEditModel across = MakeModel(0x10E, {1, 2, 3, 4});
    EXPECT_EQ(across.RowCount(), 2);
    EXPECT_EQ(across.RowAddress(1), 0x110u);
    EXPECT_EQ(across.CellToIndex(0, 1), 2);
}

struct CaretCase {
    const char *name;
    int column, row;
    R (HexEditModel::*op)();
    int wantColumn, wantRow;
    R want;
};

TEST(HexEditModel, CaretMovesAcrossRowAndRangeEnds)
{
    // 40 bytes from 0x104: row 0 holds nibbles 8..31, row 1 is full, row 2 holds nibbles 0..23.
    const CaretCase cases[] = {
        {"right wraps to next row", 31, 0, &HexEditModel::Right, 0, 1, R::Moved},
        {"left wraps to previous row", 0, 1, &HexEditModel::Left, 31, 0, R::Moved},
        {"left at first data nibble", 8, 0, &HexEditModel::Left, 8, 0, R::Stayed},
        {"right at last data nibble", 23, 2, &HexEditModel::Right, 23, 2, R::Stayed},
        {"up into filler", 0, 1, &HexEditModel::Up, 0, 1, R::Stayed},
        {"down into filler", 30, 1, &HexEditModel::Down, 30, 1, R::Stayed},
        {"down", 4, 1, &HexEditModel::Down, 4, 2, R::Moved},
        {"page down stops at last row with data", 9, 0, &HexEditModel::PageDown, 9, 2, R::Moved},
        {"page down in a column without data below", 30, 0, &HexEditModel::PageDown, 30, 1, R::Moved},
        {"page up", 20, 2, &HexEditModel::PageUp, 20, 0, R::Moved},
        {"home in a full row", 20, 1, &HexEditModel::Home, 0, 1, R::Moved},
        {"home on first nibble of a row", 0, 1, &HexEditModel::Home, 0, 1, R::Moved},
        {"home in the first row", 20, 0, &HexEditModel::Home, 8, 0, R::Moved},
        {"home on first data nibble", 8, 0, &HexEditModel::Home, 8, 0, R::Stayed},
        {"end in a full row", 4, 1, &HexEditModel::End, 31, 1, R::Moved},
        {"end on last nibble of a row", 31, 1, &HexEditModel::End, 31, 1, R::Moved},
        {"end in the last row", 4, 2, &HexEditModel::End, 23, 2, R::Moved},
    };
    for (const CaretCase &c : cases) {
        HexEditModel m = MakeModel(0x104, Counting(40));
        m.CaretColumn = c.column;
        m.CaretRow = c.row;
        EXPECT_EQ((m.*c.op)(), c.want) << c.name;
        EXPECT_EQ(m.CaretColumn, c.wantColumn) << c.name;
        EXPECT_EQ(m.CaretRow, c.wantRow) << c.name;
    }
}

TEST(HexEditModel, TypingReplacesTheCaretNibbleAndAdvances)
{
    HexEditModel m = MakeModel(0x200, {0x3C, 0x00});
    EXPECT_EQ(m.TypeChar('a'), R::Moved);
    EXPECT_EQ(m.CurrentData[0], 0xAC);
    EXPECT_EQ(m.ReadData[0], 0x3C);
    EXPECT_TRUE(m.IsEdited(0));
    EXPECT_EQ(m.CaretColumn, 1);

    EXPECT_EQ(m.TypeChar('C'), R::Moved); // low nibble, then on to the next byte
    EXPECT_EQ(m.CurrentData[0], 0xAC);
    EXPECT_EQ(m.CaretColumn, 2);

    // Typing the read value back is no longer an edit.
    m.CaretColumn = 0;
    m.TypeChar('3');
    EXPECT_FALSE(m.IsEdited(0));

    // Last nibble of the data: edited, caret stays.
    m.CaretColumn = 3;
    EXPECT_EQ(m.TypeChar('F'), R::Stayed);
    EXPECT_EQ(m.CurrentData[1], 0x0F);
    EXPECT_EQ(m.CaretColumn, 3);
}

TEST(HexEditModel, OnlyHexDigitsOnDataAreTyped)
{
    const struct {
        char ch;
        int value; // -1: ignored
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                 {'g', -1}, {'G', -1}, {' ', -1}, {'x', -1}, {'\b', -1}, {'\0', -1}};
    for (const auto &c : cases) {
        HexEditModel m = MakeModel(0, {0x77});
        const R result = m.TypeChar(c.ch);
        if (c.value < 0) {
            EXPECT_EQ(result, R::None) << int(c.ch);
            EXPECT_EQ(m.CurrentData[0], 0x77) << int(c.ch);
            EXPECT_EQ(m.CaretColumn, 0) << int(c.ch);
        } else {
            EXPECT_EQ(m.CurrentData[0], (c.value << 4) | 7) << c.ch;
        }
    }

    // A caret left outside the data after it shrank types nothing.
    HexEditModel m = MakeModel(0, {0x11, 0x22});
    m.CaretColumn = 2;
    m.ClearKeepReference();
    const uint8_t one = 0x11;
    m.AppendData(&one, 1);
    EXPECT_EQ(m.TypeChar('5'), R::None);
    EXPECT_EQ(m.CurrentData[0], 0x11);
}

TEST(HexEditModel, BackspaceZeroesThePreviousNibble)
{
    HexEditModel m = MakeModel(0, {0x12, 0x34, 0x56});
    m.CaretColumn = 3; // low nibble of 0x34
    EXPECT_EQ(m.Backspace(), R::Moved);
    EXPECT_EQ(m.CurrentData[1], 0x04);
    EXPECT_EQ(m.CaretColumn, 2);

    m.CaretColumn = 2; // across a byte boundary
    m.Backspace();
    EXPECT_EQ(m.CurrentData[0], 0x10);
    EXPECT_EQ(m.CaretColumn, 1);

    // On the first nibble of the data it zeroes that nibble and stays there.
    HexEditModel first = MakeModel(0x105, {0xAB, 0xCD});
    first.ValidateCaret();
    first.Backspace();
    EXPECT_EQ(first.CurrentData[0], 0x0B);
    EXPECT_EQ(first.CurrentData[1], 0xCD);
    EXPECT_EQ(first.CaretColumn, 10);
    EXPECT_EQ(first.CaretRow, 0);
}

TEST(HexEditModel, ChangeMarkingAgainstReadAndReferenceBytes)
{
    HexEditModel m = MakeModel(0x100, {0x10, 0x20, 0x30});
    m.CaretColumn = 2;
    m.TypeChar('f');
    EXPECT_TRUE(m.IsEdited(1));
    EXPECT_FALSE(m.IsEdited(0));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(m.DiffersFromReference(i));

    // The reference takes the edited bytes: they stay edited and now differ from it.
    m.SetReference();
    EXPECT_TRUE(m.IsEdited(1));
    EXPECT_TRUE(m.DiffersFromReference(1));
    EXPECT_FALSE(m.DiffersFromReference(0));

    // Reading the same range again keeps the reference and shows what changed on the sink.
    m.ClearKeepReference();
    const uint8_t again[] = {0x10, 0xF0, 0x33};
    m.AppendData(again, 3);
    EXPECT_FALSE(m.IsEdited(1));
    EXPECT_FALSE(m.DiffersFromReference(0));
    EXPECT_FALSE(m.DiffersFromReference(1)); // the sink now holds the reference value
    EXPECT_TRUE(m.DiffersFromReference(2));
    EXPECT_EQ(m.CaretColumn, 3); // data operations leave the caret where typing put it

    // A longer read fills only the missing tail of the reference.
    const uint8_t more[] = {0x44, 0x55};
    m.AppendData(more, 2);
    ASSERT_EQ(m.ReferenceData.size(), 5u);
    EXPECT_EQ(m.ReferenceData[1], 0xF0);
    EXPECT_EQ(m.ReferenceData[3], 0x44);
    EXPECT_FALSE(m.DiffersFromReference(4));

    m.Clear();
    EXPECT_TRUE(m.ReferenceData.empty());
    EXPECT_EQ(m.RowCount(), 0);
}

TEST(HexEditModel, ChangedBlocksSplitAtMaxLengthAndAtGaps)
{
    // 40 edited bytes from an unaligned base: 16, 16 and 8 at consecutive addresses.
    HexEditModel m = MakeModel(0x1F8, std::vector<uint8_t>(40, 0));
    for (size_t i = 0; i < 40; ++i)
        m.CurrentData[i] = static_cast<uint8_t>(i + 1);
    const std::vector<Block> blocks = ChangedBlocks(m, 16);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].address, 0x1F8);
    EXPECT_EQ(blocks[1].address, 0x208);
    EXPECT_EQ(blocks[2].address, 0x218);
    EXPECT_EQ(blocks[2].bytes.size(), 8u);
    EXPECT_EQ(blocks[1].bytes.front(), 17);
    EXPECT_EQ(blocks[2].bytes.back(), 40);

    // Edits at 0x100-0x101 and 0x103: two blocks.
    HexEditModel gaps = MakeModel(0x100, {0, 0, 0, 0, 0});
    gaps.CurrentData[0] = 0xA0;
    gaps.CurrentData[1] = 0xA1;
    gaps.CurrentData[3] = 0xA3;
    EXPECT_EQ(ChangedBlocks(gaps, 16),
              (std::vector<Block>{{0x100, {0xA0, 0xA1}}, {0x103, {0xA3}}}));
    EXPECT_EQ(ChangedBlocks(gaps, 1),
              (std::vector<Block>{{0x100, {0xA0}}, {0x101, {0xA1}}, {0x103, {0xA3}}}));

    // A callback that declines stops the walk.
    EXPECT_EQ(ChangedBlocks(m, 16, 1).size(), 1u);
    EXPECT_EQ(ChangedBlocks(gaps, 16, 1).size(), 1u);

    // A run of exactly the maximum is one block, not one plus an empty one.
    HexEditModel exact = MakeModel(0, std::vector<uint8_t>(17, 0));
    for (size_t i = 0; i < 16; ++i)
        exact.CurrentData[i] = 1;
    const std::vector<Block> one = ChangedBlocks(exact, 16);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].bytes.size(), 16u);

    // No edits, or a zero maximum, report nothing.
    EXPECT_TRUE(ChangedBlocks(MakeModel(0, {1, 2}), 16).empty());
    EXPECT_TRUE(ChangedBlocks(gaps, 0).empty());
}

TEST(HexEditModel, AddressesNearTheTopOfTheRangeWrap)
{
    HexEditModel m = MakeModel(0x7FFFFFFE, {0, 0, 0, 0});
    m.CurrentData[3] = 1;
    const std::vector<Block> blocks = ChangedBlocks(m, 16);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(blocks[0].address), 0x80000001u);
    EXPECT_EQ(m.RowAddress(1), 0x80000000u);
}
