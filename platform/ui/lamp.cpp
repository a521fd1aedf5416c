/*
 * Paints a fixed 16x16 circle, outlined black and filled with the set colour. setColor repaints
 * only when the colour really changes.
 */
#include "platform/ui/lamp.h"

#include <QPainter>

TLamp::TLamp(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }

void TLamp::setColor(const QColor &c)
{
    if (c == color_)
        return;
    color_ = c;
    update();
}

void TLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(color_);
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}
