// TMainPage: the "AUX Channel Sensitivity Test" group. The sweep runs on
// the user-interface thread, one AUX test command per level from the start
// down to the stop value, with the progress window over the disabled main
// window.
#include "console/ui/main_page.h"
#include "console/ui/main_page_widgets.h"

#include "console/aux_sweep.h"
#include "console/dp_protocol.h"
#include "console/ui/form_guimain.h"
#include "console/ui/progress_form.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using main_page_widgets::named;
using main_page_widgets::tight;

QGroupBox *TMainPage::BuildAUXTest()
{
    auto *box = named(new QGroupBox(QStringLiteral("AUX Channel Sensitivity Test"), this), "gbAUXTest");
    auto *grid = tight(new QGridLayout(box));
    // Each edit puts its caption in column 0 and the edit in column 1, with this page filtering
    // its keys through eventFilter.
    auto edit = [&](int row, const char *caption, const char *name, const char *text) {
        grid->addWidget(new QLabel(QLatin1String(caption), box), row, 0);
        auto *e = new QLineEdit(QLatin1String(text), box);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(70);
        e->installEventFilter(this);
        grid->addWidget(e, row, 1);
        return e;
    };
    edtASTStart = edit(0, "Start value (mVpp)", "edtASTStart", "1000");
    edtASTStop = edit(1, "Stop value (mVpp)", "edtASTStop", "50");
    auto *decrement = new QGroupBox(QStringLiteral("Decrement (mVpp)"), box);
    auto *row = new QHBoxLayout(decrement);
    row->setContentsMargins(6, 0, 6, 2);
    const char *texts[] = {"30", "50", "100"};
    for (int i = 0; i < 3; ++i) {
        rbASTDecrement[i] = new QRadioButton(QLatin1String(texts[i]), decrement);
        rbASTDecrement[i]->setObjectName(QStringLiteral("rbASTDecrement%1").arg(QLatin1String(texts[i])));
        row->addWidget(rbASTDecrement[i]);
    }
    // btnAUXTestClick reads 30 or 50 from the first two buttons and 100 otherwise, so this default
    // and an unchecked group both mean 100.
    rbASTDecrement[2]->setChecked(true);
    grid->addWidget(decrement, 2, 0, 1, 2);
    lbAUXTest = new QListWidget(box);
    lbAUXTest->setObjectName(QStringLiteral("lbAUXTest"));
    // Three lines at the least; the column's spare height on top.
    lbAUXTest->setMinimumHeight(3 * (lbAUXTest->fontMetrics().height() + 1) + 2 * lbAUXTest->frameWidth());
    grid->addWidget(lbAUXTest, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    btnAUXTest = new QPushButton(QStringLiteral("Test"), box);
    btnAUXTest->setObjectName(QStringLiteral("btnAUXTest"));
    btnAUXCopy = new QPushButton(QStringLiteral("Copy to clipboard"), box);
    btnAUXCopy->setObjectName(QStringLiteral("btnAUXCopy"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAUXTest);
    buttons->addWidget(btnAUXCopy);
    grid->addLayout(buttons, 4, 0, 1, 2);
    return box;
}

// Control characters (backspace, escape, the clipboard's keys) and digits
// pass. DEL is the Delete key here, which makes no character where the
// filter comes from, so it passes too.
bool TMainPage::edtNumberFilter(QChar key) const
{
    const ushort code = key.unicode();
    return code <= 27 || code == 127 || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

bool TMainPage::eventFilter(QObject *watched, QEvent *event)
{
    // Any rejected character drops the whole key press; keys with empty text, such as arrows, pass
    // because the loop never runs.
    if (event->type() == QEvent::KeyPress && (watched == edtASTStart || watched == edtASTStop)) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        for (QChar c : text)
            if (!edtNumberFilter(c))
                return true; // discarded
    }
    return QWidget::eventFilter(watched, event);
}

void TMainPage::SetLastAUXLine(TProgressForm &progress, const QString &line)
{
    progress.UpdateLast(line);
    // Repainted at once because the sweep holds the user-interface thread and no paint event would
    // run until it ends.
    if (lbAUXTest->count() > 0)
        lbAUXTest->item(lbAUXTest->count() - 1)->setText(line);
    lbAUXTest->repaint();
    Form.pnlMsgWnd->repaint();
}

void TMainPage::btnAUXTestClick()
{
    if (!Begin("Testing AUX channel sensitivity..."))
        return;
    const int start = auxsweep::Value(edtASTStart->text(), 1200);
    const int stop = auxsweep::Value(edtASTStop->text(), 30);
    const char *refusal = nullptr;
    // A refused sweep shows the error and logs; the list keeps its previous lines.
    if (!auxsweep::InRange(start) || !auxsweep::InRange(stop))
        refusal = "Start and stop values must be positive integers between 30 and 1200.";
    else if (start < stop)
        refusal = "Start value must be greater than or equal to stop value.";
    if (refusal) {
        Prompter.error(QLatin1String(refusal), QStringLiteral("Error"));
        Form.AddMessage(QStringLiteral("Test couldn't be started."));
        return;
    }
    // Without a progress window the sweep doesn't start and the old list stays.
    if (!Form.ProgressForm)
        return;
    TProgressForm &progress = *Form.ProgressForm;
    lbAUXTest->clear();
    const int decrement = rbASTDecrement[0]->isChecked() ? 30 : rbASTDecrement[1]->isChecked() ? 50 : 100;
    progress.Start(QStringLiteral("AUX channel sensitivity test in progress. Please wait..."),
                   auxsweep::Steps(start, stop, decrement));
    // Traced: start 1000, stop 50 and decrement 100 test 1000, 900, …, 100, then 50 from max(0,
    // 50), then stop; a failed level ends the sweep early, and start equal to stop tests once.
    int level = start;
    for (;;) {
        QString line = QStringLiteral("Testing %1 mVpp... ").arg(level);
        // Laid out and scrolled before anything paints, so the line shows
        // while its step waits.
        lbAUXTest->scrollToItem(new QListWidgetItem(line, lbAUXTest));
        progress.Step(line);
        lbAUXTest->repaint();
        Form.pnlMsgWnd->repaint();
        bool passed = false;
        if (!Form.Protocol->aux_test(static_cast<uint16_t>(level), &passed)) {
            // The command layer has logged why; the partial list stays.
            SetLastAUXLine(progress, line + QStringLiteral("FAILED"));
            // Finish runs on every path after Start, so the progress window never stays open.
            progress.Finish();
            return;
        }
        SetLastAUXLine(progress, line + (passed ? QStringLiteral("OK") : QStringLiteral("FAILED")));
        if (!passed || level == stop)
            break;
        // The stop value is always tested last.
        level = std::max(level - decrement, stop);
    }
    progress.Finish();
    // Written only when the sweep ran to the end or to a failed level, not after a command error.
    lbAUXTest->addItem(QStringLiteral("Test finished."));
    lbAUXTest->scrollToBottom();
    Form.AddMessage(QStringLiteral("Test finished."));
}

void TMainPage::btnAUXCopyClick()
{
    QStringList lines;
    for (int i = 0; i < lbAUXTest->count(); ++i)
        lines << lbAUXTest->item(i)->text();
    // All lines joined by newlines; an empty list puts an empty text on the clipboard.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}
