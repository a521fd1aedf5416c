/*
 * A dialog that lists each format of cts::kColorFormats as a checkable row and offers the bit
 * depths of cts::kColorDepths in a combo box. Row n stands for format n. The check marks are a
 * working copy: ShowAccepted copies Selection.Accepted onto them, Accept copies them back before
 * closing, and any other close puts the accepted marks back. Each click on a row re-checks any
 * mandatory format the operator unticked. ResetToDefaults and SelectFormatID change Selection
 * directly and redraw the marks without going through Accept.
 */
#include "cts/ui/colorimetry_edit.h"

#include "cts/ui/dialog_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TColorimetryEdit::TColorimetryEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColorimetryEdit"));
    setWindowTitle(QStringLiteral("Colorimetry"));
    auto *layout = new QVBoxLayout(this);

    LV_Cols = new QTreeWidget(this);
    LV_Cols->setObjectName(QStringLiteral("LV_Cols"));
    SetUpReportList(LV_Cols, {"Format", "Bit Depth", "Dynamic Range", "Color Coeff."});
    for (const cts::ColorFormat &f : cts::kColorFormats) {
        auto *item = new QTreeWidgetItem(LV_Cols, {f.Format, f.BitDepth, f.DynamicRange, f.ColorCoeff});
        // These rows get their check boxes from ShowAccepted at the end of the constructor, which
        // sets a check state on each one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    LV_Cols->setColumnWidth(0, 110);
    LV_Cols->setColumnWidth(1, 70);
    LV_Cols->setColumnWidth(2, 110);
    LV_Cols->setMinimumSize(420, 300);
    connect(LV_Cols, &QTreeWidget::itemClicked, this, &TColorimetryEdit::LV_ColsClick);
    // Double clicks run the same mandatory check as single clicks.
    connect(LV_Cols, &QTreeWidget::itemDoubleClicked, this, &TColorimetryEdit::LV_ColsClick);
    layout->addWidget(LV_Cols);

    auto *depth = new QHBoxLayout;
    auto *depthLabel = new QLabel(QStringLiteral("Bits per primary color: "), this);
    CB_PrimaryColorDepth = new QComboBox(this);
    CB_PrimaryColorDepth->setObjectName(QStringLiteral("CB_PrimaryColorDepth"));
    for (int bits : cts::kColorDepths)
        CB_PrimaryColorDepth->addItem(QStringLiteral("%1 bits").arg(bits));
    CB_PrimaryColorDepth->setCurrentIndex(cts::kDefaultColorDepthItem);
    depthLabel->setBuddy(CB_PrimaryColorDepth);
    depth->addWidget(depthLabel);
    depth->addWidget(CB_PrimaryColorDepth);
    depth->addStretch(1);
    layout->addLayout(depth);

    AcceptCancelRow buttons = AddAcceptCancelRow(this, layout);
    BTN_Accept = buttons.Accept;
    BTN_Cancel = buttons.Cancel;
    connect(BTN_Accept, &QPushButton::clicked, this, &TColorimetryEdit::BTN_AcceptClick);
    connect(BTN_Cancel, &QPushButton::clicked, this, &TColorimetryEdit::BTN_CancelClick);

    ShowAccepted();
}

bool TColorimetryEdit::IsChecked(int row) const { return LV_Cols->topLevelItem(row)->checkState(0) == Qt::Checked; }

void TColorimetryEdit::SetChecked(int row, bool checked)
{
    LV_Cols->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TColorimetryEdit::ShowAccepted()
{
    for (int row = 0; row < cts::kColorFormatCount; ++row)
        SetChecked(row, Selection.Accepted[row]);
}

void TColorimetryEdit::ResetToDefaults()
{
    Selection.ResetToDefaults();
    ShowAccepted();
}

void TColorimetryEdit::SelectFormatID(int id)
{
    Selection.SelectFormatID(id);
    ShowAccepted();
}

int TColorimetryEdit::GetColorDepth()
{
    int item = CB_PrimaryColorDepth->currentIndex();
    // currentIndex is -1 when nothing is selected. An index like that is replaced by the default
    // item so that the combo and the returned bits agree.
    if (item < 0 || item >= static_cast<int>(cts::kColorDepths.size())) {
        CB_PrimaryColorDepth->setCurrentIndex(cts::kDefaultColorDepthItem);
        item = cts::kDefaultColorDepthItem;
    }
    return cts::kColorDepths[item];
}

void TColorimetryEdit::SetColorDepth(int bits) { CB_PrimaryColorDepth->setCurrentIndex(cts::ColorDepthItem(bits)); }

void TColorimetryEdit::LV_ColsClick()
{
    // The mandatory formats cannot stay unchecked.
    for (int row = 0; row < cts::kColorFormatCount; ++row)
        if (cts::kColorFormats[row].Mandatory && !IsChecked(row))
            SetChecked(row, true);
}

void TColorimetryEdit::BTN_AcceptClick()
{
    // Marks are copied before done, so Accepted holds exactly what the operator saw when pressing
    // Accept.
    for (int row = 0; row < cts::kColorFormatCount; ++row)
        Selection.Accepted[row] = IsChecked(row);
    QDialog::done(QDialog::Accepted);
}

void TColorimetryEdit::BTN_CancelClick() { done(QDialog::Rejected); }

void TColorimetryEdit::done(int result)
{
    // Anything but Accept (Cancel, Escape, the close box) forgets the marks.
    if (result != QDialog::Accepted)
        ShowAccepted();
    QDialog::done(result);
}

void TColorimetryEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys the helper does not consume fall through to QDialog's own handling.
    if (!HandleAcceptCancelKey(event, [this] { BTN_AcceptClick(); }, [this] { BTN_CancelClick(); }))
        QDialog::keyPressEvent(event);
}
