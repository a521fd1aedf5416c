/*
 * Implements both sequencer seams for the main form. Each link request first checks Form.Comm;
 * with no link it calls done with COMM_NO_RESPONSE straight away. Otherwise the request goes to
 * KV_Comm with done wrapped by Guarded, which drops the status if the form's link has changed
 * since the request. The host calls read and drive the test-list page, the options, colorimetry
 * and device-id forms, and the prompter. EnterRunState and LeaveRunState swap Run Tests and Abort
 * and lock or unlock the same set of controls.
 */
#include "cts/ui/test_run_host.h"

#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/cts_main_form.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/operator_input.h"
#include "cts/ui/options_form.h"
#include "cts/ui/test_list_page.h"
#include "link/kv_comm.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

// ---- link ----

bool TTestRunHost::Linked(const cts::SequencerDone &done) const
{
    if (Form.Comm)
        return true;
    // done runs synchronously here, before the request call returns to the sequencer.
    done(COMM_NO_RESPONSE);
    return false;
}

cts::SequencerDone TTestRunHost::Guarded(cts::SequencerDone done) const
{
    // A completion of a link that has been replaced belongs to no run.
    return [ticket = Form.CurrentLink(), done = std::move(done)](int status) {
        if (ticket.Current())
            done(status);
    };
}

void TTestRunHost::QueryFirmwareVersion(char *version3, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->QueryFirmwareVersion(version3, Guarded(std::move(done)));
}

void TTestRunHost::SendColorimetry(int count, const uint8_t *formatIds, int bitsPerColor, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->SendColorimetry(count, formatIds, bitsPerColor, Guarded(std::move(done)));
}

void TTestRunHost::SendDeviceIdData(const uint8_t *block12, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->SendDeviceIdData(block12, Guarded(std::move(done)));
}

void TTestRunHost::StartTest(int testId, int resultTimeout, const uint8_t *dutCaps, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->StartTest(testId, resultTimeout, dutCaps, Guarded(std::move(done)));
}

void TTestRunHost::StartTestDelayed(int delaySeconds, int testId, int resultTimeout, const uint8_t *dutCaps,
                                    cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->StartTestDelayed(delaySeconds, testId, resultTimeout, dutCaps, Guarded(std::move(done)));
}

void TTestRunHost::QueryTestResult(uint8_t *result84, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->QueryTestResult(result84, Guarded(std::move(done)));
}

void TTestRunHost::QueryLogSize(uint16_t *size, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->QueryLogSize(size, Guarded(std::move(done)));
}

void TTestRunHost::QueryLogData(uint8_t *buffer, uint16_t count, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->QueryLogData(buffer, count, Guarded(std::move(done)));
}

void TTestRunHost::ClearLog(cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->ClearLog(Guarded(std::move(done)));
}

void TTestRunHost::SendGuiResult(uint8_t answer, cts::SequencerDone done)
{
    if (Linked(done))
        Form.Comm->SendGuiResult(answer, Guarded(std::move(done)));
}

// False when there is no link; otherwise it is KV_Comm's own result.
bool TTestRunHost::ResetPort() { return Form.Comm && Form.Comm->ResetPort(); }

void TTestRunHost::RouteMessagesToStatus()
{
    // With no link nothing is routed; otherwise link messages go to the form's status list.
    if (Form.Comm)
        Form.Comm->OnMessage = Form.StatusLineSink();
}

// ---- host ----

void TTestRunHost::AddStatusLine(const std::string &text) { Form.AddStatusLine(text); }

std::vector<cts::TestListRow> TTestRunHost::ListRows() const
{
    QTreeWidget *list = Form.TestListPage->LV_TestList;
    std::vector<cts::TestListRow> rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = list->topLevelItem(r);
        // Each row carries its selection state and its ID and Name texts as CP-1252 bytes; the ID
        // is the row number, not the test id.
        rows.push_back({item->isSelected(), kv::toCp1252(item->text(TTestListPage::ColId)),
                        kv::toCp1252(item->text(TTestListPage::ColName))});
    }
    return rows;
}

int TTestRunHost::GroupBase() const { return Form.TestListPage->GroupBase; }

std::vector<std::unique_ptr<UCTSTest>> &TTestRunHost::TestRecords() { return Form.TestListPage->TestRecords; }

void TTestRunHost::MarkRunningRow(int row) { Form.MarkRunningRow(row); }

void TTestRunHost::RefreshResultsGrid() { Form.RefreshResultsGrid(); }

void TTestRunHost::RestoreSelection(const std::vector<bool> &selected)
{
    QTreeWidget *list = Form.TestListPage->LV_TestList;
    // One selection change, judged once by the list-click behaviour after.
    QSignalBlocker block(list);
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        list->topLevelItem(r)->setSelected(r < static_cast<int>(selected.size()) && selected[r]);
    list->viewport()->update();
}

void TTestRunHost::ListClickAndFocus()
{
    Form.LV_TestListClick();
    // Focus goes to Run Tests only after the click handler has judged the restored selection.
    Form.TestListPage->BTN_RunTests->setFocus();
}

bool TTestRunHost::RunTestsEnabled() const { return Form.TestListPage->BTN_RunTests->isEnabled(); }

void TTestRunHost::DisableRunTests() { Form.TestListPage->BTN_RunTests->setEnabled(false); }

void TTestRunHost::DisableAbort() { Form.TestListPage->BTN_Abort->setEnabled(false); }

void TTestRunHost::SetRunLocks(bool locked)
{
    TTestListPage &page = *Form.TestListPage;
    for (QWidget *w : std::initializer_list<QWidget *> {page.UD_IterationCount, page.LBL_IterationCount,
                                                        page.BTN_ClearTestResults})
        w->setEnabled(!locked);
    // The capabilities panel locks its own controls.
    Form.DutCapsPanel->SetRunLocked(locked);
    // Options, DPCD Access, Save Report and Exit are unavailable for the length of a run.
    for (QAction *a : {Form.MENU_Options, Form.MENU_DPCDAccess, Form.MENU_SaveReport, Form.MENU_Exit})
        a->setEnabled(!locked);
    // Disconnect COM and Load Settings, and the tabs.
    Form.SetRunActive(locked);
}

void TTestRunHost::EnterRunState()
{
    TTestListPage &page = *Form.TestListPage;
    page.BTN_Abort->show();
    page.BTN_Abort->setEnabled(true);
    page.BTN_RunTests->hide();
    SetRunLocks(true);
    // DPCD access is hidden when a run starts; LeaveRunState does not show it again.
    Form.HideDpcdAccess();
    // Gives the form an abort hook that runs the same handler as the Abort button.
    Form.AbortHandler = [form = &Form] { form->BTN_AbortClick(); };
}

void TTestRunHost::LeaveRunState()
{
    TTestListPage &page = *Form.TestListPage;
    page.BTN_Abort->hide();
    page.BTN_RunTests->show();
    SetRunLocks(false);
    // The timing button is for DUTs without a fixed timing, run or not.
    Form.DutCapsPanel->FixedTimingChanged();
}

void TTestRunHost::MarkReportUnsaved() { Form.ReportSaved = false; }

std::string TTestRunHost::IterationCountText() const
{
    // cleanText drops any prefix or suffix; the text goes out as CP-1252 bytes.
    return kv::toCp1252(Form.TestListPage->UD_IterationCount->cleanText());
}

// 30 seconds is used until the options form exists.
int TTestRunHost::ResultTimeoutSecs() const { return Form.OptionsForm ? Form.OptionsForm->TimeoutSecs() : 30; }

int TTestRunHost::TestDelaySecs() const { return Form.TestDelay; }

cts::ColorimetryChoice TTestRunHost::Colorimetry() const
{
    cts::ColorimetryChoice choice;
    // Without a colorimetry edit the choice stays default-constructed.
    if (TColorimetryEdit *edit = Form.ColorimetryEdit) {
        for (int j = 0; j < edit->GetSelectedCount(); ++j)
            choice.FormatIds.push_back(edit->GetFormatID(j));
        choice.BitsPerColor = edit->GetColorDepth();
    }
    return choice;
}

cts::DeviceIdBlock TTestRunHost::DeviceId() const
{
    // Without the device-id form an all-default block is sent.
    return Form.DevIDForm ? Form.DevIDForm->IdBlock : cts::DeviceIdBlock {};
}

std::array<char, 3> &TTestRunHost::InstrumentVersion() { return Form.InstrumentVersion; }

void TTestRunHost::ErrorBox(const std::string &text)
{
    // The sequencer's CP-1252 text is converted before it is shown.
    Prompter.error(kv::fromCp1252(text));
    // After every box the form is asked to close once the run has ended.
    Form.CloseWhenRunEnded();
}

void TTestRunHost::PlainBox(const std::string &text)
{
    Prompter.plain(kv::fromCp1252(text));
    Form.CloseWhenRunEnded();
}

int TTestRunHost::OperatorQuestion(int mode, const std::string &testName, const std::string &message)
{
    TOperatorInput *dialog = Form.OperatorInput;
    // No dialog, or a SetUp that refuses, answers mrNo without showing anything.
    if (!dialog || !dialog->SetUp(mode, testName, message))
        return TOperatorInput::mrNo;
    // The dialog's result goes back to the sequencer unchanged.
    return Form.ExecDialog(*dialog);
}

void TTestRunHost::PostReconnect()
{
    // Queued: the completion that asks for it, and any box it opened, have
    // returned by the time it runs.
    QMetaObject::invokeMethod(&Form, [form = &Form] { form->Reconnect(); }, Qt::QueuedConnection);
}
