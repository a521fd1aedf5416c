// Test runs through the main window against the simulated instrument on a
// pseudo-terminal: window, link and instrument agree on what ran. The
// window connects once and serves every run of the suite.
#include "main_form_fixture.h"

#include "cts/test_sequencer.h"
#include "cts/ui/dpcd_access.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/main_form_widgets.h"
#include "cts/ui/operator_input.h"
#include "cts/ui/test_list_page.h"
#include "cts/ui/timing_selection.h"
#include "link/ser_io.h"
#include "sim/instrument.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Runs selected tests through a single TCTSMainForm that stays connected to a sim::Instrument for
// the whole suite. Each test checks the grid, the status list, the message boxes and what the
// instrument recorded. SharedWindow holds the shared state: a temporary config folder, the
// instrument, KORVANE_EXTRA_PORTS naming its device, the scripted prompter, and hooks for dialogs
// and for the link channel. SetUpTestSuite writes the instrument's device into the settings,
// builds the form and waits for the pages. Reset returns the window to idle with empty results and
// takes baselines of the instrument's lists, so Starts and Answers return only what the current
// test caused.
struct SharedWindow {
    kvtest::TempEnvFolder config {"XDG_CONFIG_HOME"};
    sim::Instrument instrument;
    // Members are built in declaration order, so the instrument already exists when this guard
    // reads its device path.
    kvtest::EnvGuard extraPorts {"KORVANE_EXTRA_PORTS",
                                 ("Instrument=" + QString::fromStdString(instrument.devicePath())).toUtf8()};
    kv::ScriptedPrompter prompter;
    // Members are destroyed in reverse order, so the form goes before the prompter and the
    // instrument it uses. TearDownTestSuite also resets it explicitly.
    std::unique_ptr<TCTSMainForm> form;
    // This per-test hook is called with each dialog that ExecDialog shows. Reset and TearDown
    // clear it.
    std::function<void(QDialog &)> onDialog;
    // Holds the object names of the dialogs shown, in order.
    QStringList dialogsShown;
    // Set by a test to make the next channel fail (a failed port reset).
    std::atomic<bool> failNextChannel {false};
};

class TestRunTest : public ::testing::Test {
protected:
    // The pointer is created in SetUpTestSuite and deleted in TearDownTestSuite, so every test in
    // the suite shares one window.
    static SharedWindow *w;

    static void SetUpTestSuite()
    {
        w = new SharedWindow;
        w->instrument.setLegacyProbe(sim::LegacyProbe::Refuse);
        auto settings = kv::pendrikSettings();
        settings->WriteString("CTS", "Varnel_COM_Device", QString::fromStdString(w->instrument.devicePath()));
        settings->WriteInteger("CTS", "Varnel_Timeout", 1);
        // The values are flushed and the settings released before the form is created.
        settings->Flush();
        settings.reset();
        w->form = CreatePendrikForms(w->prompter, {"pendrik"});
        // Stands in for a modal exec. It shows the dialog, records its name, lets onDialog act,
        // and rejects the dialog if it is still visible. The result starts at 0, so a dialog that
        // onDialog merely closes returns 0, which is QDialog::Rejected.
        w->form->ExecDialog = [](QDialog &d) {
            d.setResult(0);
            d.show();
            w->dialogsShown.push_back(d.objectName());
            if (w->onDialog)
                w->onDialog(d);
            if (d.isVisible())
                d.done(QDialog::Rejected);
            d.hide();
            return d.result();
        };
        // Returns null once after failNextChannel is set; otherwise it opens a USerIO on the given
        // path.
        w->form->LinkChannelFactory = [](const QString &path, bool ioLog) -> std::unique_ptr<USerIO> {
            if (w->failNextChannel.exchange(false))
                return nullptr;
            return std::make_unique<USerIO>(path, ioLog);
        };
        w->form->show();
        WaitFor([] { return PagesShown(); });
    }
    static void TearDownTestSuite()
    {
        w->form.reset();
        delete w;
        w = nullptr;
    }
    // The window counts as connected when the pages are visible and the not-connected panel is
    // hidden.
    static bool PagesShown() { return w->form->TC_Pages->isVisible() && !w->form->PNL_NotConnected->isVisible(); }

    // Each test starts from an idle, connected window with empty results.
    void Reset()
    {
        ASSERT_TRUE(PagesShown()) << w->form->Headline().toStdString();
        w->instrument.clearFaults();
        w->instrument.clearTestScripts();
        w->instrument.setLog({});
        w->prompter.clear();
        w->dialogsShown.clear();
        w->onDialog = nullptr;
        // With the report marked saved, the clear below asks no question.
        form().ReportSaved = true;
        form().BTN_ClearTestResultsClick();
        form().BTN_ClearStatusClick();
        page().UD_IterationCount->setValue(1);
        form().TestDelay = 0;
        form().OptionsForm->SetTimeoutSecs(1);
        // These counts are baselines. The instrument's lists keep growing across the suite, and
        // Starts, Answers and the colour and id checks only look past them.
        starts = w->instrument.startedTests().size();
        answers = w->instrument.guiAnswers().size();
        formats = w->instrument.colorFormats().size();
        ids = w->instrument.deviceIds().size();
    }

    static TCTSMainForm &form() { return *w->form; }
    static TTestListPage &page() { return *w->form->TestListPage; }
    static sim::Instrument &instrument() { return w->instrument; }

    // Rows are numbered from 1 here, so Select({3, 1}) selects items 2 and 0. Clearing first
    // leaves only these rows selected.
    void Select(std::initializer_list<int> rows)
    {
        page().LV_TestList->clearSelection();
        for (int row : rows)
            page().LV_TestList->topLevelItem(row - 1)->setSelected(true);
    }
    // Clicks Run Tests; the run is over once Run Tests is back.
    void Click()
    {
        ASSERT_TRUE(page().BTN_RunTests->isEnabled());
        page().BTN_RunTests->click();
    }
    // A run is over when the sequencer is not starting, no run is active and Run Tests is visible
    // again.
    bool RunOver() const
    {
        return !form().Sequencer->Starting && !form().RunActive && page().BTN_RunTests->isVisible();
    }
    // Waiting also for a prompter record makes the wait cover the closing message box. Reset
    // clears the records, so any record here comes from this run.
    void RunToEnd()
    {
        Click();
        ASSERT_TRUE(WaitFor([this] { return RunOver() && !w->prompter.records().empty(); }));
    }
    // Returns only the starts after the baseline taken in Reset.
    std::vector<sim::StartedTest> Starts() const
    {
        auto all = w->instrument.startedTests();
        return {all.begin() + static_cast<long>(starts), all.end()};
    }
    sim::Bytes Answers() const
    {
        auto all = w->instrument.guiAnswers();
        return {all.begin() + static_cast<long>(answers), all.end()};
    }
    QStringList Status() const
    {
        QStringList out;
        for (int i = 0; i < form().LB_StatusLines->count(); ++i)
            out << form().LB_StatusLines->item(i)->text();
        return out;
    }
    // Returns the texts of the prompts of one kind, in the order the prompter recorded them.
    QStringList Boxes(kv::PromptKind kind) const
    {
        QStringList out;
        for (const auto &r : w->prompter.recordsOf(kind))
            out << r.text;
        return out;
    }
    // The menu items a run locks, and unlocks at its end.
    static std::vector<QAction *> RunLockedItems()
    {
        return {form().DisconnectCOM1, form().LoadSettings1, form().MENU_Options, form().MENU_FirmwareUpdate,
                form().MENU_DPCDAccess, form().MENU_SaveReport, form().MENU_Exit};
    }
    // The row is numbered from 1.
    QString Cell(int row, int column) const { return page().LV_TestList->topLevelItem(row - 1)->text(column); }
    // A missing id fails the test but still returns a static empty record, so the caller can read
    // fields without a null check.
    const UCTSTest &Record(int id) const
    {
        const UCTSTest *r = page().FindRecord(id);
        EXPECT_NE(r, nullptr) << id;
        static const UCTSTest none(0, "", 0);
        return r ? *r : none;
    }

    // Holds the instrument's next reply to c until Release: the test acts
    // while that request is surely in flight.
    void Hold(sim::Cmd c)
    {
        held = c;
        gate = std::make_shared<Gate>();
        unsigned before = w->instrument.commandCount(c);
        // The lambda holds its own shared_ptr to the gate, so the gate outlives Release resetting
        // the member.
        w->instrument.setHandler(c, [g = gate](const sim::Request &) {
            g->Wait();
            return sim::Reply::useDefault();
        });
        Click();
        ASSERT_TRUE(WaitFor([&] { return w->instrument.commandCount(c) > before; }));
    }
    // Does nothing without a gate, so TearDown can always call it. The gate is opened before the
    // handler is removed so that the blocked reply proceeds.
    void Release()
    {
        if (!gate)
            return;
        gate->Open();
        w->instrument.clearHandler(held);
        gate.reset();
    }
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Release();
        w->onDialog = nullptr;
    }

protected:
    // The open flag is guarded by the mutex. Wait returns once the gate is open, or after 30 s so
    // that an unreleased hold cannot block forever. Open wakes every waiter.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        void Wait()
        {
            std::unique_lock lock(m);
            cv.wait_for(lock, 30s, [this] { return open; });
        }
        void Open()
        {
            std::lock_guard lock(m);
            open = true;
            cv.notify_all();
        }
    };
    std::shared_ptr<Gate> gate;
    sim::Cmd held {};
    // Baselines of the instrument's started tests, GUI answers, colour formats and device ids,
    // taken in Reset.
    size_t starts = 0, answers = 0, formats = 0, ids = 0;
};

SharedWindow *TestRunTest::w = nullptr;

// Test 3 is scripted to fail at step 2, substep 1, and test 1 runs with no script. Starts follow
// row order, not the order of selection, and repeat per pass: 1, 3, 1, 3. Colour formats and
// device ids are sent once for the whole run, not once per pass.
TEST_F(TestRunTest, TwoTestsOverTwoPassesReachGridStatusAndInstrument)
{
    instrument().setTestScript(3, {sim::ResultStep::failed(2, 1, "Bad <pixel>").withLogLine("decoded line")});
    Select({3, 1});
    page().UD_IterationCount->setValue(2);
    RunToEnd();

    auto starts = Starts();
    ASSERT_EQ(starts.size(), 4u);
    const std::vector<int> order = {starts[0].id, starts[1].id, starts[2].id, starts[3].id};
    EXPECT_EQ(order, (std::vector<int> {1, 3, 1, 3}));
    for (const auto &s : starts)
        EXPECT_EQ(s.caps, sim::Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4, 12, 0, 0}));
    auto colours = instrument().colorFormats();
    ASSERT_EQ(colours.size(), formats + 1);
    EXPECT_EQ(colours.back().bitsPerColor, 8);
    EXPECT_FALSE(colours.back().formatIds.empty());
    auto idBlocks = instrument().deviceIds();
    ASSERT_EQ(idBlocks.size(), ids + 1);
    EXPECT_EQ(idBlocks.back()[0], 0x12);

    EXPECT_EQ(Cell(1, TTestListPage::ColPass), "2");
    EXPECT_EQ(Cell(1, TTestListPage::ColRun), "2");
    EXPECT_EQ(Cell(3, TTestListPage::ColFail), "2");
    EXPECT_EQ(Cell(3, TTestListPage::ColRun), "2");
    EXPECT_EQ(Cell(3, TTestListPage::ColStatus), "Idle");
    const QStringList status = Status();
    EXPECT_EQ(status.count("Test 1 PASSED."), 2);
    EXPECT_EQ(status.count("Test 3 FAILED, step 2, substep 1: Bad <pixel>."), 2);
    EXPECT_EQ(status.count("decoded line"), 2);
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Testing Sequence Complete."});
    // The third line from the end of test 3's log holds the failure in bold, with < and > escaped.
    EXPECT_EQ(Record(3).Log.end()[-3], "<b>Test FAILED, step 2, substep 1: Bad &lt;pixel&gt;.</b>");

    // As before the run: the selection, the controls, the report unsaved.
    EXPECT_TRUE(page().LV_TestList->topLevelItem(0)->isSelected());
    EXPECT_TRUE(page().LV_TestList->topLevelItem(2)->isSelected());
    EXPECT_EQ(page().LV_TestList->selectedItems().size(), 2);
    EXPECT_TRUE(page().BTN_RunTests->isEnabled());
    // The focus check is skipped when no window is active.
    EXPECT_TRUE(page().BTN_RunTests->hasFocus() || !QApplication::activeWindow());
    EXPECT_FALSE(page().BTN_Abort->isVisible());
    for (QAction *item : RunLockedItems())
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_FALSE(form().ReportSaved);
}

TEST_F(TestRunTest, TickedCapabilityBoxesReachTheStartsAndTheRunLog)
{
    TDutCapsPanel &caps = *form().DutCapsPanel;
    caps.CH_FixedTiming->setChecked(true);
    caps.CB_MultipleEDIDSegments->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand. With Fixed Timing on,
    // the timing button is disabled.
    form().CH_FixedTimingClick();
    Select({2});
    RunToEnd();
    auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].caps[6], 0x20);
    EXPECT_EQ(starts[0].caps[7], 0x40);
    const auto &log = Record(2).Log;
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.begin() + 7),
              (std::vector<std::string> {"Fixed Timing Yes", "EDID Contains more than 1 segment Yes",
                                         "Output to a repeater with DEVICE_COUNT=0 No", "More than 1 output port No"}));
    // The timing button still follows "Fixed Timing" after the run.
    EXPECT_TRUE(caps.CH_FixedTiming->isEnabled());
    EXPECT_FALSE(caps.BTN_MostPackedTimings->isEnabled());
    caps.CH_FixedTiming->setChecked(false);
    caps.CB_MultipleEDIDSegments->setChecked(false);
    form().CH_FixedTimingClick();
    EXPECT_TRUE(caps.BTN_MostPackedTimings->isEnabled());
}

// The timing dialog is opened, only browsed with Tab, then accepted. The start still carries 2, 4,
// 12 at bytes 12 to 14, the same bytes as a run with nothing chosen.
TEST_F(TestRunTest, ATimingDialogShownAndAcceptedKeepsTheChoicesSent)
{
    w->onDialog = [](QDialog &d) {
        auto *timing = qobject_cast<TTimingSelection *>(&d);
        ASSERT_NE(timing, nullptr);
        // As exec() would: the dialog becomes the active window and its
        // first list takes the focus.
        d.activateWindow();
        // The dialog must become the active window within 5 s before keys go to the focused
        // widget.
        ASSERT_TRUE(QTest::qWaitFor([&d] { return QApplication::activeWindow() == &d; }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Looking through the lists chooses nothing.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        timing->BTN_Accept->click();
    };
    form().DutCapsPanel->BTN_MostPackedTimings->click();
    EXPECT_EQ(w->dialogsShown, QStringList {"TimingSelection"});
    Select({1});
    RunToEnd();
    auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(sim::Bytes(starts[0].caps.begin() + 12, starts[0].caps.begin() + 15), (sim::Bytes {2, 4, 12}));
}

TEST_F(TestRunTest, TheOperatorAnswersEachQuestionInTheRealDialog)
{
    instrument().setTestScript(1, {sim::ResultStep::question(4, "Picture ok?", 1), sim::ResultStep::passed()});
    instrument().setTestScript(2, {sim::ResultStep::question(7, "Line 1\r\nLine 2", 0), sim::ResultStep::failed(1, 1, "no")});
    instrument().setTestScript(3, {sim::ResultStep::question(6, "Plug in", 1), sim::ResultStep::passed()});
    instrument().setTestScript(4, {sim::ResultStep::question(4, "Closed", 0), sim::ResultStep::failed(1, 1, "x")});
    QStringList asked;
    w->onDialog = [&asked](QDialog &d) {
        auto *input = qobject_cast<TOperatorInput *>(&d);
        ASSERT_NE(input, nullptr);
        asked << input->LB_Test->text() + " / " + input->LB_Message->text();
        if (input->LB_Message->text() == "Picture ok?" || input->LB_Message->text() == "Plug in")
            input->BTN_Center->click();
        else if (input->LB_Message->text() == "Line 1")
            input->BTN_Right->click();
        else
            input->close();
    };
    Select({1, 2, 3, 4});
    RunToEnd();
    EXPECT_EQ(asked, (QStringList {"Test '1 - (5.2.1.1) Read One Byte from Valid DPCD Address' / Picture ok?",
                                   "Test '2 - (5.2.1.2) DPCD Receiver Capability Read (Read Twelve Bytes from Valid "
                                   "DPCD Address)' / Line 1",
                                   "Test '3 - (5.2.1.3) Write One Byte to Valid DPCD Address' / Plug in",
                                   "Test '4 - (5.2.1.4) Write Nine Bytes to Valid DPCD Addresses' / Closed"}));
    EXPECT_EQ(Answers(), (sim::Bytes {1, 0, 1, 0}));
    EXPECT_EQ(instrument().answerMismatches(), 0u);
    EXPECT_EQ(Cell(1, TTestListPage::ColPass), "1");
    EXPECT_EQ(Cell(2, TTestListPage::ColFail), "1");
    EXPECT_EQ(Cell(3, TTestListPage::ColPass), "1");
    EXPECT_EQ(Cell(4, TTestListPage::ColFail), "1");
}

// A single silent result query brings a port reset and a repeat of the query. The test still
// passes with one start and the normal closing box.
TEST_F(TestRunTest, AResultQuerySilentOnceIsAskedAgainOverAResetPort)
{
    instrument().addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::silence());
    Select({1});
    RunToEnd();
    const QStringList status = Status();
    EXPECT_TRUE(status.contains("> Port Reset"));
    EXPECT_TRUE(status.contains("> Port reset complete"));
    EXPECT_TRUE(status.contains("Test 1 PASSED."));
    EXPECT_EQ(Starts().size(), 1u);
    EXPECT_EQ(Cell(1, TTestListPage::ColPass), "1");
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Testing Sequence Complete."});
}

// The run ends with error 6. Test 1 gets a communications abort in its log and Run stays 0, while
// test 2 is never started.
TEST_F(TestRunTest, AResultQuerySilentTwiceEndsTheRun)
{
    instrument().addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::silence(), 1, 2);
    Select({1, 2});
    RunToEnd();
    EXPECT_TRUE(Status().contains(">Query test result command Failed: 6"));
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Query test result command failed: 6"});
    EXPECT_EQ(Starts().size(), 1u);
    EXPECT_EQ(Record(1).Log.end()[-3], "Unknown: Communications issues caused this test to abort.");
    EXPECT_EQ(Cell(1, TTestListPage::ColRun), "0");
    EXPECT_EQ(Record(2).Runs, 0);
}

// A refused log piece produces a warning, yet both lines still arrive and the instrument's log is
// cleared.
TEST_F(TestRunTest, ALostLogPieceWarnsAndIsReadAgain)
{
    instrument().setTestScript(1, {sim::ResultStep::passed().withLogLine("first").withLogLine("second")});
    // Refused without reading: the repeat gets the same bytes.
    instrument().addFault(sim::Cmd::QUERY_LOG_DATA, sim::Fault::nack());
    Select({1});
    RunToEnd();
    const QStringList status = Status();
    EXPECT_TRUE(status.contains("> WARNING: Some log-data was lost due to communications issues!"));
    EXPECT_TRUE(status.contains("first"));
    EXPECT_TRUE(status.contains("second"));
    EXPECT_EQ(instrument().commandCount(sim::Cmd::CMD_CLEAR_LOG) > 0, true);
    EXPECT_EQ(Cell(1, TTestListPage::ColPass), "1");
}

// The held reply is a question. After Abort it is answered 0 with no dialog shown, and test 1 is
// not counted as run.
TEST_F(TestRunTest, AbortDuringAQuestionAnswersNoWithoutTheDialog)
{
    instrument().setTestScript(1, {sim::ResultStep::question(4, "Q", 0), sim::ResultStep::passed()});
    // However long the held reply takes, it is no time-out.
    form().OptionsForm->SetTimeoutSecs(60);
    Select({1});
    Hold(sim::Cmd::QUERY_TEST_RESULT);
    page().BTN_Abort->click();
    EXPECT_FALSE(page().BTN_Abort->isEnabled());
    Release();
    ASSERT_TRUE(WaitFor([this] { return RunOver(); }));
    EXPECT_TRUE(w->dialogsShown.isEmpty());
    EXPECT_EQ(Answers(), sim::Bytes {0});
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Testing sequence Aborted"});
    EXPECT_EQ(Record(1).Log.end()[-3].rfind("Unknown: Test was manually aborted after ", 0), 0u);
    EXPECT_EQ(Cell(1, TTestListPage::ColRun), "0");
}

TEST_F(TestRunTest, AbortDuringALogReadLeavesTheLogUntilTheNextStart)
{
    // A 450-byte log ending in a zero byte, so it is read in more than one piece.
    sim::Bytes log(450, 'x');
    log.back() = 0;
    instrument().setTestScript(1, {sim::ResultStep::passed().withLog(log)});
    Select({1});
    unsigned pieces = instrument().commandCount(sim::Cmd::QUERY_LOG_DATA);
    Hold(sim::Cmd::QUERY_LOG_DATA);
    // Counted from here: an earlier test's abort may have cleared before the start.
    unsigned clears = instrument().clearLogCount();
    page().BTN_Abort->click();
    Release();
    ASSERT_TRUE(WaitFor([this] { return RunOver(); }));
    // Exactly one more piece was read and nothing was cleared, so unread log is left on the
    // instrument.
    EXPECT_EQ(instrument().commandCount(sim::Cmd::QUERY_LOG_DATA), pieces + 1);
    EXPECT_EQ(instrument().clearLogCount(), clears);
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Testing sequence Aborted"});
    EXPECT_GT(instrument().log().size(), instrument().logReadPosition());

    // The next start clears the rest first: the next run shows its own lines only.
    instrument().setTestScript(1, {sim::ResultStep::passed().withLogLine("own line")});
    w->prompter.clear();
    form().BTN_ClearStatusClick();
    Select({1});
    RunToEnd();
    // The next run clears twice, and one of the status lines reports the leftover log as cleared.
    // Only "own line" reaches the status and the record's log.
    EXPECT_EQ(instrument().clearLogCount(), clears + 2);
    EXPECT_EQ(Status(), (QStringList {"", "Running test 1 ...", "> Log left by an interrupted test cleared.",
                                      "own line", "Test 1 PASSED.", ""}));
    const auto &runLog = Record(1).Log;
    EXPECT_EQ(std::count(runLog.begin(), runLog.end(), "own line"), 1);
    EXPECT_TRUE(std::none_of(runLog.begin(), runLog.end(),
                             [](const std::string &line) { return line.find("xxx") != std::string::npos; }));
}

// A refused colour-format command stops the cycle before any start or device-id block, and Run
// Tests is enabled again.
TEST_F(TestRunTest, ColourFormatsRefusedStopTheCycle)
{
    instrument().addFault(sim::Cmd::CMD_COLORIMETRY1, sim::Fault::nack());
    Select({1});
    RunToEnd();
    EXPECT_EQ(Boxes(kv::PromptKind::Error), QStringList {"Failed to start test cycle: Invalid result"});
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(instrument().deviceIds().size(), ids);
    EXPECT_TRUE(page().BTN_RunTests->isEnabled());
}

// While a run is held, closing asks first. No keeps the run going; Yes requests an abort. The
// report question comes only after the "Aborted" box, and Cancel keeps the window.
TEST_F(TestRunTest, ClosingDuringARunAsksAndAbortsOnYes)
{
    form().OptionsForm->SetTimeoutSecs(60);
    Select({1});
    form().DPCD_Access->show();
    Hold(sim::Cmd::QUERY_TEST_RESULT);
    // The run puts the DPCD access dialog away and locks its menu item.
    EXPECT_FALSE(form().DPCD_Access->isVisible());
    EXPECT_FALSE(form().MENU_DPCDAccess->isEnabled());

    // Locked meanwhile: the tabs, the menu items and the controls.
    form().TC_PagesTabs->setCurrentIndex(3);
    // Tab changes are refused during a run, so the index stays at 0.
    EXPECT_EQ(form().TC_PagesTabs->currentIndex(), 0);
    for (QAction *item : RunLockedItems())
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_FALSE(page().BTN_ClearTestResults->isEnabled());

    w->prompter.queueAnswer(kv::PB_No);
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(form().RunActive);
    EXPECT_FALSE(form().Sequencer->AbortRequested);

    // Yes aborts; the report question waits until the run has ended and
    // its box is answered: one box after the other, never two at once.
    w->prompter.queueAnswer(kv::PB_Yes);
    w->prompter.queueAnswer(kv::PB_Cancel);
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(form().Sequencer->AbortRequested);
    // Both abort questions have been asked. The queued Cancel is still waiting for the report
    // question.
    EXPECT_EQ(w->prompter.records().size(), 2u);
    Release();
    ASSERT_TRUE(WaitFor([this] { return RunOver() && w->prompter.records().size() == 4; }));
    const QString abortQuestion = "A test process is still running.\r\n\r\nAbort the test process and close?";
    EXPECT_EQ(PromptTexts(w->prompter),
              (std::vector<QString> {abortQuestion, abortQuestion, "Testing sequence Aborted",
                                     "Report not saved.\r\n\r\nWould you like to save the report of the test run "
                                     "before closing program?"}));
    // Cancel: the window stays.
    Pump(50);
    EXPECT_TRUE(form().isVisible());
    EXPECT_FALSE(form().CloseAfterRun);
}

// The silent query forces a port reset, and failNextChannel makes its new channel null, which ends
// the run with error 6. The window then reconnects on its own, and a new run over the new link
// completes.
TEST_F(TestRunTest, AFailedPortResetEndsTheRunAndReconnects)
{
    instrument().addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::silence());
    Select({1});
    w->failNextChannel = true;
    form().ShowNotConnected("before the run", "");
    RunToEnd();
    const QStringList status = Status();
    EXPECT_TRUE(status.contains("> Port reset FAILED! (Object allocation error)"));
    EXPECT_TRUE(status.contains(">Query test result command Failed: 6"));
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Query test result command failed: 6"});
    EXPECT_EQ(Record(1).Log.end()[-3], "Unknown: Communications issues caused this test to abort.");
    EXPECT_FALSE(form().RunActive);
    // The reconnect runs after the failing completion has returned.
    ASSERT_TRUE(WaitFor([] { return form().Headline() == "Connecting ..." && PagesShown(); }));
    // The form holds a link again after reconnecting.
    EXPECT_NE(form().Comm, nullptr);
    // The new link runs tests.
    w->prompter.clear();
    Select({1});
    RunToEnd();
    EXPECT_EQ(Boxes(kv::PromptKind::Plain), QStringList {"Testing Sequence Complete."});
}

} // namespace
