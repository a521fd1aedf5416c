#pragma once
// The test-run sequencer: a chain of link completions that runs the
// selected tests a chosen number of times. Every step issues one request
// whose completion decides the next one, so exactly one request of a run is
// outstanding and nothing waits on the GUI thread. Each test gets one retry
// over a reset port; Abort is honoured before each test and at every
// completion of a test's requests. The main window plugs in through
// SequencerHost, the link through SequencerLink.
#include "cts/dut_caps_block.h"
#include "cts/test_sequencer_seams.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cts {

// "Failed to start test cycle: " reasons by TCommStatus.
std::string CycleStartStatusText(int status);

class TestSequencer {
public:
    TestSequencer(SequencerHost &host, SequencerLink &link) : Host(host), Link(link) {}
    TestSequencer(const TestSequencer &) = delete;
    TestSequencer &operator=(const TestSequencer &) = delete;

    // Start of a run: the capability block as built at the click.
    void BTN_RunTestsClick(const DutCapsBlock &caps);
    void RunFirmwareVersionDone(int status);
    void BeginTestRun();
    void ColorimetryDone(int status);
    void DeviceIdDataDone(int status);
    void NextTest();

    // The test chain.
    void StartTestDone(int status);
    void TestResultDone(int status);
    void LogSizeDone(int status);
    void LogDataDone(int status);
    void ClearLogDone(int status);
    // Completion of the clear of a log an interrupted test left behind.
    void LeftLogClearDone(int status, bool delayed);

    void EndOfRun();
    // Abort: only marks the run; it ends at its next check point.
    void BTN_AbortClick();
    // The link went away under a run (its completion never comes).
    void LinkGone();

    // Each decoded line to the open run's log, then to the status list.
    void DecodeTestLog(const uint8_t *data, unsigned count);

    bool Starting = false; // from the click until the version reply
    bool RunActive = false;
    bool AbortRequested = false;
    bool RetryArmed = false;
    bool LogOverflow = false;
    // A test was started and its log not cleared: the instrument may still
    // hold its lines, which would open the next test's log.
    bool LogLeftBehind = false;
    UCTSTest *CurrentTest = nullptr;
    int CurrentIndex = -1;
    int IterationsLeft = 0;
    std::vector<bool> SavedSelection;
    DutCapsBlock DutCaps {};
    std::vector<uint8_t> ColorimetryIds;
    int ColorDepth = 8;
    DeviceIdBlock DeviceId {};
    TestResultRecord ResultRecord;
    uint16_t LogSize = 0;
    int LogTotal = 0;
    int LogOffset = 0;
    // Never empty while a log is read: the link takes no null buffer, not
    // even for 0 bytes.
    std::vector<uint8_t> LogBuffer;
    // Given to the records the run creates; tests set their own.
    const RunClock *Clock = &SystemRunClock();

private:
    // Which request of a test failed: its texts and how it is repeated.
    enum class Step { Start, Result, LogSize, LogData, ClearLog };

    bool AbortedHere();
    bool CycleStartFailed(int status);
    void Retry(int status, Step step);
    void Repeat(Step step);
    void FailTest(Step step, int status);
    void StartCurrent(bool delayed);
    void SendStart(bool delayed);
    void RequestLogPiece();
    int ResultTimeout() const;
    void ReportResult();
    std::vector<std::unique_ptr<UCTSTest>> &Records() { return Host.TestRecords(); }

    SequencerHost &Host;
    SequencerLink &Link;
};

} // namespace cts
