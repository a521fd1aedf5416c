#pragma once
// The two seams of the test-run sequencer. SequencerLink is the part of the
// instrument link a run uses; the program puts KV_Comm behind it, tests a
// scripted fake. SequencerHost is what the run needs of the main window:
// status lines, the grid, the run controls, the dialogs' values and boxes.
// Both run on the GUI thread.
#include "cts/dut_capabilities.h"
#include "cts/test_record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cts {

// Called once per request with its TCommStatus, later from the event loop
// or at once inside the request call (a busy link, a refused parameter).
using SequencerDone = std::function<void(int status)>;

class SequencerLink {
public:
    virtual ~SequencerLink() = default;
    // Buffers stay valid until the completion has run.
    virtual void QueryFirmwareVersion(char *version3, SequencerDone done) = 0;
    virtual void SendColorimetry(int count, const uint8_t *formatIds, int bitsPerColor, SequencerDone done) = 0;
    virtual void SendDeviceIdData(const uint8_t *block12, SequencerDone done) = 0;
    virtual void StartTest(int testId, int resultTimeout, const uint8_t *dutCaps, SequencerDone done) = 0;
    virtual void StartTestDelayed(int delaySeconds, int testId, int resultTimeout, const uint8_t *dutCaps,
                                  SequencerDone done) = 0;
    virtual void QueryTestResult(uint8_t *result84, SequencerDone done) = 0;
    virtual void QueryLogSize(uint16_t *size, SequencerDone done) = 0;
    virtual void QueryLogData(uint8_t *buffer, uint16_t count, SequencerDone done) = 0;
    virtual void ClearLog(SequencerDone done) = 0;
    virtual void SendGuiResult(uint8_t answer, SequencerDone done) = 0;
    // Only from inside a completion; false when the port could not be
    // replaced.
    virtual bool ResetPort() = 0;
    // The instrument's text messages go to the status list from now on.
    virtual void RouteMessagesToStatus() = 0;
};

// One row of the test list as the run sees it.
struct TestListRow {
    bool Selected = false;
    std::string Caption; // the row number as text
    std::string Name;    // the test name, Windows-1252
};

struct ColorimetryChoice {
    std::vector<uint8_t> FormatIds;
    int BitsPerColor = 8;
};

class SequencerHost {
public:
    virtual ~SequencerHost() = default;

    // Status list; Windows-1252 text. Each line scrolls the list to its end.
    virtual void AddStatusLine(const std::string &text) = 0;

    // Test list and grid.
    virtual std::vector<TestListRow> ListRows() const = 0;
    virtual int GroupBase() const = 0;
    virtual std::vector<std::unique_ptr<UCTSTest>> &TestRecords() = 0;
    virtual void MarkRunningRow(int row) = 0;
    virtual void RefreshResultsGrid() = 0;
    virtual void RestoreSelection(const std::vector<bool> &selected) = 0;
    // The list-click behaviour, then the focus on Run Tests.
    virtual void ListClickAndFocus() = 0;

    // Run controls.
    virtual bool RunTestsEnabled() const = 0;
    virtual void DisableRunTests() = 0;
    virtual void DisableAbort() = 0;
    // Switches the window into the run (Abort instead of Run Tests, the
    // controls and menu items locked, RunActive, the abort handler) and back.
    virtual void EnterRunState() = 0;
    virtual void LeaveRunState() = 0;
    // The run's results await a report.
    virtual void MarkReportUnsaved() = 0;

    // Values of the dialogs and controls, read when the run needs them.
    virtual std::string IterationCountText() const = 0;
    virtual int ResultTimeoutSecs() const = 0;
    virtual int TestDelaySecs() const = 0;
    virtual ColorimetryChoice Colorimetry() const = 0;
    virtual DeviceIdBlock DeviceId() const = 0;
    virtual std::array<char, 3> &InstrumentVersion() = 0;

    // Boxes and the operator's question (mode 4, 6 or 7); the answer is the
    // dialog's modal result (6 yes, 7 no).
    virtual void ErrorBox(const std::string &text) = 0;
    virtual void PlainBox(const std::string &text) = 0;
    virtual int OperatorQuestion(int mode, const std::string &testName, const std::string &message) = 0;

    // Replaces the link once the running completion has returned.
    virtual void PostReconnect() = 0;
};

} // namespace cts
