// The editor's hex view: every block of the collection as a hex dump, the
// bytes that differ from the block's snapshot (what changed since the last
// snapshot) bold yellow on the shadow colour.
//
// Each block is a bold title "Block-<n>", 8 rows of 16 bytes headed by the
// address (counted on through the collection, so block 1 starts at 0080)
// and a blank line. The view holds pointers into the collection's blocks,
// so it must be refilled (Clear, AddBlock) whenever the collection changes;
// between BeginUpdate and EndUpdate it paints nothing. Its size follows the
// content and is set when the content changes; a paint draws only the
// exposed lines (256 blocks make 2,559).
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class TxtField : public QWidget {
public:
    explicit TxtField(QWidget *parent = nullptr);

    // The named font, or the system's fixed-pitch font when it has none.
    void SetFontName(const std::string &name);
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // snapshot may be null (nothing is marked); bytes are the block's 128 live bytes.
    void AddBlock(const uint8_t *snapshot, const uint8_t *bytes);

    // A piece of text of a line as it is drawn: at x, bold or not, and
    // marked (changed colours) or not.
    struct Cell {
        int x = 0;
        QString text;
        bool bold = false;
        bool changed = false;
    };
    // Line n counted from the top margin: a block's title, one of its 8
    // rows, or the blank line after it; empty past the end.
    std::vector<Cell> Line(int n) const;
    int LineCount() const;
    int LineHeight() const { return lineHeight_; }
    // Where byte offset (0-127) of block b is drawn.
    QRect ByteRect(int block, int offset) const;

    bool Painting = true;
    std::vector<const uint8_t *> Snapshots;
    std::vector<const uint8_t *> Blocks;
    QColor BackColor;
    QColor TextColor = Qt::black;
    QColor ChangedTextColor = Qt::yellow;
    QColor ChangedBackColor;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Measures the font and sets the size the content needs.
    void Relayout();
    // Blocks drawn: up to the first without live bytes.
    int ShownBlocks() const;
    // A byte's two digits laid out once per font and weight: a paint then
    // shapes only the addresses and titles, not every byte again.
    struct LaidOut {
        QStaticText text;
        int width = 0;
    };
    const LaidOut &Byte(const QString &digits, const QFont &font, bool bold);
    QFont laidOutFont_;
    QHash<QString, LaidOut> laidOut_[2]; // normal, bold

    static constexpr int kMargin = 6;
    int lineHeight_ = 1;
    int columns_[16] = {};
};
