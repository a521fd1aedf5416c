#include "cts/ui/timing_selection.h"

#include "cts/ui/dialog_parts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

TTimingSelection::TTimingSelection(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TimingSelection"));
    setWindowTitle(QStringLiteral("Most Packed timing modes selection"));
    auto *layout = new QVBoxLayout(this);
    const char *titles[] = {"Most packed timing for 1 lane:", "Most packed timing for 2 lanes:",
                            "Most packed timing for 4 lanes:"};
    const char *names[] = {"LV_Lane1", "LV_Lane2", "LV_Lane4"};
    for (int l = 0; l < cts::TimingChoices::kLists; ++l) {
        auto *list = new QTreeWidget(this);
        list->setObjectName(QString::fromLatin1(names[l]));
        SetUpReportList(list, {"Standard", "H-Res", "V-Res", "Refresh rate", "Interlace/Progressive",
                               "Blanking mode", "bpp", "Packing ratio"});
        for (int i = 0; i < cts::TimingChoices::kRowCount[l]; ++i) {
            const cts::PackedTiming &t = cts::kPackedTimings[cts::TimingChoices::kFirstRow[l] + i];
            auto *item = new QTreeWidgetItem(
                list, {t.Standard, t.HRes, t.VRes, t.Refresh, t.Scan, t.Blanking, t.Bpp, t.PackingRatio});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Room for every row and nothing below the last but a little margin.
        int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 20;
        list->setFixedHeight(list->header()->sizeHint().height() + rowHeight * (cts::TimingChoices::kRowCount[l] + 1) + 4);
        list->viewport()->installEventFilter(this);
        connect(list, &QTreeWidget::itemChanged, this,
                [this, list](QTreeWidgetItem *item) { LV_Lane1Change(list, list->indexOfTopLevelItem(item)); });
        // Moving through the rows with the keys selects and chooses as well.
        // The current row alone is no choice: the list makes its first row
        // current when it takes the focus, without the operator touching it.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            const QList<QTreeWidgetItem *> selected = list->selectedItems();
            if (!selected.isEmpty())
                LV_Lane1Change(list, list->indexOfTopLevelItem(selected.front()));
        });
        layout->addWidget(new QLabel(QString::fromLatin1(titles[l]), this));
        layout->addWidget(list);
        Lists[l] = list;
    }
    LV_Lane1 = Lists[0];
    LV_Lane2 = Lists[1];
    LV_Lane4 = Lists[2];
    setMinimumWidth(720);

    AcceptCancelRow buttons = AddAcceptCancelRow(this, layout);
    BTN_Accept = buttons.Accept;
    BTN_Cancel = buttons.Cancel;
    connect(BTN_Accept, &QPushButton::clicked, this, &TTimingSelection::BTN_AcceptClick);
    connect(BTN_Cancel, &QPushButton::clicked, this, &TTimingSelection::BTN_CancelClick);
}

int TTimingSelection::ListNumber(QTreeWidget *list) const
{
    for (int l = 0; l < cts::TimingChoices::kLists; ++l)
        if (Lists[l] == list)
            return l;
    return -1;
}

void TTimingSelection::ShowChoice(int l)
{
    QTreeWidget *list = Lists[l];
    QSignalBlocker block(list);
    int chosen = Choices.Position[l];
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, i == chosen ? Qt::Checked : Qt::Unchecked);
    if (chosen >= 0) {
        // The keys move on from the choice.
        list->setCurrentItem(list->topLevelItem(chosen), 0, QItemSelectionModel::NoUpdate);
        list->topLevelItem(chosen)->setSelected(true);
    }
}

void TTimingSelection::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TTimingSelection::FormShow()
{
    Shown = Choices.Position;
    for (int l = 0; l < cts::TimingChoices::kLists; ++l)
        ShowChoice(l);
    UpdateAccept();
}

void TTimingSelection::SelectTiming(QTreeWidget *list, int row)
{
    int l = ListNumber(list);
    if (l < 0)
        return;
    // Blocking the list's signals keeps the check changes below from
    // coming back here as the operator's.
    Choices.Position[l] = row >= 0 && row < list->topLevelItemCount() ? row : -1;
    ShowChoice(l);
    UpdateAccept();
}

void TTimingSelection::UpdateAccept() { BTN_Accept->setEnabled(Choices.AllChosen()); }

void TTimingSelection::LV_Lane4Click(QTreeWidget *list, int row) { SelectTiming(list, row); }

void TTimingSelection::LV_Lane1Change(QTreeWidget *list, int row) { SelectTiming(list, row); }

bool TTimingSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
        for (QTreeWidget *list : Lists) {
            if (watched != list->viewport())
                continue;
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Below the rows there is no item: the list loses its choice.
            QTreeWidgetItem *item = list->itemAt(mouse->position().toPoint());
            LV_Lane4Click(list, item ? list->indexOfTopLevelItem(item) : -1);
            // The view goes on with the event; a check it toggles comes
            // back through LV_Lane1Change and chooses the same row.
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TTimingSelection::FormCloseQuery() const { return BTN_Accept->isEnabled(); }

void TTimingSelection::BTN_AcceptClick() { done(QDialog::Accepted); }

void TTimingSelection::BTN_CancelClick()
{
    // Back to the choices shown at the opening; Accept keeps its state.
    Choices.Position = Shown;
    done(QDialog::Rejected);
}

void TTimingSelection::done(int result)
{
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}

void TTimingSelection::closeEvent(QCloseEvent *event)
{
    // The close box keeps the choices made.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::done(QDialog::Rejected);
    event->accept();
}

void TTimingSelection::keyPressEvent(QKeyEvent *event)
{
    auto accept = [this] {
        if (BTN_Accept->isEnabled())
            BTN_AcceptClick();
    };
    if (!HandleAcceptCancelKey(event, accept, [this] { BTN_CancelClick(); }))
        QDialog::keyPressEvent(event);
}
