/*
 * Draws a HexEditModel as rows of 16 bytes, each with its address, and turns keys and mouse clicks
 * into calls on the model's caret and edit methods. Each of those methods returns a CaretResult
 * that Apply acts on: Moved scrolls the caret row into view, restarts the blink and reports the
 * byte through OnSelect, while Stayed only reports. The vertical offset lives in the scroll bar,
 * which the view does not own. Every data change refits the bar's range through UpdateScrollRange,
 * and painting reads the bar's value. Gaining and losing focus starts and stops the XOR-drawn
 * blinking caret and is reported through OnFocus.
 */
#include "dpcd/ui/hex_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Colours are kept as 0x00BBGGRR values, the form the table's palette was
// designed in; red sits in the low byte.
QColor BgrColor(uint32_t bgr)
{
    // For ReferenceBack 0xFFDFDF this gives red 0xDF, green 0xDF and blue 0xFF.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t EditedText = 0x0000FF;
constexpr uint32_t ReferenceBack = 0xFFDFDF;
constexpr uint32_t FillerOdd = 0xAFAFAF;
constexpr uint32_t FillerEven = 0xBFBFBF;
// ANDed into the background of odd columns: White becomes 0xF0F0F0 and ReferenceBack becomes
// 0xF0D0D0, so neighbouring columns stay apart.
constexpr uint32_t OddColumnMask = 0xF0F0F0;
constexpr uint32_t FrameInner = 0xAAFFAA;

// Rows start this far below the top edge.
constexpr int TopMargin = 4;
// The selection frame reaches this far outside its cell.
constexpr int FrameReach = 4;

// Outline of the pixels [l, r) x [t, b).
void Outline(QPainter &p, int l, int t, int r, int b, const QColor &colour)
{
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen on drawRect covers width+1 pixels, so taking one off keeps the rightmost and
    // bottom pixels at r-1 and b-1.
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

} // namespace

UHexEdit::UHexEdit(QScrollBar *scrollBar, QWidget *parent)
    : QWidget(parent), ScrollBar(scrollBar)
{
    Font = QFont(QStringLiteral("Courier New"), 10);
    Font.setStyleHint(QFont::TypeWriter);
    Font.setFixedPitch(true);
    BoldFont = Font;
    BoldFont.setBold(true);
    const QFontMetrics metrics(Font);
    // Kept at least 1 so that no measure ever divides by zero.
    LineHeight = std::max(1, metrics.height());
    CharW = std::max(1, metrics.averageCharWidth());
    Ascent = metrics.ascent();

    // paintEvent starts by filling the whole rectangle white, so Qt need not erase the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click takes the focus itself, after it has placed the caret.
    setFocusPolicy(Qt::TabFocus);

    BlinkTimer = new QTimer(this);
    // Each timeout flips the phase, and paintEvent draws the caret only in the true phase.
    connect(BlinkTimer, &QTimer::timeout, this, [this] {
        CaretPhase = !CaretPhase;
        update();
    });
    // Painting reads the bar's value directly, so any scroll only needs a repaint.
    if (ScrollBar)
        connect(ScrollBar, &QAbstractSlider::valueChanged, this, [this] { update(); });
}

UHexEdit::~UHexEdit() = default;

void UHexEdit::AppendData(const uint8_t *bytes, uint32_t count)
{
    Data.AppendData(bytes, count);
    UpdateScrollRange();
}

void UHexEdit::Clear()
{
    Data.Clear();
    UpdateScrollRange();
}

void UHexEdit::ClearKeepReference()
{
    Data.ClearKeepReference();
    UpdateScrollRange();
}

void UHexEdit::SetReference()
{
    Data.SetReference();
    UpdateScrollRange();
}

void UHexEdit::SetSelectionFrame(bool show)
{
    FrameShown = show;
    update();
}

void UHexEdit::SetBaseAddress(int32_t address)
{
    // The row layout depends on the base's place within its 16-byte row.
    Data.BaseAddress = address;
    UpdateScrollRange();
}

int UHexEdit::ContentHeight() const
{
    // Computed in 64 bits and capped at INT_MAX. With one row and LineHeight 16 this gives 16 + 4
    // + 4 = 24.
    const int64_t height = Data.RowCount() * LineHeight + TopMargin + FrameReach;
    return static_cast<int>(std::min<int64_t>(height, 0x7FFFFFFF));
}

int UHexEdit::CellLeft(int column) const
{
    // A byte takes 2.5 character widths: two digits and half a gap. With CharW 8 and AddressWidth
    // 56, column 0 starts at 54 and column 1 at 74.
    return (5 * column * CharW) / 2 + AddressWidth() - 2;
}

int UHexEdit::CellRight(int column) const
{
    // With CharW 8 and AddressWidth 56, column 0 ends at 74, which is exactly where column 1
    // starts.
    return ((5 * column + 4) * CharW) / 2 + AddressWidth() + 2;
}

int UHexEdit::RowTop(int64_t row) const
{
    return static_cast<int>(row * LineHeight - ScrollPos() + TopMargin);
}

int UHexEdit::ScrollPos() const
{
    return ScrollBar ? ScrollBar->value() : 0;
}

void UHexEdit::UpdateScrollRange()
{
    if (ScrollBar) {
        const int position = ScrollBar->value();
        const int page = std::max(1, height());
        // One page step is the visible height, and one arrow step is one row.
        ScrollBar->setPageStep(page);
        ScrollBar->setSingleStep(LineHeight);
        // The whole last row, with room for its selection frame, can be scrolled into view.
        ScrollBar->setRange(0, std::max(0, ContentHeight() - height()));
        ScrollBar->setValue(position);
    }
    update();
}

void UHexEdit::UpdateCaret()
{
    if (ScrollBar) {
        // With LineHeight 16, height 100 and the caret on row 10, top is 160. From position 0,
        // 160+4+16 exceeds 100, so the position becomes 80.
        const int64_t top = static_cast<int64_t>(Data.CaretRow) * LineHeight;
        int64_t position = ScrollBar->value();
        // Bring the whole caret row into view; its top wins in a control lower than a row.
        if (top + TopMargin + LineHeight - position > height())
            position = top + TopMargin + LineHeight - height();
        if (top - position < 0)
            position = top;
        ScrollBar->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, 0x7FFFFFFF)));
    }
    RestartBlink();
    ReportCaret();
}

void UHexEdit::ReportCaret()
{
    // Nothing is reported while the caret is not on a byte of the data.
    if (!Data.CaretOnData())
        return;
    const int64_t index = Data.CaretIndex();
    // paintEvent compares this address with each cell to decide where the selection frame goes.
    Selected = Data.AddressOf(index);
    if (OnSelect)
        OnSelect(Selected, Data.CurrentData[static_cast<size_t>(index)]);
    update();
}

void UHexEdit::Apply(HexEditModel::CaretResult result)
{
    switch (result) {
    case HexEditModel::CaretResult::Moved:
        UpdateCaret();
        break;
    case HexEditModel::CaretResult::Stayed:
        ReportCaret();
        break;
    case HexEditModel::CaretResult::None:
        break;
    }
}

void UHexEdit::RestartBlink()
{
    CaretPhase = true;
    // Each timeout flips the phase, so one full on-off cycle takes the flash time. When there is
    // no flash time, the timer stops with the phase true, so the caret stays drawn.
    const int interval = QApplication::cursorFlashTime() / 2;
    if (CaretShown && interval > 0)
        BlinkTimer->start(interval);
    else
        BlinkTimer->stop();
    update();
}

void UHexEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateScrollRange();
}

void UHexEdit::keyPressEvent(QKeyEvent *event)
{
    using R = HexEditModel::CaretResult;
    R result;
    switch (event->key()) {
    case Qt::Key_Left: result = Data.Left(); break;
    case Qt::Key_Right: result = Data.Right(); break;
    case Qt::Key_Up: result = Data.Up(); break;
    case Qt::Key_Down: result = Data.Down(); break;
    case Qt::Key_PageUp: result = Data.PageUp(); break;
    case Qt::Key_PageDown: result = Data.PageDown(); break;
    case Qt::Key_Home: result = Data.Home(); break;
    case Qt::Key_End: result = Data.End(); break;
    case Qt::Key_Backspace:
        result = Data.Backspace();
        // Backspace may have changed a byte, so the view is repainted even when the caret did not
        // move.
        update();
        break;
    default: {
        const QString text = event->text();
        // Shortcuts with Ctrl or Alt are not typing.
        const bool chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Only single ASCII characters are offered to the model; everything else goes to QWidget.
        if (chord || text.size() != 1 || text[0].unicode() >= 128) {
            QWidget::keyPressEvent(event);
            return;
        }
        result = Data.TypeChar(static_cast<char>(text[0].unicode()));
        // The model took no action on the character, so it passes on like an unhandled key.
        if (result == R::None) {
            QWidget::keyPressEvent(event);
            return;
        }
        update();
        break;
    }
    }
    event->accept();
    Apply(result);
}

void UHexEdit::MouseTrack(const QPoint &pos)
{
    // Moves only track the caret while a button is held, as a drag.
    if (!ButtonDown)
        return;
    int x = pos.x();
    const int y = pos.y();
    if (x > AddressWidth()) {
        x -= AddressWidth();
    } else {
        // A click in the address column only takes the focus; it never moves the caret.
        if (hasFocus())
            return;
        Data.ValidateCaret();
        setFocus(Qt::MouseFocusReason);
    }
    // Rows are drawn TopMargin below their scroll offset; hit-test the same way.
    const int64_t row = (static_cast<int64_t>(y) + ScrollPos() - TopMargin) / LineHeight;
    // Converts to nibble columns, two per 2.5 character widths, with a CharW/3 bias. With CharW 8:
    // x 10 gives (10+2)*4/40 = 1, the second digit of byte 0, and x 20 gives 2, the first digit of
    // byte 1.
    const int64_t column = ((static_cast<int64_t>(x) + CharW / 3) * 4) / (5 * CharW);
    Data.SetCaret(column, row);
    if (hasFocus()) {
        UpdateCaret();
    } else {
        // Without focus, setFocus triggers focusInEvent, and that calls UpdateCaret.
        Data.ValidateCaret();
        setFocus(Qt::MouseFocusReason);
    }
}

void UHexEdit::mousePressEvent(QMouseEvent *event)
{
    // Set before tracking so the press itself places the caret; release tracks before clearing it.
    ButtonDown = true;
    MouseTrack(event->position().toPoint());
}

void UHexEdit::mouseReleaseEvent(QMouseEvent *event)
{
    MouseTrack(event->position().toPoint());
    ButtonDown = false;
}

void UHexEdit::mouseMoveEvent(QMouseEvent *event)
{
    MouseTrack(event->position().toPoint());
}

void UHexEdit::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    CaretShown = true;
    UpdateCaret();
    if (OnFocus)
        OnFocus(this, true);
}

void UHexEdit::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    CaretShown = false;
    BlinkTimer->stop();
    update();
    if (OnFocus)
        OnFocus(this, false);
}

void UHexEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), BgrColor(White));
    const int64_t rows = Data.RowCount();
    // An empty model shows only the white fill.
    if (rows == 0)
        return;

    const int h = LineHeight;
    const int a = AddressWidth();
    // With AddressWidth 56, the address column ends at 52, where its separator line is drawn.
    const int addressRight = a - a / 14;
    const int position = ScrollPos();
    const int64_t selectedIndex = static_cast<int64_t>(Selected) - Data.BaseAddress;
    const size_t n = Data.Size();

    // Only rows that can touch the control are drawn (a frame reaches outside its row).
    const int64_t firstRow = std::max<int64_t>(0, (position - TopMargin - FrameReach) / h - 1);
    const int64_t lastRow = std::min<int64_t>(rows - 1, (static_cast<int64_t>(position) + height()) / h + 1);

    // Backgrounds first, then the frame, then the digits.
    struct Digits {
        QRect clip;
        QRect ink; // where the digits' pixels can be, within their back
        QColor back;
        QPoint at;
        char text[4];
        bool edited;
    };
    std::vector<Digits> digits;
    // The fonts are fixed-pitch: every byte's two digits are equally wide.
    const int plainWidth = QFontMetrics(Font).horizontalAdvance(QStringLiteral("00"));
    const int boldWidth = QFontMetrics(BoldFont).horizontalAdvance(QStringLiteral("00"));
    // The tight box of the bold hex digits, widened by one pixel on each side, marks where digit
    // pixels can lie after the frame is drawn.
    const QRect digitInk =
        QFontMetrics(BoldFont).tightBoundingRect(QStringLiteral("0123456789abcdef")).adjusted(-1, -1, 1, 1);
    bool haveFrame = false;
    QRect frameCell;
    for (int64_t r = firstRow; r <= lastRow; ++r) {
        const int top = RowTop(r);
        const int bottom = top + h;

        char address[16];
        std::snprintf(address, sizeof address, "%.6x", static_cast<unsigned>(Data.RowAddress(r)));
        const QRect addressRect(0, top, addressRight, h);
        p.fillRect(addressRect, BgrColor(White));
        p.setFont(Font);
        p.setPen(BgrColor(Black));
        p.setClipRect(addressRect);
        p.drawText(0, top + Ascent, QString::fromLatin1(address));
        p.setClipping(false);
        p.drawLine(addressRight, top, addressRight, bottom);

        for (int c = 0; c < HexEditModel::BytesPerRow; ++c) {
            const QRect cell(QPoint(CellLeft(c), top), QPoint(CellRight(c) - 1, bottom - 1));
            // The model counts columns in nibbles, two per byte. Cells before the data or past its
            // end get the alternating grey filler.
            const int64_t index = Data.CellToIndex(2 * c, r);
            if (index < 0 || index >= static_cast<int64_t>(n)) {
                p.fillRect(cell, BgrColor(c % 2 ? FillerOdd : FillerEven));
                continue;
            }
            const size_t i = static_cast<size_t>(index);
            uint32_t back = Data.DiffersFromReference(i) ? ReferenceBack : White;
            if (c % 2)
                back &= OddColumnMask;
            const bool edited = Data.IsEdited(i);
            const int width = edited ? boldWidth : plainWidth;
            const QPoint at(cell.left() + 2, top + Ascent);
            // Opaque text: only the text's own rectangle takes the colour,
            // so marked neighbours stay apart.
            const QRect textRect = QRect(cell.left() + 2, top, width, h).intersected(cell);
            const QRect ink(at.x() - 1, at.y() + digitInk.top(), width + 2, digitInk.height());
            Digits d {cell, ink.intersected(textRect), BgrColor(back), at, {}, edited};
            std::snprintf(d.text, sizeof d.text, "%.2x", Data.CurrentData[i]);
            p.fillRect(textRect, d.back);
            digits.push_back(d);
            // Only a byte that is on the current row range when painted can carry the frame.
            if (FrameShown && index == selectedIndex) {
                haveFrame = true;
                frameCell = cell;
            }
        }
    }

    if (haveFrame) {
        const int l = frameCell.left(), t = frameCell.top();
        const int r = frameCell.right() + 1, b = frameCell.bottom() + 1;
        // The four outlines go outward from the cell: black, then two inner-colour rings, then
        // black again.
        const uint32_t colours[FrameReach] = {Black, FrameInner, FrameInner, Black};
        for (int k = 1; k <= FrameReach; ++k)
            Outline(p, l - k, t - k, r + k, b + k, BgrColor(colours[k - 1]));
        // The frame reaches into the neighbouring cells; their digits stay
        // whole on their own background.
        for (const Digits &d : digits)
            if (d.clip != frameCell)
                p.fillRect(d.ink.intersected(frameCell.adjusted(-FrameReach, -FrameReach, FrameReach, FrameReach)),
                           d.back);
    }

    for (const Digits &d : digits) {
        p.setFont(d.edited ? BoldFont : Font);
        p.setPen(BgrColor(d.edited ? EditedText : Black));
        // Each byte's digits are clipped to their own cell, so wide bold digits cannot spill over
        // a neighbour.
        p.setClipRect(d.clip);
        p.drawText(d.at, QString::fromLatin1(d.text));
    }
    p.setClipping(false);

    if (CaretShown && CaretPhase) {
        const int column = Data.CaretColumn;
        // One character width per nibble, plus half a width for each completed byte. With CharW 8
        // and a of 56, column 3 gives 84, the second digit of byte 1.
        const int x = a + column * CharW + ((column / 2) * CharW) / 2;
        const int y = RowTop(Data.CaretRow);
        // XOR with white inverts the pixels beneath, so the caret shows on any background and on
        // the digits.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(x, y, CharW, h), Qt::white);
    }
}
