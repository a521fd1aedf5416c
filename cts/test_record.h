#pragma once
// One test's record across runs: its counters and its HTML run log, which
// the report prints. The sequencer opens and closes the runs; the log
// decoder adds lines to the open run. Outside text entering the log is
// escaped here, so the log holds only this record's own markup.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace cts {

// The 84 bytes of a test result as the instrument sends them.
struct TestResultRecord {
    // The code of an intermediate result: its log is read and cleared, and
    // the test goes on.
    static constexpr int kIntermediate = 5;

    std::array<uint8_t, 84> Bytes {};

    int Code() const { return Bytes[0]; }
    int Step() const { return static_cast<int8_t>(Bytes[2]); }
    int Substep() const { return static_cast<int8_t>(Bytes[3]); }
    // The message up to its NUL, never past the record.
    std::string Message() const;
};

// Millisecond tick and UTC time; tests set their own.
struct RunClock {
    std::function<uint32_t()> Tick;
    std::function<std::tm()> Utc;
};
const RunClock &SystemRunClock();

} // namespace cts

class UCTSTest {
public:
    UCTSTest(int id, std::string name, int number);

    bool RunOpen = false;
    int32_t Runs = 0;
    int32_t Passed = 0;
    int32_t Failed = 0;
    int32_t Skipped = 0;
    int32_t TimedOut = 0;
    int32_t Id;
    int32_t Number;
    std::vector<std::string> Log; // HTML, one line per entry
    std::string Name;             // "<row> - <test name>", Windows-1252
    uint32_t StartTick = 0;
    bool Selected = true;
    const cts::RunClock *Clock = &cts::SystemRunClock();

    // Opens a run unless one is open; returns Id.
    int BeginRun();
    // BeginRun, then each line of text (CR, LF or CR LF breaks).
    int BeginRunWithText(const std::string &text);
    void EndRunWithResult(cts::TestResultRecord result);
    // -1: aborted by the operator; -2: communications failure.
    void EndRunWithCode(int code);
    // Only while a run is open.
    void AddLogLine(const std::string &text);
    // Every line followed by CR LF.
    std::string GetLogText() const;

private:
    void CloseRun();
};
