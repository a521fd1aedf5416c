// Hex table of DPCD bytes, 16 a row, edited nibble by nibble from the
// keyboard. Scrolls through a scroll bar that the host places beside it.
#pragma once

#include "dpcd/hex_edit_model.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollBar;
class QTimer;

class UHexEdit;

// The caret is on the byte at address.
using THexEditSelectEvent = std::function<void(int32_t address, uint8_t value)>;
// The view got (true) or lost (false) the input focus.
using THexEditFocusEvent = std::function<void(UHexEdit *view, bool focused)>;

class UHexEdit : public QWidget
{
    Q_OBJECT

public:
    // The scroll bar is not owned; the view sets its range and follows its value.
    UHexEdit(QScrollBar *scrollBar, QWidget *parent = nullptr);
    ~UHexEdit() override;

    void AppendData(const uint8_t *bytes, uint32_t count);
    void Clear();
    void ClearKeepReference();
    void SetReference();
    void SetSelectionFrame(bool show);
    void ForEachChangedBlock(uint32_t maxLen, TChangedBlockCallback callback, void *context) const
    {
        Data.ForEachChangedBlock(maxLen, callback, context);
    }

    int32_t BaseAddress() const { return Data.BaseAddress; }
    void SetBaseAddress(int32_t address);
    int32_t SelectedAddress() const { return Selected; }
    bool SelectionFrame() const { return FrameShown; }
    const HexEditModel &Model() const { return Data; }

    // Row height and average character width of the table font.
    int RowHeight() const { return LineHeight; }
    int CharWidth() const { return CharW; }
    // Height of all rows with their margins; the scroll range reaches its end.
    int ContentHeight() const;
    // Left edge of byte column c, as painted.
    int CellLeft(int column) const;
    int CellRight(int column) const;
    // Top of row r on screen at the current scroll position.
    int RowTop(int64_t row) const;

    THexEditSelectEvent OnSelect;
    THexEditFocusEvent OnFocus;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int ScrollPos() const;
    int AddressWidth() const { return 7 * CharW; }
    void UpdateScrollRange();
    void UpdateCaret();
    void ReportCaret();
    void Apply(HexEditModel::CaretResult result);
    void MouseTrack(const QPoint &pos);
    void RestartBlink();

    HexEditModel Data;
    QPointer<QScrollBar> ScrollBar;
    QTimer *BlinkTimer = nullptr;
    int LineHeight = 1;
    int CharW = 1;
    int Ascent = 0;
    QFont Font;
    QFont BoldFont;
    int32_t Selected = 0;
    bool FrameShown = false;
    bool ButtonDown = false;
    bool CaretShown = false;  // between focus in and focus out
    bool CaretPhase = false;  // blink phase: drawn or not
};
