/*
 * Paints each entry of kDiagrams into its own white 192 by 200 pixmap. Each picture has the boxes
 * stacked and centred, an arrow from each box to the next, the note along the bottom and a grey
 * frame. The first box gets one tint, boxes whose text starts with "DUT" a second, and all others
 * a third. ConnectionPictures draws them on its first call and returns the same vector, in
 * kDiagrams order, from then on.
 */
#include "cts/ui/connection_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

struct Diagram {
    QStringList Boxes;  // top to bottom, each cabled to the next
    bool Unplugged;     // the last cable is pulled and plugged again
    const char *Note;   // under the boxes
};

// Index order is fixed: the test lists map test ids onto it.
const Diagram kDiagrams[] = {
    {{"Tavrin TE", "DUT\n(HDCP receiver)"}, false, "Receiver tests"},
    {{"Tavrin TE", "DUT\n(HDCP repeater)", "HDCP receiver"}, false, "Repeater with receiver"},
    {{"Tavrin TE", "DUT\n(HDCP repeater)", "HDCP receiver"}, true, "Downstream unplugged"},
    {{"Tavrin TE", "DUT\n(HDCP repeater)", "HDCP receiver"}, false, "Keys checked upstream"},
    {{"Tavrin TE", "DUT\n(HDCP repeater)", "HDCP repeater", "HDCP receiver"}, false, "Cascaded repeaters"},
    {{"Tavrin TE", "DUT\n(HDCP repeater)", "HDCP receivers"}, false, "Hot plug during authentication"},
};

void DrawArrow(QPainter &p, int x, int y1, int y2, bool unplugged)
{
    QPen pen(Qt::black, 2, unplugged ? Qt::DashLine : Qt::SolidLine);
    p.setPen(pen);
    // The shaft stops 6 pixels short so the 7-pixel head covers its end.
    p.drawLine(x, y1, x, y2 - 6);
    QPainterPath head;
    head.moveTo(x, y2);
    head.lineTo(x - 5, y2 - 7);
    head.lineTo(x + 5, y2 - 7);
    head.closeSubpath();
    p.fillPath(head, Qt::black);
    if (unplugged) {
        p.setPen(QPen(Qt::red, 2));
        // A red cross centred on the cable's midpoint marks the pulled cable.
        int mid = (y1 + y2) / 2;
        p.drawLine(x - 8, mid - 5, x + 8, mid + 5);
        p.drawLine(x - 8, mid + 5, x + 8, mid - 5);
    }
}

QPixmap Draw(const Diagram &d)
{
    QPixmap pixmap(kConnectionPictureWidth, kConnectionPictureHeight);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);

    const int n = static_cast<int>(d.Boxes.size());
    const int noteHeight = 22;
    const int gap = 16;
    // The height left after the note, an 8-pixel margin and the gaps is split evenly. Two boxes
    // get (200 - 22 - 8 - 16) / 2 = 77 pixels each, and four get 122 / 4 = 30.
    const int boxHeight = (kConnectionPictureHeight - noteHeight - 8 - gap * (n - 1)) / n;
    const int boxWidth = 132;
    // Centres the 132-pixel boxes: (192 - 132) / 2 = 30.
    const int left = (kConnectionPictureWidth - boxWidth) / 2;
    int top = 4;
    for (int i = 0; i < n; ++i) {
        QRect box(left, top, boxWidth, boxHeight);
        bool dut = d.Boxes[i].startsWith(QLatin1String("DUT"));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(i == 0 ? QColor(0xcc, 0xdd, 0xff) : dut ? QColor(0xff, 0xee, 0xaa) : QColor(0xdd, 0xf0, 0xdd));
        p.drawRoundedRect(box, 6, 6);
        p.drawText(box, Qt::AlignCenter, d.Boxes[i]);
        if (i + 1 < n)
            DrawArrow(p, kConnectionPictureWidth / 2, top + boxHeight, top + boxHeight + gap,
                      d.Unplugged && i + 2 == n);
        top += boxHeight + gap;
    }
    p.setPen(Qt::black);
    p.drawText(QRect(0, kConnectionPictureHeight - noteHeight, kConnectionPictureWidth, noteHeight),
               Qt::AlignCenter, QString::fromLatin1(d.Note));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    // One pixel less so that the right and bottom edges of the frame fall inside the pixmap.
    p.drawRect(0, 0, kConnectionPictureWidth - 1, kConnectionPictureHeight - 1);
    return pixmap;
}

} // namespace

const std::vector<QPixmap> &ConnectionPictures()
{
    // The lambda runs once, on the first call, and later calls return the stored pixmaps.
    static const std::vector<QPixmap> pictures = [] {
        std::vector<QPixmap> out;
        for (const Diagram &d : kDiagrams)
            out.push_back(Draw(d));
        return out;
    }();
    return pictures;
}
