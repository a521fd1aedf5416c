// Bytes, caret and edit state of the hex-edit control, without any widget.
// The widget paints this model and turns its results into scrolling,
// repaints and selection reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Called once per run of edited bytes; returning false stops the walk.
using TChangedBlockCallback = bool (*)(void *context, int32_t address, const uint8_t *bytes,
                                       uint32_t count);

class HexEditModel
{
public:
    static constexpr int BytesPerRow = 16;
    static constexpr int NibblesPerRow = 2 * BytesPerRow;

    // What a caret operation did, so the widget knows whether to scroll.
    enum class CaretResult {
        None,   // nothing to report (a key or character that does nothing)
        Moved,  // the caret moved at least once: scroll to it and report it
        Stayed, // the caret could not move: report its cell again, no scrolling
    };

    std::vector<uint8_t> CurrentData;   // as shown and edited
    std::vector<uint8_t> ReadData;      // as last read
    std::vector<uint8_t> ReferenceData; // never shorter than ReadData
    int32_t CaretColumn = 0;            // nibble column 0..31 of the caret's row
    int32_t CaretRow = 0;
    int32_t BaseAddress = 0;            // address of CurrentData[0]

    // Data operations; they leave the caret where it is.
    void AppendData(const uint8_t *bytes, uint32_t count);
    void Clear();
    void ClearKeepReference();
    void SetReference();

    std::size_t Size() const { return CurrentData.size(); }
    bool IsEdited(std::size_t index) const { return CurrentData[index] != ReadData[index]; }
    bool DiffersFromReference(std::size_t index) const
    {
        return ReferenceData[index] != ReadData[index];
    }

    // Position of CurrentData[0] within its 16-byte row.
    int32_t RowOffset() const { return BaseAddress & 15; }
    // Rows needed to show every byte, the partial first and last rows included.
    int64_t RowCount() const;
    // Address shown at the start of row r (wraps like the 32-bit register space).
    uint32_t RowAddress(int64_t row) const;
    // Address of data index i.
    int32_t AddressOf(int64_t index) const;

    // Data index of a nibble cell; may be outside the data.
    int64_t CellToIndex(int64_t column, int64_t row) const;
    bool IsValidCell(int64_t column, int64_t row) const;
    bool CaretOnData() const { return IsValidCell(CaretColumn, CaretRow); }
    int64_t CaretIndex() const { return CellToIndex(CaretColumn, CaretRow); }

    // Moves the caret when the target is a data cell; false when it stays.
    bool MoveCaret(int dColumn, int dRow);
    // Puts the caret on the first nibble of the data when it is outside it.
    void ValidateCaret();
    // Places the caret on a cell when that is a data cell.
    bool SetCaret(int64_t column, int64_t row);

    // Key operations.
    CaretResult Left() { return Step(-1, 0); }
    CaretResult Right() { return Step(+1, 0); }
    CaretResult Up() { return Step(0, -1); }
    CaretResult Down() { return Step(0, +1); }
    CaretResult PageUp() { return Page(-1); }
    CaretResult PageDown() { return Page(+1); }
    CaretResult Home();
    CaretResult End();
    CaretResult Backspace();
    // A hex digit replaces the caret's nibble and advances; anything else is ignored.
    CaretResult TypeChar(char ch);

    // Hands out runs of consecutive edited bytes, at most maxLen bytes each.
    void ForEachChangedBlock(uint32_t maxLen, TChangedBlockCallback callback, void *context) const;

private:
    CaretResult Step(int dColumn, int dRow);
    CaretResult Page(int direction);
    static CaretResult Combine(CaretResult a, CaretResult b);
};
