// The test page offscreen without an instrument: the three groups' rows and
// counters, the connection diagrams, Run Tests, the running row and
// clearing the results grid.
#include "main_form_fixture.h"

#include "cts/test_sequencer.h"
#include "cts/ui/main_form_widgets.h"
#include "cts/ui/test_list_page.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// Drives the test list page of a main form that MainFormTest::Create builds with no instrument
// attached. The tests check each group's rows, the per-record counters, column widths, and how Run
// Tests and the connection diagram follow the selection. They also check the running-row marker,
// the idle controls and the clear-results prompt. SetUp makes the pages visible as after a
// connection and shows tab 0, and the helpers read the tree widget row by row. AddRecord puts
// records straight into page->TestRecords, so the tests redraw through a tab change or
// RefreshResultsGrid before reading counters.
class TestListPageTest : public MainFormTest {
protected:
    void SetUp() override
    {
        Create();
        page = form->TestListPage.get();
        form->AddPageTabs();
        // As a connection leaves it: the pages in place of the panel.
        form->PNL_NotConnected->hide();
        form->TC_Pages->show();
        form->show();
        ShowTab(0);
    }
    // QTabBar emits no change when the index is already current, so in that case the page-change
    // handler is called directly. Either way the page is redrawn for that tab.
    void ShowTab(int index)
    {
        if (form->TC_PagesTabs->currentIndex() == index)
            form->TC_PagesChange();
        else
            form->TC_PagesTabs->setCurrentIndex(index);
    }
    // The record's id, its name (the id as text) and its third constructor argument all come from
    // id. Runs is the sum of the four counters: (3, 2, 1, 0, 4) gives Runs 7, which the Run column
    // then shows. The reference stays valid while the record is in TestRecords.
    UCTSTest &AddRecord(int id, int passed, int failed, int skipped, int timedOut)
    {
        auto r = std::make_unique<UCTSTest>(id, std::to_string(id), id);
        r->Passed = passed;
        r->Failed = failed;
        r->Skipped = skipped;
        r->TimedOut = timedOut;
        r->Runs = passed + failed + skipped + timedOut;
        page->TestRecords.push_back(std::move(r));
        return *page->TestRecords.back();
    }
    // The row is the 0-based index of a top-level item.
    QTreeWidgetItem *Row(int row) const { return page->LV_TestList->topLevelItem(row); }
    // Pass, Fail, Skip, Timeout, Run of a row, as shown.
    QStringList Counters(int row) const
    {
        QStringList out;
        // This assumes that ColPass through ColRun are consecutive column indices in the order
        // Pass, Fail, Skip, Timeout, Run.
        for (int c = TTestListPage::ColPass; c <= TTestListPage::ColRun; ++c)
            out << Row(row)->text(c);
        return out;
    }
    // The old selection is cleared first, so only the listed rows end up selected. An empty list
    // leaves nothing selected.
    void Select(std::initializer_list<int> rows)
    {
        page->LV_TestList->clearSelection();
        for (int r : rows)
            Row(r)->setSelected(true);
    }
    // Returns the status column of every row, top to bottom.
    QStringList Statuses() const
    {
        QStringList out;
        for (int r = 0; r < page->LV_TestList->topLevelItemCount(); ++r)
            out << Row(r)->text(TTestListPage::ColStatus);
        return out;
    }

    // Set in SetUp; the page belongs to the form.
    TTestListPage *page = nullptr;
};

// Tab 0 holds 35 link-layer rows from base 0, tab 1 four rows from base 128, and tab 2 eighteen
// rows from base 132. The Id column numbers rows from 1 within the group, so row 23 shows "24".
// Only tab 0 shows GRB_DUTCaps and only tab 2 shows GRB_DutCaps2.
TEST_F(TestListPageTest, EachGroupShowsItsRowsAndCapabilityBox)
{
    struct Case {
        int tab, rows, base;
        bool linkCaps, repeaterCaps;
        int row;
        const char *name;
    } cases[] = {
        {0, 35, 0, true, false, 23, "(5.4.1.3) Main Stream Data Unpacking and Unstuffing \u2013 Most Packed TU"},
        {1, 4, 128, false, false, 0, "(2A-01) Regular Procedure: With Transmitter"},
        {2, 18, 132, false, true, 17, "(3C-18) Irregular Procedure: (Second part of Authentication) MAX_CASCADE_EXCEEDED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        ShowTab(c.tab);
        EXPECT_TRUE(form->PNL_TestListPage->isVisible());
        ASSERT_EQ(page->LV_TestList->topLevelItemCount(), c.rows);
        EXPECT_EQ(page->GroupBase, c.base);
        EXPECT_EQ(page->GRB_DUTCaps->isVisible(), c.linkCaps);
        EXPECT_EQ(page->GRB_DutCaps2->isVisible(), c.repeaterCaps);
        EXPECT_EQ(Row(c.row)->text(TTestListPage::ColId), QString::number(c.row + 1));
        EXPECT_EQ(Row(c.row)->text(TTestListPage::ColName), QString::fromUtf8(c.name));
        EXPECT_EQ(Counters(c.row), QStringList({"0", "0", "0", "0", "0"}));
        EXPECT_EQ(Row(c.row)->text(TTestListPage::ColStatus), "Idle");
    }
    // The other pages hide the list page; the records stay.
    AddRecord(1, 1, 0, 0, 0);
    // Tab 5 shows the DPCD panel instead. GroupBase keeps 132 from the last group shown, and the
    // record added above stays.
    ShowTab(5);
    EXPECT_FALSE(form->PNL_TestListPage->isVisible());
    EXPECT_TRUE(form->PNL_DPCD->isVisible());
    EXPECT_EQ(page->GroupBase, 132);
    EXPECT_EQ(page->TestRecords.size(), 1u);
}

// A record lands on row id - GroupBase - 1. Id 3 is link row 2, id 130 is receiver row 1 (130 -
// 128 - 1), id 133 is repeater row 0 and id 150 is repeater row 17. The Run column is the sum of
// the four counters: 1 + 2 + 3 + 4 gives 10.
TEST_F(TestListPageTest, CountersFollowTheirGroupAcrossTabChanges)
{
    AddRecord(3, 2, 1, 0, 4);   // link layer row 3
    AddRecord(130, 0, 0, 5, 0); // receivers row 2
    AddRecord(133, 1, 2, 3, 4); // repeaters row 1
    AddRecord(150, 9, 0, 0, 0); // repeaters row 18
    ShowTab(0);
    EXPECT_EQ(Counters(2), QStringList({"2", "1", "0", "4", "7"}));
    // 128 + 5 - 1 and 132 + 1 - 1: other groups' ids never land on link rows.
    EXPECT_EQ(Counters(4), QStringList({"0", "0", "0", "0", "0"}));
    ShowTab(2);
    EXPECT_EQ(Counters(0), QStringList({"1", "2", "3", "4", "10"}));
    EXPECT_EQ(Counters(17), QStringList({"9", "0", "0", "0", "9"}));
    // On tab 2, row 2 is id 135, which has no record, so it shows zeros.
    EXPECT_EQ(Counters(2), QStringList({"0", "0", "0", "0", "0"}));
    ShowTab(1);
    EXPECT_EQ(Counters(1), QStringList({"0", "0", "5", "0", "5"}));
    ShowTab(0);
    EXPECT_EQ(Counters(2), QStringList({"2", "1", "0", "4", "7"}));

    // A change made in place shows only once RefreshResultsGrid redraws the grid.
    page->FindRecord(3)->Passed = 10;
    form->RefreshResultsGrid();
    EXPECT_EQ(Counters(2)[0], "10");
}

TEST_F(TestListPageTest, TheNameTakesTheWidthTheCountersLeave)
{
    ShowTab(2);
    // A four-digit pass count widens the content of the Pass column.
    AddRecord(133, 1000, 2, 3, 4);
    form->RefreshResultsGrid();
    QTreeWidget *list = page->LV_TestList;
    QHeaderView *header = list->header();
    const QAbstractItemView *view = list;
    // The check runs at a wide and a narrow window. At each size the name column must take exactly
    // the viewport width left over by the other columns.
    for (const QSize size : {QSize(1233, 792), QSize(780, 560)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        kvtest::pumpFor(20);
        // Every other column is as wide as its heading or widest cell asks.
        int others = 0;
        for (int c = 0; c < TTestListPage::ColCount; ++c) {
            if (c == TTestListPage::ColName)
                continue;
            // The expected width is the larger of the heading's hint and the widest cell's hint.
            const int content = std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
            EXPECT_EQ(header->sectionSize(c), content) << c;
            others += header->sectionSize(c);
        }
        EXPECT_EQ(header->sectionSize(TTestListPage::ColName), list->viewport()->width() - others);
    }
    // At the smallest window a long name is cut; its tool tip reads whole.
    QTreeWidgetItem *row = Row(17);
    EXPECT_GT(list->fontMetrics().horizontalAdvance(row->text(TTestListPage::ColName)),
              header->sectionSize(TTestListPage::ColName));
    EXPECT_EQ(row->toolTip(TTestListPage::ColName),
              "(3C-18) Irregular Procedure: (Second part of Authentication) MAX_CASCADE_EXCEEDED");
}

// In these cases a single selected row on tab 2 picks diagram 1 to 5, for example row 10 (3C-11,
// id 143) gives 5. Receiver row 3 gives 0. Two rows or a link-layer row give -1, meaning no
// diagram. Run Tests is enabled whenever some row is selected and disabled with none.
TEST_F(TestListPageTest, SelectionDrivesRunTestsAndTheDiagram)
{
    struct Case {
        int tab;
        std::initializer_list<int> rows;
        bool run;
        int picture;
    } cases[] = {
        {2, {}, false, -1}, {2, {10}, true, 5}, // 3C-11, id 143
        {2, {0}, true, 1},  {2, {1}, true, 2},  {2, {7}, true, 3}, {2, {9}, true, 4},
        {2, {10, 11}, true, -1}, {1, {3}, true, 0}, {0, {0}, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tab << " " << c.rows.size() << " " << c.picture);
        ShowTab(c.tab);
        Select(c.rows);
        EXPECT_EQ(page->BTN_RunTests->isEnabled(), c.run);
        // The form's index and the page's ShownPicture must agree, and the image widget is visible
        // only for an index of 0 or more.
        EXPECT_EQ(form->ConnectionImageIndex(), c.picture);
        EXPECT_EQ(page->ShownPicture, c.picture);
        EXPECT_EQ(page->IMG_Connections->isVisible(), c.picture >= 0);
    }
    // A tab change takes the diagram away.
    ShowTab(2);
    Select({10});
    ASSERT_TRUE(page->IMG_Connections->isVisible());
    // Switching to tab 1 hides the image and resets ShownPicture to -1.
    ShowTab(1);
    EXPECT_FALSE(page->IMG_Connections->isVisible());
    EXPECT_EQ(page->ShownPicture, -1);
}

// MarkRunningRow writes "Run" into that row's status and "Idle" into every other row. It also
// narrows a selection of three rows down to the running row.
TEST_F(TestListPageTest, TheRunningRowIsTheOnlySelectedOne)
{
    Select({0, 4, 6});
    form->MarkRunningRow(4);
    QStringList expected(35, "Idle");
    expected[4] = "Run";
    EXPECT_EQ(Statuses(), expected);
    ASSERT_EQ(page->LV_TestList->selectedItems().size(), 1);
    EXPECT_EQ(page->LV_TestList->selectedItems()[0], Row(4));

    // Out of range: only the status column is reset, the selection stays.
    for (int row : {-1, 35, 1000}) {
        form->MarkRunningRow(row);
        EXPECT_EQ(Statuses(), QStringList(35, "Idle")) << row;
        EXPECT_EQ(page->LV_TestList->selectedItems().size(), 1) << row;
    }
}

// A saved report clears with no question. An unsaved report asks Yes/No/Cancel: Cancel keeps the
// results, No clears them, and Yes followed by a cancelled report dialog keeps them. ReportSaved
// ends true whenever the grid was cleared or the report was already saved.
TEST_F(TestListPageTest, ClearingTheGridAsksAboutAnUnsavedReport)
{
    struct Case {
        bool saved;
        int answer; // 0: no question expected
        bool cleared;
    } cases[] = {
        {true, 0, true},
        {false, kv::PB_Cancel, false},
        {false, kv::PB_No, true},
        // Yes, but the report dialog is cancelled: the results must stay.
        {false, kv::PB_Yes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Prompts and records are reset for each case, so each case sees at most its own question
        // and a single record, id 2 on link row 1.
        prompter.clear();
        page->TestRecords.clear();
        AddRecord(2, 1, 0, 0, 0);
        form->RefreshResultsGrid();
        form->ReportSaved = c.saved;
        // An answer of 0 queues nothing, because that case expects no question.
        if (c.answer)
            prompter.queueAnswer(c.answer);
        page->BTN_ClearTestResults->click();
        if (c.answer) {
            ASSERT_EQ(prompter.records().size(), 1u);
            EXPECT_EQ(prompter.records()[0].text, "Report not saved.\r\n\r\nWould you like to save the report of the "
                                                  "previous test run before clearing results?");
            EXPECT_EQ(prompter.records()[0].buttons, kv::PB_Yes | kv::PB_No | kv::PB_Cancel);
        } else {
            EXPECT_TRUE(prompter.records().empty());
        }
        EXPECT_EQ(page->TestRecords.empty(), c.cleared);
        // Id 2 sits on link row 1, whose Pass column shows 1 until the grid is cleared.
        EXPECT_EQ(Counters(1)[0], c.cleared ? "0" : "1");
        EXPECT_EQ(form->ReportSaved, c.cleared || c.saved);
    }
}

TEST_F(TestListPageTest, RunControlsStartIdle)
{
    EXPECT_EQ(page->BTN_RunTests->text(), "Run Tests");
    EXPECT_TRUE(page->BTN_RunTests->isVisible());
    EXPECT_FALSE(page->BTN_Abort->isVisible());
    EXPECT_EQ(page->BTN_ClearTestResults->text(), "Clear Results Grid ");
    EXPECT_EQ(page->LBL_IterationCount->text(), "Test runs:");
    EXPECT_EQ(page->UD_IterationCount->value(), 1);
    // The spin box starts at 1 but accepts 0.
    EXPECT_EQ(page->UD_IterationCount->minimum(), 0);
    EXPECT_EQ(page->LV_TestList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(page->LV_TestList->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Even with no run going, the abort handler sets the sequencer's AbortRequested and disables
    // Abort.
    form->BTN_AbortClick();
    EXPECT_TRUE(form->Sequencer->AbortRequested);
    EXPECT_FALSE(page->BTN_Abort->isEnabled());
}

} // namespace
