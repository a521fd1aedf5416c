#pragma once
// The page of the three test tabs: the list of the shown group's tests with
// their counters, the connection diagram of an HDCP test, the run controls
// and the test records of every group. The main form keeps the handler
// names and forwards to this object; the sequencer drives the run controls
// and the records through it.
#include "cts/test_groups.h"
#include "cts/test_record.h"

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QWidget;
class TCTSMainForm;
namespace kv {
class Prompter;
}

class TTestListPage {
public:
    // Builds the page's controls inside page (PNL_TestListPage) and binds
    // them to the form's handlers.
    TTestListPage(TCTSMainForm &form, kv::Prompter &prompter, QWidget *page);

    // List columns.
    enum { ColId, ColName, ColPass, ColFail, ColSkip, ColTimeout, ColRun, ColStatus, ColCount };

    QTreeWidget *LV_TestList;
    QLabel *IMG_Connections;
    QPushButton *BTN_ClearTestResults;
    QGroupBox *GRB_DUTCaps;
    QGroupBox *GRB_DutCaps2;
    QLabel *LBL_IterationCount;
    QSpinBox *UD_IterationCount; // with ED_IterationCount, its edit
    QPushButton *BTN_RunTests;
    QPushButton *BTN_Abort; // in the place of Run Tests, shown during a run

    // Every test that took part in a run, at most one per id. Kept across
    // tab changes until the results grid is cleared.
    std::vector<std::unique_ptr<UCTSTest>> TestRecords;
    // The shown group's base: test id = GroupBase + row number.
    int GroupBase = 0;
    // The shown connection diagram, -1 while none is shown.
    int ShownPicture = -1;

    UCTSTest *FindRecord(int id) const;

    // Tab change to a test group: its capability box, its rows, its counters.
    void ShowGroup(const cts::TestGroup &group);
    void ClearConnectionPicture();
    void RefreshResultsGrid();
    // Status "Idle" on every row; a row in range becomes the only selected
    // row and shows "Run".
    void MarkRunningRow(int row);
    // Asks about an unsaved report, then deletes every record.
    void ClearTestResults();
    // After a click or a selection change: Run Tests and the diagram.
    void TestListSelectionChanged();
    // Diagram of the one selected test; -1 for none, several or no diagram.
    int ConnectionImageIndex() const;

private:
    TCTSMainForm &Form;
    kv::Prompter &Prompter;
};
