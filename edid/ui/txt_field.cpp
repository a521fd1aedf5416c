/*
 * Draws the hex view. Relayout measures the font into a line height and 16 byte columns, then
 * resizes the widget to hold every block. Line turns a line number into cells: a title, or an
 * address followed by 16 bytes. paintEvent draws only the lines that the exposed rectangle
 * touches. Byte digits come from a per-font cache of prepared static texts, so repeated paints
 * skip shaping them. AddBlock and Clear relayout only while Painting is set; BeginUpdate clears it
 * and EndUpdate sets it again, relayouts and repaints, so a refill costs one layout.
 */
#include "edid/ui/txt_field.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>


namespace {

constexpr int kRowsPerBlock = 8;
constexpr int kLinesPerBlock = kRowsPerBlock + 2; // title, rows, blank
constexpr int kBytesPerRow = 16;

// The widest line the view must hold.
const char kWidthPattern[] = "888  88 88 88 88  88 88 88 88  88 88 88 88  88 88 88 88 ";

// Takes the font by value, so the caller's font keeps its weight.
QFont Bold(QFont f)
{
    f.setBold(true);
    return f;
}

} // namespace

TxtField::TxtField(QWidget *parent) : QWidget(parent)
{
    setObjectName("HexView");
    // The colours are copied from the palette once, here; a later palette change does not reach
    // them.
    BackColor = palette().color(QPalette::Button);
    ChangedBackColor = palette().color(QPalette::Dark);
    resize(10, 10);
    Relayout();
}

void TxtField::SetFontName(const std::string &name)
{
    // The font is looked up by its Latin-1 name at the current point size. The fallback system
    // fixed font brings its own size instead.
    QFont f(QString::fromLatin1(name.c_str()), font().pointSize());
    f.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(f);
    Relayout();
}

void TxtField::BeginUpdate()
{
    // Only clears the flag: Clear and AddBlock then skip Relayout, and paintEvent draws nothing
    // until EndUpdate.
    Painting = false;
}

void TxtField::EndUpdate()
{
    Painting = true;
    Relayout();
    update();
}

void TxtField::Clear()
{
    Snapshots.clear();
    Blocks.clear();
    if (Painting)
        Relayout();
    update();
}

void TxtField::AddBlock(const uint8_t *snapshot, const uint8_t *bytes)
{
    // Snapshots and Blocks are pushed and cleared together, because Line indexes both with the
    // same block number.
    Snapshots.push_back(snapshot);
    Blocks.push_back(bytes);
    if (Painting)
        Relayout();
    update();
}

int TxtField::ShownBlocks() const
{
    // Counts entries up to the first null bytes pointer: {a, b, null, c} gives 2, so c is never
    // drawn.
    const auto firstMissing = std::find(Blocks.begin(), Blocks.end(), nullptr);
    return static_cast<int>(firstMissing - Blocks.begin());
}

int TxtField::LineCount() const
{
    // The last block's trailing blank line is not counted, so 2 blocks give 19 lines; max keeps 0
    // blocks at 0 rather than -1.
    return std::max(0, kLinesPerBlock * ShownBlocks() - 1);
}

void TxtField::Relayout()
{
    const QFontMetrics metrics(font());
    // "0j" spans ascender and descender; 2 pixels are added for spacing.
    lineHeight_ = metrics.boundingRect("0j").height() + 2;
    QString before = "8888  ";
    for (int k = 0; k < kBytesPerRow; ++k) {
        columns_[k] = kMargin + metrics.horizontalAdvance(before);
        // The wider gap is appended after bytes 2, 6 and 10, so bytes 3, 7 and 11 start one space
        // further right.
        before += (k == 2 || k == 6 || k == 10) ? "88  " : "88 ";
    }
    const int n = static_cast<int>(Blocks.size());
    const int width = metrics.horizontalAdvance(kWidthPattern) + 2 * kMargin;
    // Uses Blocks.size(), not ShownBlocks, so entries after a null still take height. With no
    // blocks this gives 12 minus the line height, which is clamped to 1 when negative.
    int height = (kLinesPerBlock * n - 1) * lineHeight_ + 2 * kMargin;
    if (height < 0)
        height = 1;
    if (size() != QSize(width, height))
        resize(width, height);
}

std::vector<TxtField::Cell> TxtField::Line(int n) const
{
    std::vector<Cell> cells;
    const int block = n / kLinesPerBlock;
    const int within = n % kLinesPerBlock;
    // Lines with within 9 are the blank line after a block and yield no cells, like lines past the
    // shown blocks. Example: n = 23 gives block 2, within 3, row 2.
    if (n < 0 || block >= ShownBlocks() || within > kRowsPerBlock)
        return cells;
    if (within == 0) {
        cells.push_back({kMargin, QString::asprintf("Block-%d", block), true, false});
        return cells;
    }
    const int row = within - 1;
    const uint8_t *bytes = Blocks[static_cast<size_t>(block)];
    const uint8_t *snapshot = Snapshots[static_cast<size_t>(block)];
    // The address counts on through the collection: block 2, row 2 gives 256 + 32 = 0120.
    cells.push_back({kMargin, QString::asprintf("%.4x", block * 128 + kBytesPerRow * row), false, false});
    for (int k = 0; k < kBytesPerRow; ++k) {
        const int offset = kBytesPerRow * row + k;
        // Without a snapshot nothing is marked; a marked byte is both bold and changed.
        const bool changed = snapshot && snapshot[offset] != bytes[offset];
        cells.push_back({columns_[k], QString::asprintf("%.2x", bytes[offset]), changed, changed});
    }
    return cells;
}

QRect TxtField::ByteRect(int block, int offset) const
{
    const int line = block * kLinesPerBlock + 1 + offset / kBytesPerRow;
    const QFontMetrics metrics(Bold(font()));
    return QRect(columns_[offset % kBytesPerRow], kMargin + line * lineHeight_, metrics.horizontalAdvance("88"),
                 lineHeight_);
}

void TxtField::paintEvent(QPaintEvent *event)
{
    if (!Painting)
        return;
    QPainter p(this);
    const QRect exposed = event->rect();
    p.fillRect(exposed, BackColor);
    const QFont normal = font();
    const QFont bold = Bold(normal);
    // Where a left and vertically centred byte in its line's box starts.
    const qreal byteTop[2] = {(lineHeight_ - QFontMetricsF(normal).height()) / 2,
                              (lineHeight_ - QFontMetricsF(bold).height()) / 2};
    const int first = std::max(0, (exposed.top() - kMargin) / lineHeight_);
    const int last = std::min(LineCount() - 1, (exposed.bottom() - kMargin) / lineHeight_);
    for (int n = first; n <= last; ++n) {
        const int y = kMargin + n * lineHeight_;
        for (const Cell &c : Line(n)) {
            p.setFont(c.bold ? bold : normal);
            p.setPen(c.changed ? ChangedTextColor : TextColor);
            // Only byte cells have two characters (addresses have four, titles more), so only
            // bytes use the cache.
            const LaidOut *byte = c.text.size() == 2 ? &Byte(c.text, normal, c.bold) : nullptr;
            const QRect box(c.x, y, byte ? byte->width : p.fontMetrics().horizontalAdvance(c.text), lineHeight_);
            if (c.changed)
                p.fillRect(box, ChangedBackColor);
            if (!byte) {
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, c.text);
                continue;
            }
            // drawStaticText places the top-left corner, so byteTop centres it as AlignVCenter
            // does for other cells.
            p.drawStaticText(QPointF(c.x, y + byteTop[c.bold ? 1 : 0]), byte->text);
        }
    }
}

const TxtField::LaidOut &TxtField::Byte(const QString &digits, const QFont &font, bool bold)
{
    // A font change drops both weights' caches, because widths and layouts belong to one font.
    if (font != laidOutFont_) {
        laidOutFont_ = font;
        laidOut_[0].clear();
        laidOut_[1].clear();
    }
    QHash<QString, LaidOut> &texts = laidOut_[bold ? 1 : 0];
    auto it = texts.find(digits);
    if (it == texts.end()) {
        const QFont f = bold ? Bold(font) : font;
        LaidOut byte{QStaticText(digits), QFontMetrics(f).horizontalAdvance(digits)};
        byte.text.setTextFormat(Qt::PlainText);
        // Prepares the layout now, so drawing reuses it.
        byte.text.prepare(QTransform(), f);
        it = texts.insert(digits, byte);
    }
    return *it;
}
