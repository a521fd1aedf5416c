#include "cts/ui/status_lamp.h"

#include <QPainter>

TStatusLamp::TStatusLamp(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void TStatusLamp::SetLit(bool lit)
{
    if (Lit == lit)
        return;
    Lit = lit;
    update();
}

QColor TStatusLamp::Colour() const { return Lit ? QColor(0x00, 0xFF, 0x00) : QColor(Qt::gray); }

void TStatusLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Colour());
    p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}
