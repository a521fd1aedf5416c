/*
 * Runs a test cycle as a chain of asynchronous link requests, where each completion starts the
 * next one. A cycle first reads the firmware version, then sends the colorimetry, then the device
 * id. For each test, the chain may clear a log left on the instrument, then starts the test,
 * queries its result, and either answers operator questions or reads the log in 200-byte pieces
 * and clears it. Every completion first checks RunActive and AbortRequested, so a late or aborted
 * completion ends quietly. RetryArmed gives each request one retry after a port reset.
 * LogLeftBehind carries over between tests whether the instrument still holds a log.
 */
#include "cts/test_sequencer.h"

#include "cts/test_log_decoder.h"
#include "link/kv_comm.h"
#include "platform/c_format.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace cts {

namespace {

// The largest piece of log requested in one QueryLogData call.
constexpr int kLogPiece = 200;

struct FailureTexts {
    const char *line; // status list and run log
    const char *box;
};

// Each completion of a test says which of its requests failed.
FailureTexts TextsFor(int step)
{
    static const FailureTexts texts[] = {
        {"Start test command or Operator response command Failed: ",
         "Start test command or Operator response command Failed: "},
        {"Query test result command Failed: ", "Query test result command failed: "},
        {"Query log size command Failed: ", "Query log size command Failed: "},
        {"Query log data command Failed: ", "Query log data command Failed: "},
        {"Clear log command Failed: ", "Clear log command Failed: "},
    };
    // FailTest indexes this table with static_cast<int>(step), so the entries must follow the
    // order of Step's values.
    return texts[step];
}

// Whole decimal text only; anything else counts as 0 (passes until Abort).
int IntegerOr0(const std::string &text)
{
    int value = 0;
    // Only a complete decimal text counts. For example, "12" gives 12, while "12a", "", " 12" or a
    // value too big for an int gives 0.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

const char *YesNo(bool on) { return on ? "Yes" : "No"; }

} // namespace

std::string CycleStartStatusText(int status)
{
    // Turns a failed completion status into the text of the start-failure box. Unlisted statuses
    // get a generic text.
    switch (status) {
    case COMM_TOO_MANY_RETRIES: return "Communications failure; Too many retries.";
    case COMM_INVALID_RESPONSE: return "Response - unexpected packet type.";
    case COMM_INTERNAL_ERROR: return "Internal error trigger encountered: Contact Korvane.";
    case COMM_BUSY: return "Communications failure; Line busy.";
    case COMM_NO_RESPONSE: return "No response from remote end.";
    default: return "Invalid result";
    }
}

// ---- start of a run ----

void TestSequencer::BTN_RunTestsClick(const DutCapsBlock &caps)
{
    // Clicks during the start or a run are ignored.
    if (Starting || RunActive)
        return;
    DutCaps = caps;
    Host.DisableRunTests();
    AbortRequested = false;
    Starting = true;
    // The version is written into the host's array. Starting marks that this completion is still
    // wanted.
    Link.QueryFirmwareVersion(Host.InstrumentVersion().data(), [this](int s) { RunFirmwareVersionDone(s); });
}

void TestSequencer::RunFirmwareVersionDone(int status)
{
    // LinkGone clears Starting, so a completion arriving after the link is lost does nothing.
    if (!Starting)
        return;
    Starting = false;
    if (status != COMM_OK) {
        // Run Tests stays disabled until the list is clicked again.
        Host.ErrorBox("Failed to start test cycle: " + CycleStartStatusText(status));
        return;
    }
    BeginTestRun();
}

void TestSequencer::BeginTestRun()
{
    Link.RouteMessagesToStatus();
    // The operator changed the selection since the click.
    if (Host.RunTestsEnabled())
        return;
    const std::vector<TestListRow> rows = Host.ListRows();
    // With nothing selected, no run state is entered.
    if (std::none_of(rows.begin(), rows.end(), [](const TestListRow &r) { return r.Selected; }))
        return;

    Host.EnterRunState();
    RunActive = true;
    // Whatever this run records awaits a report, however it ends.
    Host.MarkReportUnsaved();

    auto &records = Records();
    // Records from earlier runs keep their counters and logs, but only this run's selection will
    // run.
    for (auto &r : records)
        r->Selected = false;
    SavedSelection.assign(rows.size(), false);
    const int base = Host.GroupBase();
    for (size_t i = 0; i < rows.size(); ++i) {
        SavedSelection[i] = rows[i].Selected;
        if (!rows[i].Selected)
            continue;
        // The caption is the row number. Example: on the repeater tab (base 132), caption "9"
        // gives id 141.
        int number = IntegerOr0(rows[i].Caption);
        int id = base + number;
        auto found = std::find_if(records.begin(), records.end(), [id](const auto &r) { return r->Id == id; });
        if (found != records.end())
            (*found)->Selected = true;
        else {
            // The name uses the list position i + 1, while Number comes from the caption.
            records.push_back(std::make_unique<UCTSTest>(id, std::to_string(i + 1) + " - " + rows[i].Name, number));
            records.back()->Clock = Clock;
        }
    }
    // Sorted by id, so NextTest runs the tests in ascending id order.
    std::stable_sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a->Id < b->Id; });
    IterationsLeft = IntegerOr0(Host.IterationCountText());
    // -1 makes the first NextTest start at index 0 and marks the first test as not delayed.
    CurrentIndex = -1;

    ColorimetryChoice colours = Host.Colorimetry();
    ColorimetryIds = colours.FormatIds;
    ColorDepth = colours.BitsPerColor;
    // Stored as the link sends it: one signed byte.
    int count = static_cast<int8_t>(ColorimetryIds.size());
    // Never a null pointer, even for no formats.
    static const uint8_t kNone = 0;
    const uint8_t *ids = ColorimetryIds.empty() ? &kNone : ColorimetryIds.data();
    Link.SendColorimetry(count, ids, ColorDepth, [this](int s) { ColorimetryDone(s); });
}

bool TestSequencer::CycleStartFailed(int status)
{
    if (status == COMM_OK)
        return false;
    // No test has started yet.
    Host.ErrorBox("Failed to start test cycle: " + CycleStartStatusText(status));
    EndOfRun();
    return true;
}

void TestSequencer::ColorimetryDone(int status)
{
    // A completion arriving after EndOfRun finds RunActive false and does nothing.
    if (!RunActive || CycleStartFailed(status))
        return;
    DeviceId = Host.DeviceId();
    Link.SendDeviceIdData(DeviceId.data(), [this](int s) { DeviceIdDataDone(s); });
}

void TestSequencer::DeviceIdDataDone(int status)
{
    if (!RunActive || CycleStartFailed(status))
        return;
    NextTest();
}

// ---- the tests ----

void TestSequencer::NextTest()
{
    if (AbortRequested) {
        EndOfRun();
        Host.PlainBox("Testing sequence Aborted");
        return;
    }
    auto &records = Records();
    // The delay only applies between tests, never before the first test of a run.
    const bool delayed = CurrentIndex != -1 && Host.TestDelaySecs() != 0;
    // Without a selected record the passes would never find a test.
    if (std::none_of(records.begin(), records.end(), [](const auto &r) { return r->Selected; })) {
        EndOfRun();
        Host.PlainBox("Testing Sequence Complete.");
        return;
    }
    for (;;) {
        ++CurrentIndex;
        if (CurrentIndex >= static_cast<int>(records.size())) {
            CurrentIndex = 0;
            // 0 passes (or no number) run until Abort: the count never
            // comes back to exactly 0.
            --IterationsLeft;
            if (IterationsLeft == 0) {
                EndOfRun();
                Host.PlainBox("Testing Sequence Complete.");
                return;
            }
        }
        if (records[CurrentIndex]->Selected)
            break;
    }
    CurrentTest = records[CurrentIndex].get();
    // Number is the 1-based row, and the host takes a 0-based index.
    Host.MarkRunningRow(CurrentTest->Number - 1);

    // What the instrument is told, not what the boxes show by now.
    std::string text = kv::formatC(
        "\nFixed Timing %s\nEDID Contains more than 1 segment %s\nOutput to a repeater with DEVICE_COUNT=0 "
        "%s\nMore than 1 output port %s\n------------\n",
        YesNo(HasCap(DutCaps, 7, DUTCAP_FIXED_TIMING)), YesNo(HasCap(DutCaps, 6, DUTCAP_MULTI_SEGMENT_EDID)),
        YesNo(HasCap(DutCaps, 6, DUTCAP_REPEATER_NO_DEVICES)), YesNo(HasCap(DutCaps, 6, DUTCAP_MORE_OUTPUT_PORTS)));
    // Arms one retry for the start request.
    RetryArmed = true;
    // A flag left by an aborted log read belongs to no later test.
    LogOverflow = false;

    Host.AddStatusLine("");
    if (delayed)
        Host.AddStatusLine(kv::formatC("Test to test delay (%d seconds).", Host.TestDelaySecs()));
    Host.AddStatusLine(kv::formatC("Running test %d ...", CurrentTest->Number));
    // The capability lines above open this run's log.
    CurrentTest->BeginRunWithText(text);
    StartCurrent(delayed);
}

int TestSequencer::ResultTimeout() const
{
    // Computed in long long, so a very large value clamps to INT_MAX instead of overflowing.
    long long timeout = static_cast<long long>(Host.ResultTimeoutSecs()) * 10;
    return static_cast<int>(std::clamp<long long>(timeout, INT_MIN, INT_MAX));
}

void TestSequencer::StartCurrent(bool delayed)
{
    // Set by SendStart and cleared only by a test's final successful clear, so it stays set after
    // an abort or failure.
    if (LogLeftBehind) {
        // An aborted or failed test left its log on the instrument.
        Link.ClearLog([this, delayed](int s) { LeftLogClearDone(s, delayed); });
        return;
    }
    SendStart(delayed);
}

void TestSequencer::SendStart(bool delayed)
{
    // The instrument keeps this test's log until the test's last clear.
    LogLeftBehind = true;
    int id = CurrentTest->BeginRun();
    auto done = [this](int s) { StartTestDone(s); };
    if (delayed)
        Link.StartTestDelayed(Host.TestDelaySecs(), id, ResultTimeout(), DutCaps.data(), done);
    else
        Link.StartTest(id, ResultTimeout(), DutCaps.data(), done);
}

bool TestSequencer::AbortedHere()
{
    if (!AbortRequested)
        return false;
    // A log read cut short here is neither decoded nor cleared.
    EndOfRun();
    Host.PlainBox("Testing sequence Aborted");
    return true;
}

void TestSequencer::StartTestDone(int status)
{
    if (!RunActive || AbortedHere())
        return;
    if (status != COMM_OK) {
        Retry(status, Step::Start);
        return;
    }
    Link.QueryTestResult(ResultRecord.Bytes.data(), [this](int s) { TestResultDone(s); });
}

void TestSequencer::TestResultDone(int status)
{
    if (!RunActive)
        return;
    const int code = ResultRecord.Code();
    // An abort during an operator question (code 4) still answers 0. That answer's completion,
    // StartTestDone, then sees AbortRequested and ends the run. Because the retry is disarmed, a
    // failed answer fails the test.
    if (AbortRequested && status == COMM_OK && code == 4) {
        // The instrument waits for its answer; the run ends at the answer's
        // completion.
        RetryArmed = false;
        Link.SendGuiResult(0, [this](int s) { StartTestDone(s); });
        return;
    }
    if (AbortedHere())
        return;
    if (status != COMM_OK) {
        Retry(status, Step::Result);
        return;
    }
    // Codes 4, 6 and 7 ask the operator. An answer of 6 sends 1, and any other answer sends 0.
    if (code == 4 || code == 6 || code == 7) {
        int answer = Host.OperatorQuestion(code, CurrentTest->Name, ResultRecord.Message());
        RetryArmed = false;
        // The completion goes back to StartTestDone, which queries the result again. This repeats
        // until a final or intermediate result arrives.
        Link.SendGuiResult(answer == 6 ? 1 : 0, [this](int s) { StartTestDone(s); });
        return;
    }
    RetryArmed = true;
    Link.QueryLogSize(&LogSize, [this](int s) { LogSizeDone(s); });
}

void TestSequencer::LogSizeDone(int status)
{
    if (!RunActive || AbortedHere())
        return;
    if (status != COMM_OK && status != COMM_LOG_OVERFLOW) {
        Retry(status, Step::LogSize);
        return;
    }
    LogOverflow = status == COMM_LOG_OVERFLOW;
    LogTotal = LogSize;
    // At least one byte, so data() points into the buffer even for an empty log.
    LogBuffer.assign(std::max(LogTotal, 1), 0);
    LogOffset = 0;
    RequestLogPiece();
}

void TestSequencer::RequestLogPiece()
{
    // Example: a size of 450 is read in pieces of 200, 200 and 50, at offsets 0, 200 and 400.
    Link.QueryLogData(LogBuffer.data() + LogOffset, std::min<uint16_t>(LogSize, kLogPiece),
                      [this](int s) { LogDataDone(s); });
}

void TestSequencer::LogDataDone(int status)
{
    if (!RunActive || AbortedHere())
        return;
    if (status != COMM_OK) {
        Retry(status, Step::LogData);
        return;
    }
    const int piece = std::min<int>(LogSize, kLogPiece);
    LogOffset += piece;
    LogSize = static_cast<uint16_t>(LogSize - piece);
    if (LogSize > 0) {
        // Each piece gets its own single retry.
        RetryArmed = true;
        RequestLogPiece();
        return;
    }
    // The log is decoded only after every piece has arrived.
    DecodeTestLog(LogBuffer.data(), static_cast<unsigned>(LogTotal));
    LogBuffer.clear();
    if (LogOverflow) {
        LogOverflow = false;
        Host.AddStatusLine("");
        Host.AddStatusLine("> WARNING: Log buffer overflow in TE was detected!");
        Host.AddStatusLine("");
        CurrentTest->AddLogLine("");
        CurrentTest->AddLogLine("WARNING: Log buffer overflow in TE was detected!");
        CurrentTest->AddLogLine("");
    }
    RetryArmed = true;
    Link.ClearLog([this](int s) { ClearLogDone(s); });
}

void TestSequencer::LeftLogClearDone(int status, bool delayed)
{
    if (!RunActive || AbortedHere())
        return;
    // Whatever the outcome, the test starts; the status list says how the
    // clear went.
    if (status == COMM_OK)
        Host.AddStatusLine("> Log left by an interrupted test cleared.");
    else
        Host.AddStatusLine(kv::formatC("> Clearing the log left by an interrupted test failed: %d", status));
    // SendStart sets LogLeftBehind again, so a failed clear is retried before the next test.
    SendStart(delayed);
}

void TestSequencer::ClearLogDone(int status)
{
    if (!RunActive)
        return;
    // The last clear of a test: nothing of it is left on the instrument.
    if (status == COMM_OK && ResultRecord.Code() != TestResultRecord::kIntermediate)
        LogLeftBehind = false;
    if (AbortedHere())
        return;
    if (status != COMM_OK) {
        Retry(status, Step::ClearLog);
        return;
    }
    if (ResultRecord.Code() == TestResultRecord::kIntermediate) {
        // An intermediate result: the test goes on; the retry keeps its state.
        Link.SendGuiResult(0, [this](int s) { StartTestDone(s); });
        return;
    }
    ReportResult();
    CurrentTest->EndRunWithResult(ResultRecord);
    // Cleared before NextTest, because NextTest may call EndOfRun, which would otherwise append an
    // abort to a run already ended.
    CurrentTest = nullptr;
    Host.RefreshResultsGrid();
    NextTest();
}

void TestSequencer::ReportResult()
{
    const int number = CurrentTest->Number;
    const std::string message = ResultRecord.Message();
    // The same codes, and the same texts, that EndRunWithResult writes into the run log.
    switch (ResultRecord.Code()) {
    case 0:
        Host.AddStatusLine(kv::formatC("Test %d FAILED, step %d, substep %d: %s.", number, ResultRecord.Step(),
                                       ResultRecord.Substep(), message.c_str()));
        break;
    case 1: Host.AddStatusLine(kv::formatC("Test %d PASSED.", number)); break;
    case 2: Host.AddStatusLine(kv::formatC("Test %d SKIPPED: %s", number, message.c_str())); break;
    case 3: Host.AddStatusLine(kv::formatC("Test %d TIMEOUT.", number)); break;
    default: Host.AddStatusLine(""); break;
    }
    Host.AddStatusLine("");
}

void TestSequencer::DecodeTestLog(const uint8_t *data, unsigned count)
{
    for (const std::string &line : cts::DecodeTestLog(std::span<const uint8_t>(data, count))) {
        // Status lines are added even when no test is current.
        if (CurrentTest)
            CurrentTest->AddLogLine(line);
        Host.AddStatusLine(line);
    }
}

// ---- retry and failure ----

void TestSequencer::Retry(int status, Step step)
{
    // The retry is either spent or was disarmed for an answer to the instrument, so the test
    // fails.
    if (!RetryArmed) {
        FailTest(step, status);
        return;
    }
    if (step == Step::LogData) {
        Host.AddStatusLine("> WARNING: Some log-data was lost due to communications issues!");
        CurrentTest->AddLogLine("WARNING: Some log-data was lost due to communications issues!");
    }
    if (!Link.ResetPort()) {
        // The link cannot be used any more: the test ends as a failure of
        // this request, and a new link is made once this completion has
        // returned (the worker waits for it).
        FailTest(step, status);
        Host.PostReconnect();
        return;
    }
    // Disarmed, so a second failure of the same step fails the test.
    RetryArmed = false;
    Repeat(step);
}

void TestSequencer::Repeat(Step step)
{
    switch (step) {
    case Step::Start:
        // Also after a failed answer to an intermediate result: the test
        // starts again, after the delay.
        Link.StartTestDelayed(Host.TestDelaySecs(), CurrentTest->BeginRun(), ResultTimeout(), DutCaps.data(),
                              [this](int s) { StartTestDone(s); });
        break;
    case Step::Result: Link.QueryTestResult(ResultRecord.Bytes.data(), [this](int s) { TestResultDone(s); }); break;
    case Step::LogSize: Link.QueryLogSize(&LogSize, [this](int s) { LogSizeDone(s); }); break;
    case Step::LogData: RequestLogPiece(); break;
    case Step::ClearLog: Link.ClearLog([this](int s) { ClearLogDone(s); }); break;
    }
}

void TestSequencer::FailTest(Step step, int status)
{
    const FailureTexts texts = TextsFor(static_cast<int>(step));
    const std::string n = std::to_string(status);
    Host.AddStatusLine(">" + std::string(texts.line) + n);
    CurrentTest->AddLogLine(texts.line + n);
    // Recorded as a communications failure. CurrentTest is cleared before EndOfRun so that
    // EndOfRun does not also record an abort.
    CurrentTest->EndRunWithCode(-2);
    CurrentTest = nullptr;
    EndOfRun();
    Host.PlainBox(texts.box + n);
}

// ---- end of a run ----

void TestSequencer::EndOfRun()
{
    // A test still open when the run ends is recorded as aborted (-1), with its elapsed time.
    if (CurrentTest) {
        CurrentTest->EndRunWithCode(-1);
        CurrentTest = nullptr;
    }
    LogBuffer.clear();
    Host.LeaveRunState();
    RunActive = false;
    Host.MarkReportUnsaved();
    Host.MarkRunningRow(-1);
    // Brings back the list selection saved when the run began.
    Host.RestoreSelection(SavedSelection);
    Host.ListClickAndFocus();
}

void TestSequencer::BTN_AbortClick()
{
    // Only sets the flag. The request in flight completes first, and its completion then ends the
    // run through AbortedHere or NextTest.
    AbortRequested = true;
    Host.DisableAbort();
}

void TestSequencer::LinkGone()
{
    Starting = false;
    if (!RunActive)
        return;
    // An open test ends as a communications failure, so EndOfRun finds no current test and adds no
    // abort line.
    if (CurrentTest) {
        CurrentTest->EndRunWithCode(-2);
        CurrentTest = nullptr;
    }
    EndOfRun();
}

} // namespace cts
