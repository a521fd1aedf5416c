/*
 * Keeps a hex view's bytes in three parallel arrays, plus a nibble-level caret, and maps between
 * nibble cells, data indices and addresses. The arrays are the shown and edited bytes, the bytes
 * as last read, and a reference copy. Rows hold 16 bytes aligned to the address, so the first data
 * byte sits RowOffset bytes into row 0. Each caret key is built from Step, which tries one move
 * and reports Moved or Stayed, and compound keys fold their steps with Combine. Edits touch only
 * CurrentData, and ForEachChangedBlock compares it with ReadData index by index, so the two must
 * stay equal in length, as AppendData keeps them.
 */
#include "dpcd/hex_edit_model.h"

#include "platform/hex_digit.h"

#include <memory>

// A null pointer leaves all three arrays untouched even when count is nonzero; otherwise each byte
// lands in both CurrentData and ReadData, so a fresh byte starts out unedited.
void HexEditModel::AppendData(const uint8_t *bytes, uint32_t count)
{
    if (!bytes)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        CurrentData.push_back(bytes[i]);
        ReadData.push_back(bytes[i]);
        // An existing reference keeps its bytes; only a missing tail is filled.
        if (ReferenceData.size() < ReadData.size())
            ReferenceData.push_back(bytes[i]);
    }
}

void HexEditModel::Clear()
{
    CurrentData.clear();
    ReadData.clear();
    ReferenceData.clear();
}

// ReferenceData survives, so after the bytes are read again DiffersFromReference compares the new
// read with the kept reference, since AppendData fills only the reference's missing tail.
void HexEditModel::ClearKeepReference()
{
    CurrentData.clear();
    ReadData.clear();
}

void HexEditModel::SetReference()
{
    // The reference is what the user sees, edits included.
    ReferenceData = CurrentData;
}

int64_t HexEditModel::RowCount() const
{
    if (CurrentData.empty())
        return 0;
    // Rounds up over the padded span. With BaseAddress 0x105 (offset 5) and 20 bytes: (5 + 20 +
    // 15) / 16 = 2 rows, with 11 bytes on row 0 and 9 on row 1.
    return (RowOffset() + static_cast<int64_t>(CurrentData.size()) + BytesPerRow - 1) / BytesPerRow;
}

// BaseAddress minus RowOffset clears the low four bits, so with BaseAddress 0x105, row 1 starts at
// 0x100 + 16 = 0x110.
uint32_t HexEditModel::RowAddress(int64_t row) const
{
    // Unsigned so that addresses near the top of the range wrap instead of overflowing.
    return static_cast<uint32_t>(BaseAddress - RowOffset()) +
           static_cast<uint32_t>(row * BytesPerRow);
}

int32_t HexEditModel::AddressOf(int64_t index) const
{
    // Adds in unsigned arithmetic, so the sum wraps modulo 2^32 instead of overflowing a signed
    // int, then converts back.
    return static_cast<int32_t>(static_cast<uint32_t>(BaseAddress) + static_cast<uint32_t>(index));
}

int64_t HexEditModel::CellToIndex(int64_t column, int64_t row) const
{
    // column / 2 is the byte within the row. With offset 5, column 9 on row 1 gives 4 + 16 - 5 =
    // 15, while column 0 on row 0 gives -5, a cell before the data.
    return column / 2 + BytesPerRow * row - RowOffset();
}

bool HexEditModel::IsValidCell(int64_t column, int64_t row) const
{
    // Column bounds are checked first because CellToIndex alone would map column 32 of row r onto
    // the first byte of row r + 1.
    if (column < 0 || column >= NibblesPerRow)
        return false;
    const int64_t index = CellToIndex(column, row);
    return index >= 0 && index < static_cast<int64_t>(CurrentData.size());
}

// The loops fold any column overshoot into whole rows, so column 31 plus one becomes column 0 of
// the next row. If the target is not a data cell, the caret is left unchanged.
bool HexEditModel::MoveCaret(int dColumn, int dRow)
{
    int64_t c = static_cast<int64_t>(CaretColumn) + dColumn;
    int64_t r = static_cast<int64_t>(CaretRow) + dRow;
    while (c >= NibblesPerRow) {
        c -= NibblesPerRow;
        r += 1;
    }
    while (c < 0) {
        c += NibblesPerRow;
        r -= 1;
    }
    if (!IsValidCell(c, r))
        return false;
    CaretColumn = static_cast<int32_t>(c);
    CaretRow = static_cast<int32_t>(r);
    return true;
}

void HexEditModel::ValidateCaret()
{
    // When there is no data, the caret is still placed on that first cell, even though it is not
    // on data.
    if (CaretOnData())
        return;
    CaretRow = 0;
    // 2 * RowOffset is the high nibble of CurrentData[0], for example column 10 when the offset is
    // 5.
    CaretColumn = 2 * RowOffset();
}

bool HexEditModel::SetCaret(int64_t column, int64_t row)
{
    if (!IsValidCell(column, row))
        return false;
    CaretColumn = static_cast<int32_t>(column);
    CaretRow = static_cast<int32_t>(row);
    return true;
}

// Moved outranks Stayed, which outranks None, so a compound key reports Moved if any single step
// moved.
HexEditModel::CaretResult HexEditModel::Combine(CaretResult a, CaretResult b)
{
    if (a == CaretResult::Moved || b == CaretResult::Moved)
        return CaretResult::Moved;
    if (a == CaretResult::Stayed || b == CaretResult::Stayed)
        return CaretResult::Stayed;
    return CaretResult::None;
}

HexEditModel::CaretResult HexEditModel::Step(int dColumn, int dRow)
{
    return MoveCaret(dColumn, dRow) ? CaretResult::Moved : CaretResult::Stayed;
}

HexEditModel::CaretResult HexEditModel::Page(int direction)
{
    // Single-row steps, so the caret stops at the last row with data in its column.
    CaretResult result = CaretResult::None;
    // BytesPerRow is used here as the number of rows per page, 16 steps in all.
    for (int i = 0; i < BytesPerRow; ++i)
        result = Combine(result, Step(0, direction));
    return result;
}

HexEditModel::CaretResult HexEditModel::Home()
{
    CaretResult result = CaretResult::None;
    int32_t before;
    // Steps left while the column keeps shrinking. The loop ends when a step fails and the column
    // stays put, for example at column 10 on row 0 with offset 5, or when it wraps to column 31 of
    // the row above.
    do {
        before = CaretColumn;
        result = Combine(result, Step(-1, 0));
    } while (CaretColumn < before);
    // Stepping off column 0 wrapped into the row above: step back.
    if (CaretColumn == NibblesPerRow - 1)
        result = Combine(result, Step(+1, 0));
    return result;
}

HexEditModel::CaretResult HexEditModel::End()
{
    CaretResult result = CaretResult::None;
    int32_t before;
    // Steps right until a step fails at the last data nibble or wraps to column 0 of the next row.
    do {
        before = CaretColumn;
        result = Combine(result, Step(+1, 0));
    } while (CaretColumn > before);
    // Stepping off column 31 wrapped into the next row: step back.
    if (CaretColumn == 0)
        result = Combine(result, Step(-1, 0));
    return result;
}

// Steps back, zeroes that nibble (TypeChar advances again) and steps back once more, so the caret
// ends on the zeroed nibble. On the very first nibble the first step stays, so that nibble itself
// is zeroed.
HexEditModel::CaretResult HexEditModel::Backspace()
{
    CaretResult result = Step(-1, 0);
    result = Combine(result, TypeChar('0'));
    return Combine(result, Step(-1, 0));
}

HexEditModel::CaretResult HexEditModel::TypeChar(char ch)
{
    const int digit = kv::hexDigitValue(ch);
    // A negative value means the character is not a hex digit.
    if (digit < 0)
        return CaretResult::None;
    if (!CaretOnData())
        return CaretResult::None;
    uint8_t &byte = CurrentData[static_cast<size_t>(CaretIndex())];
    // An even column is the high nibble. For byte 0x3C and digit 0xA, the result is (0x3C & 0x0F)
    // | 0xA0 = 0xAC.
    if (CaretColumn % 2 == 0)
        byte = static_cast<uint8_t>((byte & 0x0F) | (digit << 4));
    else
        byte = static_cast<uint8_t>((byte & 0xF0) | digit);
    // On the last nibble this step reports Stayed, but the edit has already been written.
    return Step(+1, 0);
}

void HexEditModel::ForEachChangedBlock(uint32_t maxLen, TChangedBlockCallback callback,
                                       void *context) const
{
    // A zero-length block could hold nothing and would overrun the buffer.
    if (maxLen == 0 || !callback)
        return;
    // Holds one block at a time and is reused for every run.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[maxLen]);
    bool open = false;
    size_t first = 0;
    uint32_t count = 0;
    auto report = [&]() {
        open = false;
        // open is cleared before the callback, so the next edited byte always starts a new block.
        return callback(context, AddressOf(static_cast<int64_t>(first)), buffer.get(), count);
    };
    for (size_t i = 0; i < CurrentData.size(); ++i) {
        // ReadData is indexed with CurrentData's indices; the two stay the same length through
        // AppendData and the clears.
        if (CurrentData[i] != ReadData[i]) {
            if (!open) {
                open = true;
                first = i;
                count = 0;
            }
            buffer[count++] = CurrentData[i];
            // A full block is reported at once. With maxLen 4 and edits at indices 2 to 7, the
            // first block is indices 2 to 5 and the next one opens at 6. If the callback returns
            // false, the walk ends.
            if (count == maxLen && !report())
                return;
        } else if (open && !report()) {
            return;
        }
    }
    // A run that reaches the end of the data is reported here, and the callback's result is
    // ignored because nothing remains.
    if (open)
        report();
}
