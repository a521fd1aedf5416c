/*
 * Keeps the lit flag beside the lamp colour; the lamp starts grey and unlit at a fixed size.
 */
#include "cts/ui/status_lamp.h"

TStatusLamp::TStatusLamp(QWidget *parent) : TLamp(parent)
{
    setFixedSize(sizeHint());
    setColor(QColor(Qt::gray));
}

void TStatusLamp::SetLit(bool lit)
{
    Lit = lit;
    setColor(lit ? QColor(Green) : QColor(Qt::gray));
}
