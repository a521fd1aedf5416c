/*
 * Implements the caption panel, the splitter bar and the resize host. None of them lays anything
 * out: each reports through its std::function members, and the form does the layout. The splitter
 * turns a drag into a proposed upper height, measured from the point where the button was pressed.
 */
#include "cts/ui/main_form_widgets.h"

#include <QMouseEvent>
#include <QPainter>

TCaptionPanel::TCaptionPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

void TCaptionPanel::SetCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void TCaptionPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    // Only the headline is large; the controls on the panel keep the
    // normal font.
    QFont f = font();
    f.setBold(true);
    // The caption is drawn bold at 1.3 times the widget's font size, centred in the contents
    // rectangle.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    p.setFont(f);
    p.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

void TCaptionPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (OnResize)
        OnResize();
}

TSplitterBar::TSplitterBar(QWidget *parent) : QFrame(parent)
{
    setCursor(Qt::SplitVCursor);
    setFrameStyle(QFrame::NoFrame);
}

void TSplitterBar::mousePressEvent(QMouseEvent *event)
{
    // Without UpperHeight no drag starts, so the move events that follow are ignored.
    if (event->button() != Qt::LeftButton || !UpperHeight)
        return;
    dragging_ = true;
    pressY_ = event->globalPosition().toPoint().y();
    pressHeight_ = UpperHeight();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    // Global coordinates keep the reference steady while the bar itself moves. For example, a
    // press at y 500 with an upper height of 300, followed by a move to y 520, proposes 320.
    int newSize = pressHeight_ + event->globalPosition().toPoint().y() - pressY_;
    bool accept = true;
    // CanResize may change newSize in place or set accept to false; without CanResize every
    // proposed height is accepted.
    if (CanResize)
        CanResize(newSize, accept);
    if (accept && Moved)
        Moved(newSize);
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent *) { dragging_ = false; }

void TResizeHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}
