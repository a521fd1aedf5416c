/*
 * Keeps one test's record across its runs. TestResultRecord reads the result fields out of the
 * instrument's 84 bytes. SystemRunClock supplies the process-wide millisecond tick and UTC time. A
 * run opens with BeginRun, which writes a header and the start time. AddLogLine then adds escaped
 * lines, but only while the run is open. A run closes with EndRunWithResult, which counts the
 * outcome, or EndRunWithCode, which does not. Each close appends two empty lines, and GetLogText
 * joins the whole log.
 */
#include "cts/test_record.h"

#include "cts/html_text.h"
#include "cts/text_lines.h"
#include "platform/c_format.h"

#include <chrono>
#include <cstring>

namespace cts {

std::string TestResultRecord::Message() const
{
    // The text starts at byte 4, so at most 80 bytes are read. strnlen stops at the first NUL or
    // at the record's end, whichever comes first.
    const char *text = reinterpret_cast<const char *>(Bytes.data() + 4);
    return std::string(text, strnlen(text, Bytes.size() - 4));
}

const RunClock &SystemRunClock()
{
    static const RunClock clock {
        [] {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            // Truncated to 32 bits, so the tick wraps after about 49.7 days. The unsigned
            // subtraction in EndRunWithCode still gives the right elapsed time across that wrap.
            return static_cast<uint32_t>(ms.count());
        },
        [] {
            std::time_t now = std::time(nullptr);
            std::tm utc {};
            gmtime_r(&now, &utc);
            return utc;
        },
    };
    return clock;
}

} // namespace cts

UCTSTest::UCTSTest(int id, std::string name, int number) : Id(id), Number(number), Name(std::move(name)) {}

int UCTSTest::BeginRun()
{
    // A second BeginRun during an open run, as Repeat makes, adds no second header and returns the
    // same Id.
    if (RunOpen)
        return Id;
    // Runs counts only completed results, so the run being opened is Runs + 1.
    Log.push_back(kv::formatC("<b>Test %i; \"%s\" - Run %i</b>", Number, cts::HtmlEscape(Name).c_str(), Runs + 1));
    std::tm t = Clock->Utc();
    Log.push_back(kv::formatC("Started %.4i-%.2i-%.2i, %.2i:%.2i.%.2i", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                              t.tm_hour, t.tm_min, t.tm_sec));
    RunOpen = true;
    StartTick = Clock->Tick();
    return Id;
}

int UCTSTest::BeginRunWithText(const std::string &text)
{
    int id = BeginRun();
    for (const std::string &line : cts::SplitLines(text))
        Log.push_back(cts::HtmlEscape(line));
    return id;
}

void UCTSTest::CloseRun() { RunOpen = false; }

void UCTSTest::EndRunWithResult(cts::TestResultRecord result)
{
    // Only a result counts as a run. Aborts and communication failures (EndRunWithCode) close the
    // run without changing any counter.
    ++Runs;
    CloseRun();
    switch (result.Code()) {
    case 0:
        ++Failed;
        Log.push_back(kv::formatC("<b>Test FAILED, step %d, substep %d: %s.</b>", result.Step(), result.Substep(),
                                  cts::HtmlEscape(result.Message()).c_str()));
        break;
    case 1:
        ++Passed;
        Log.push_back("<b>Test PASSED</b>");
        break;
    case 2:
        ++Skipped;
        Log.push_back(kv::formatC("<b>Test SKIPPED: %s</b>", cts::HtmlEscape(result.Message()).c_str()));
        break;
    case 3:
        ++TimedOut;
        Log.push_back("<b>Test TIMEOUT</b>");
        break;
    // Codes outside 0-3 change no counter and leave only an empty line.
    default: Log.emplace_back(); break;
    }
    // The two empty lines separate this run from the next one in the report.
    Log.emplace_back();
    Log.emplace_back();
}

void UCTSTest::EndRunWithCode(int code)
{
    CloseRun();
    if (code == -2) {
        Log.push_back("Unknown: Communications issues caused this test to abort.");
    } else if (code == -1) {
        // Unsigned difference: a tick counter that wrapped still counts forward.
        uint32_t elapsed = Clock->Tick() - StartTick;
        Log.push_back(kv::formatC("Unknown: Test was manually aborted after %ums", elapsed));
    } else {
        Log.emplace_back();
    }
    Log.emplace_back();
    Log.emplace_back();
}

void UCTSTest::AddLogLine(const std::string &text)
{
    // Lines that arrive while no run is open are dropped.
    if (RunOpen)
        Log.push_back(cts::HtmlEscape(text));
}

std::string UCTSTest::GetLogText() const
{
    std::string out;
    for (const std::string &line : Log) {
        out += line;
        out += "\r\n";
    }
    return out;
}
