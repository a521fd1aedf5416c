#pragma once
// The main window's side of a test run: the sequencer's host (status list,
// grid, run controls, dialogs, boxes, the reconnect) and its link (KV_Comm,
// with each completion dropped once the link it was made for is gone).
#include "cts/test_sequencer_seams.h"

class TCTSMainForm;
namespace kv {
class Prompter;
}

class TTestRunHost : public cts::SequencerHost, public cts::SequencerLink {
public:
    TTestRunHost(TCTSMainForm &form, kv::Prompter &prompter) : Form(form), Prompter(prompter) {}

    // SequencerLink
    void QueryFirmwareVersion(char *version3, cts::SequencerDone done) override;
    void SendColorimetry(int count, const uint8_t *formatIds, int bitsPerColor, cts::SequencerDone done) override;
    void SendDeviceIdData(const uint8_t *block12, cts::SequencerDone done) override;
    void StartTest(int testId, int resultTimeout, const uint8_t *dutCaps, cts::SequencerDone done) override;
    void StartTestDelayed(int delaySeconds, int testId, int resultTimeout, const uint8_t *dutCaps,
                          cts::SequencerDone done) override;
    void QueryTestResult(uint8_t *result84, cts::SequencerDone done) override;
    void QueryLogSize(uint16_t *size, cts::SequencerDone done) override;
    void QueryLogData(uint8_t *buffer, uint16_t count, cts::SequencerDone done) override;
    void ClearLog(cts::SequencerDone done) override;
    void SendGuiResult(uint8_t answer, cts::SequencerDone done) override;
    bool ResetPort() override;
    void RouteMessagesToStatus() override;

    // SequencerHost
    void AddStatusLine(const std::string &text) override;
    std::vector<cts::TestListRow> ListRows() const override;
    int GroupBase() const override;
    std::vector<std::unique_ptr<UCTSTest>> &TestRecords() override;
    void MarkRunningRow(int row) override;
    void RefreshResultsGrid() override;
    void RestoreSelection(const std::vector<bool> &selected) override;
    void ListClickAndFocus() override;
    bool RunTestsEnabled() const override;
    void DisableRunTests() override;
    void DisableAbort() override;
    void EnterRunState() override;
    void LeaveRunState() override;
    void MarkReportUnsaved() override;
    std::string IterationCountText() const override;
    int ResultTimeoutSecs() const override;
    int TestDelaySecs() const override;
    cts::ColorimetryChoice Colorimetry() const override;
    cts::DeviceIdBlock DeviceId() const override;
    std::array<char, 3> &InstrumentVersion() override;
    void ErrorBox(const std::string &text) override;
    void PlainBox(const std::string &text) override;
    int OperatorQuestion(int mode, const std::string &testName, const std::string &message) override;
    void PostReconnect() override;

private:
    // Without a link the request fails at once, as a closed port would.
    bool Linked(const cts::SequencerDone &done) const;
    cts::SequencerDone Guarded(cts::SequencerDone done) const;
    // The controls a run locks, and unlocks at its end.
    void SetRunLocks(bool locked);

    TCTSMainForm &Form;
    kv::Prompter &Prompter;
};
