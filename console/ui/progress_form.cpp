/*
 * Drives a fixed-size borderless top-level window with a caption, a bar and a list. Start sets
 * these up, disables the main window and shows this one centred over it, transient for the main
 * window's handle. Step and UpdateLast change the list and bar, and Finish hides the window and
 * re-enables the main one. Every change ends in Refresh, which repaints and runs the pending
 * non-input events.
 */
#include "console/ui/progress_form.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

// A null parent makes this a top-level window. Main is held by reference, so the main window must
// outlive this form.
TProgressForm::TProgressForm(QWidget &mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), Main(mainWindow)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setFixedSize(381, 176);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlProgress"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    outer->addWidget(panel);
    auto *v = new QVBoxLayout(panel);
    lblProgress = new QLabel(QStringLiteral("Progress"), panel);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setWordWrap(true);
    pbProgress = new QProgressBar(panel);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    lbProgress = new QListWidget(panel);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    v->addWidget(lblProgress);
    v->addWidget(pbProgress);
    v->addWidget(lbProgress, 1);
}

void TProgressForm::Start(const QString &text, int steps)
{
    // The bar runs from 0 to steps, so each Step call fills one part. With steps of 0 the range is
    // 0 to 0.
    pbProgress->setRange(0, steps);
    pbProgress->setValue(0);
    lblProgress->setText(text);
    lbProgress->clear();
    Main.setEnabled(false);
    // The centre is placed over the main window's frame. For a frame centred at (500, 400), the
    // top-left is (500 − 190, 400 − 88) = (310, 312), using integer halves of 381 × 176.
    const QRect main = Main.frameGeometry();
    move(main.center() - QPoint(width() / 2, height() / 2));
    // Above the main window without being its child.
    if (!windowHandle())
        create();
    if (windowHandle() && Main.windowHandle())
        windowHandle()->setTransientParent(Main.windowHandle());
    show();
    Refresh();
}

void TProgressForm::Step(const QString &line)
{
    auto *item = new QListWidgetItem(line, lbProgress);
    lbProgress->scrollToItem(item);
    // Calls beyond the step count leave the bar at its maximum, since QProgressBar ignores values
    // outside its range.
    pbProgress->setValue(pbProgress->value() + 1);
    Refresh();
}

void TProgressForm::UpdateLast(const QString &line)
{
    // With an empty list there is nothing to replace; only the refresh runs.
    if (lbProgress->count() > 0)
        lbProgress->item(lbProgress->count() - 1)->setText(line);
    Refresh();
}

void TProgressForm::Finish()
{
    hide();
    // Input that waited while the main window was frozen reaches it while it
    // is still disabled, which drops it.
    QCoreApplication::processEvents();
    Main.setEnabled(true);
}

void TProgressForm::Refresh()
{
    repaint();
    // The window system's own events (mapping, exposure) still run so the
    // window appears and paints; user input waits for Finish.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
