/*
 * Builds the test-list page and keeps its state: the shown group's base and the run records of all
 * groups. ShowGroup refills the rows, sets GroupBase and then redraws the counters from
 * TestRecords. The ID column holds 1-based row numbers, and GroupBase is added to them to give
 * test ids. Selection changes travel through the form's handlers back to TestListSelectionChanged,
 * which enables Run Tests and shows the connection diagram for a single selected test.
 * ClearTestResults can save the report through the form before it deletes the records.
 */
#include "cts/ui/test_list_page.h"

#include "cts/ui/connection_pictures.h"
#include "cts/ui/cts_main_form.h"
#include "cts/ui/dialog_parts.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

TTestListPage::TTestListPage(TCTSMainForm &form, kv::Prompter &prompter, QWidget *page)
    : Form(form), Prompter(prompter)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);

    LV_TestList = new QTreeWidget(page);
    LV_TestList->setObjectName(QStringLiteral("LV_TestList"));
    LV_TestList->setColumnCount(ColCount);
    SetUpReportList(LV_TestList, {"ID", "Test Name", "Pass", "Fail", "Skip", "Timeout", "Run", "Status"});
    LV_TestList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_TestList->setAllColumnsShowFocus(true);
    // The name takes whatever the numbers leave; a name cut short shows
    // whole as its tool tip.
    QHeaderView *header = LV_TestList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // Both signals go to the form, whose handlers forward to this page; the lambda drops the
    // clicked index argument.
    QObject::connect(LV_TestList, &QTreeWidget::itemSelectionChanged, &form, &TCTSMainForm::LV_TestListSelectItem);
    QObject::connect(LV_TestList, &QTreeWidget::clicked, &form, [&form] { form.LV_TestListClick(); });
    layout->addWidget(LV_TestList, 1);

    // The diagram sits between the list and the controls, at the top; the
    // page is too low to stack it with them.
    IMG_Connections = new QLabel(page);
    IMG_Connections->setObjectName(QStringLiteral("IMG_Connections"));
    // The fixed size keeps the layout steady when a pixmap is set; the label stays hidden until
    // one test with a diagram is selected.
    IMG_Connections->setFixedSize(kConnectionPictureWidth, kConnectionPictureHeight);
    IMG_Connections->hide();
    layout->addWidget(IMG_Connections, 0, Qt::AlignTop);

    auto *side = new QVBoxLayout;
    layout->addLayout(side);
    GRB_DUTCaps = new QGroupBox(QStringLiteral(" DUT capabilities "), page);
    GRB_DUTCaps->setObjectName(QStringLiteral("GRB_DUTCaps"));
    // Only one of the two capability boxes is visible at a time: ShowGroup shows the first for
    // base 0 and the second for base 132, and neither for any other base.
    GRB_DutCaps2 = new QGroupBox(QStringLiteral(" DUT Capabilities "), page);
    GRB_DutCaps2->setObjectName(QStringLiteral("GRB_DutCaps2"));
    side->addWidget(GRB_DUTCaps);
    side->addWidget(GRB_DutCaps2);

    side->addStretch(1);

    auto *runs = new QHBoxLayout;
    LBL_IterationCount = new QLabel(QStringLiteral("Test runs:"), page);
    LBL_IterationCount->setObjectName(QStringLiteral("LBL_IterationCount"));
    UD_IterationCount = new QSpinBox(page);
    UD_IterationCount->setObjectName(QStringLiteral("UD_IterationCount"));
    // 0 runs the passes until Abort.
    UD_IterationCount->setRange(0, 9999);
    UD_IterationCount->setValue(1);
    LBL_IterationCount->setBuddy(UD_IterationCount);
    runs->addWidget(LBL_IterationCount);
    runs->addWidget(UD_IterationCount, 1);
    side->addLayout(runs);

    // Run Tests and Abort share one place; only one of them is shown.
    auto *runCell = new QGridLayout;
    BTN_RunTests = new QPushButton(QStringLiteral("Run Tests"), page);
    BTN_RunTests->setObjectName(QStringLiteral("BTN_RunTests"));
    // Starts disabled because nothing is selected yet; TestListSelectionChanged enables it.
    BTN_RunTests->setEnabled(false);
    BTN_Abort = new QPushButton(QStringLiteral("Abort"), page);
    BTN_Abort->setObjectName(QStringLiteral("BTN_Abort"));
    BTN_Abort->hide();
    runCell->addWidget(BTN_RunTests, 0, 0);
    // Both buttons occupy cell 0,0; the run host shows one of them and hides the other.
    runCell->addWidget(BTN_Abort, 0, 0);
    side->addLayout(runCell);
    QObject::connect(BTN_RunTests, &QPushButton::clicked, &form, &TCTSMainForm::BTN_RunTestsClick);
    QObject::connect(BTN_Abort, &QPushButton::clicked, &form, &TCTSMainForm::BTN_AbortClick);

    BTN_ClearTestResults = new QPushButton(QStringLiteral("Clear Results Grid "), page);
    BTN_ClearTestResults->setObjectName(QStringLiteral("BTN_ClearTestResults"));
    QObject::connect(BTN_ClearTestResults, &QPushButton::clicked, &form, &TCTSMainForm::BTN_ClearTestResultsClick);
    side->addWidget(BTN_ClearTestResults);
}

// Linear scan by test id; returns null when no run has produced a record for that id.
UCTSTest *TTestListPage::FindRecord(int id) const
{
    for (const auto &r : TestRecords)
        if (r->Id == id)
            return r.get();
    return nullptr;
}

void TTestListPage::ShowGroup(const cts::TestGroup &group)
{
    GRB_DUTCaps->setVisible(group.Base == 0);
    GRB_DutCaps2->setVisible(group.Base == 132);
    {
        // Refilling is no selection change of the operator's.
        QSignalBlocker block(LV_TestList);
        LV_TestList->clear();
        QList<QTreeWidgetItem *> rows;
        for (size_t i = 0; i < group.Names.size(); ++i) {
            auto *item = new QTreeWidgetItem;
            // The ID column shows the row number, not the test id; with base 132, row 0 shows 1
            // for test 133.
            item->setText(ColId, QString::number(i + 1));
            item->setText(ColName, kv::fromCp1252(group.Names[i]));
            item->setToolTip(ColName, item->text(ColName));
            item->setText(ColStatus, QStringLiteral("Idle"));
            rows.append(item);
        }
        LV_TestList->addTopLevelItems(rows);
    }
    // GroupBase is set before the refresh because the refresh maps record ids to rows with it.
    GroupBase = group.Base;
    RefreshResultsGrid();
    // Called directly because the signals were blocked during the refill; the rows arrive
    // unselected, so Run Tests is disabled and the diagram is cleared.
    TestListSelectionChanged();
}

void TTestListPage::ClearConnectionPicture()
{
    IMG_Connections->clear();
    IMG_Connections->hide();
    ShownPicture = -1;
}

void TTestListPage::RefreshResultsGrid()
{
    LV_TestList->setUpdatesEnabled(false);
    const int rows = LV_TestList->topLevelItemCount();
    // Counters are zeroed first so rows without a record show 0 rather than old numbers.
    for (int row = 0; row < rows; ++row)
        for (int c = ColPass; c <= ColRun; ++c)
            LV_TestList->topLevelItem(row)->setText(c, QStringLiteral("0"));
    for (const auto &r : TestRecords) {
        // Records of the other groups fall outside the rows.
        long row = static_cast<long>(r->Id) - GroupBase - 1;
        if (row < 0 || row >= rows)
            continue;
        QTreeWidgetItem *item = LV_TestList->topLevelItem(static_cast<int>(row));
        item->setText(ColPass, QString::number(r->Passed));
        item->setText(ColFail, QString::number(r->Failed));
        item->setText(ColSkip, QString::number(r->Skipped));
        item->setText(ColTimeout, QString::number(r->TimedOut));
        item->setText(ColRun, QString::number(r->Runs));
    }
    LV_TestList->setUpdatesEnabled(true);
}

void TTestListPage::MarkRunningRow(int row)
{
    const int rows = LV_TestList->topLevelItemCount();
    for (int r = 0; r < rows; ++r)
        LV_TestList->topLevelItem(r)->setText(ColStatus, QStringLiteral("Idle"));
    // An out-of-range row such as -1 only resets every status to Idle and leaves the selection
    // untouched.
    if (row < 0 || row >= rows)
        return;
    QTreeWidgetItem *item = LV_TestList->topLevelItem(row);
    // These selection changes are not blocked, so itemSelectionChanged reaches the form; NoUpdate
    // makes the item current without selecting again.
    LV_TestList->clearSelection();
    item->setSelected(true);
    LV_TestList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setText(ColStatus, QStringLiteral("Run"));
}

void TTestListPage::ClearTestResults()
{
    if (!Form.ReportSaved) {
        int answer = Prompter.question(QStringLiteral("Report not saved.\r\n\r\nWould you like to save the report "
                                                      "of the previous test run before clearing results?"),
                                       kv::PB_Yes | kv::PB_No | kv::PB_Cancel);
        if (answer == kv::PB_Cancel)
            return;
        // Yes saves through the form's own Save Report handler.
        if (answer == kv::PB_Yes) {
            Form.MENU_SaveReportClick();
            // The results go only once they are really in a report.
            if (!Form.ReportSaved)
                return;
        }
    }
    // Marked saved because once the records are gone there is nothing left to report.
    Form.ReportSaved = true;
    TestRecords.clear();
    RefreshResultsGrid();
}

void TTestListPage::TestListSelectionChanged()
{
    // The diagram is cleared first so that every early return below leaves none shown.
    ClearConnectionPicture();
    const int selected = static_cast<int>(LV_TestList->selectedItems().size());
    BTN_RunTests->setEnabled(selected > 0);
    // A diagram is only offered for exactly one selected row.
    if (selected != 1)
        return;
    int index = ConnectionImageIndex();
    if (index < 0)
        return;
    IMG_Connections->setPixmap(ConnectionPictures()[index]);
    IMG_Connections->show();
    ShownPicture = index;
}

int TTestListPage::ConnectionImageIndex() const
{
    const QList<QTreeWidgetItem *> selected = LV_TestList->selectedItems();
    if (selected.size() != 1)
        return -1;
    // The test id is GroupBase plus the row's ID text; with base 132 and ID 3 that is test 135. A
    // negative result means there is no diagram.
    return cts::ConnectionPictureForId(GroupBase + selected[0]->text(ColId).toInt());
}
