// Test records: counters and the exact run-log lines each sequence of
// events leaves, with a clock the tests set.
#include "cts/test_record.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A clock the tests drive. Both callbacks read this object's own tick and utc fields, so a test
// moves time by assigning tick before the next call. Because the lambdas capture this, a copy
// would still read the original object, so each test builds the clock in place.
struct FakeClock {
    uint32_t tick = 1000;
    std::tm utc {};
    // The first callback supplies the millisecond tick behind the abort durations. The second
    // supplies the calendar time printed on every Started line.
    cts::RunClock clock {[this] { return tick; }, [this] { return utc; }};

    FakeClock()
    {
        // tm_year counts from 1900 and tm_mon from zero, so these fields print as kStarted's
        // 2026-03-07, 09:05.03.
        utc.tm_year = 2026 - 1900;
        utc.tm_mon = 2; // March
        utc.tm_mday = 7;
        utc.tm_hour = 9;
        utc.tm_min = 5;
        utc.tm_sec = 3;
    }
};

// Builds a result record by byte position: code at 0, step at 2, substep at 3 and message text
// from 4. Only strlen bytes are copied, not the NUL, so the message ends at the record's zeroed
// bytes. Step and substep are cut to one byte, which is how 0xFE later prints as step -2.
cts::TestResultRecord Result(int code, int step = 0, int substep = 0, const char *message = "")
{
    cts::TestResultRecord r;
    r.Bytes[0] = static_cast<uint8_t>(code);
    r.Bytes[2] = static_cast<uint8_t>(step);
    r.Bytes[3] = static_cast<uint8_t>(substep);
    std::memcpy(r.Bytes.data() + 4, message, std::strlen(message));
    return r;
}

// Every run of test 3 begins with these two lines under FakeClock; the run number and quoted name
// come from the record.
const std::string kHeader1 = "<b>Test 3; \"3 - Example\" - Run 1</b>";
const std::string kStarted = "Started 2026-03-07, 09:05.03";

TEST(TestRecord, StartsEmptyAndSelected)
{
    UCTSTest t(35, "35 - Name", 35);
    EXPECT_FALSE(t.RunOpen);
    EXPECT_TRUE(t.Selected);
    EXPECT_EQ(t.Runs + t.Passed + t.Failed + t.Skipped + t.TimedOut, 0);
    EXPECT_EQ(t.GetLogText(), "");
}

TEST(TestRecord, EventSequencesLeaveTheirLines)
{
    using Lines = std::vector<std::string>;
    // Each case feeds one event sequence to a fresh record and lists the whole expected log plus
    // the five counters.
    struct Case {
        const char *name;
        std::function<void(UCTSTest &, FakeClock &)> events;
        Lines log;
        int counters[5]; // runs, passed, failed, skipped, timed out
    };
    const Case cases[] = {
        {"failed, signed step and substep",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             // 0xFE in the step byte reads back as -2, so the step is taken as a signed byte; the
             // message gets a closing full stop inside the bold line.
             t.EndRunWithResult(Result(0, 0xFE, 7, "Lane 0 lost lock"));
         },
         {kHeader1, kStarted, "<b>Test FAILED, step -2, substep 7: Lane 0 lost lock.</b>", "", ""},
         {1, 0, 1, 0, 0}},
        {"passed",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             t.EndRunWithResult(Result(1));
         },
         {kHeader1, kStarted, "<b>Test PASSED</b>", "", ""},
         {1, 1, 0, 0, 0}},
        {"skipped, message escaped",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             // The message's <, >, & and double quote become HTML entities before they enter the
             // log.
             t.EndRunWithResult(Result(2, 0, 0, "needs <2> lanes & \"HBR\""));
         },
         {kHeader1, kStarted, "<b>Test SKIPPED: needs &lt;2&gt; lanes &amp; &quot;HBR&quot;</b>", "", ""},
         {1, 0, 0, 1, 0}},
        {"timed out",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             t.EndRunWithResult(Result(3));
         },
         {kHeader1, kStarted, "<b>Test TIMEOUT</b>", "", ""},
         {1, 0, 0, 0, 1}},
        {"unknown code counts the run only",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             // A code outside 0 to 3 still counts the run but leaves an empty line where the
             // verdict would stand.
             t.EndRunWithResult(Result(9));
         },
         {kHeader1, kStarted, "", "", ""},
         {1, 0, 0, 0, 0}},
        {"communications failure",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             // Ending with a code rather than a result record counts no run; -2 writes the
             // communications line.
             t.EndRunWithCode(-2);
         },
         {kHeader1, kStarted, "Unknown: Communications issues caused this test to abort.", "", ""},
         {0, 0, 0, 0, 0}},
        {"abort with the tick unchanged",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             t.EndRunWithCode(-1);
         },
         {kHeader1, kStarted, "Unknown: Test was manually aborted after 0ms", "", ""},
         {0, 0, 0, 0, 0}},
        {"abort across a wrapped tick",
         [](UCTSTest &t, FakeClock &c) {
             // Tick differences are unsigned 32-bit: 0x100 - 0xFFFFFF00 wraps to 0x200, the 512 ms
             // in the expected line.
             c.tick = 0xFFFFFF00u;
             t.BeginRun();
             c.tick = 0x100;
             t.EndRunWithCode(-1);
         },
         {kHeader1, kStarted, "Unknown: Test was manually aborted after 512ms", "", ""},
         {0, 0, 0, 0, 0}},
        {"other end code",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             t.EndRunWithCode(5);
         },
         {kHeader1, kStarted, "", "", ""},
         {0, 0, 0, 0, 0}},
        {"BeginRun while open adds nothing",
         [](UCTSTest &t, FakeClock &c) {
             t.BeginRun();
             c.tick += 50;
             // The second BeginRun writes no new header and keeps the first start time, so the
             // abort measures 50 ms from the first call.
             EXPECT_EQ(t.BeginRun(), 3);
             t.EndRunWithCode(-1);
         },
         {kHeader1, kStarted, "Unknown: Test was manually aborted after 50ms", "", ""},
         {0, 0, 0, 0, 0}},
        {"text split at CR, LF and CR LF; a final break adds no line",
         [](UCTSTest &t, FakeClock &) { t.BeginRunWithText("a\rb\nc\r\n\r\nd <e>\n"); },
         {kHeader1, kStarted, "a", "b", "c", "", "d &lt;e&gt;"},
         {0, 0, 0, 0, 0}},
        {"text goes in also while a run is open",
         [](UCTSTest &t, FakeClock &) {
             t.BeginRun();
             t.BeginRunWithText("more");
         },
         {kHeader1, kStarted, "more"},
         {0, 0, 0, 0, 0}},
        {"lines only while a run is open, escaped",
         [](UCTSTest &t, FakeClock &) {
             // Lines added with no run open are dropped, both before the first run and after it
             // ends.
             t.AddLogLine("before");
             t.BeginRun();
             t.AddLogLine("AUX <read> & write");
             t.EndRunWithResult(Result(1));
             t.AddLogLine("after");
         },
         {kHeader1, kStarted, "AUX &lt;read&gt; &amp; write", "<b>Test PASSED</b>", "", ""},
         {1, 1, 0, 0, 0}},
        {"a run ended without a result keeps the run number",
         [](UCTSTest &t, FakeClock &) {
             // Runs counts only runs ended with a result, and each header shows Runs plus one. So
             // the run lost to a communications failure is headed Run 2 again, and the run left
             // open at the end is Run 3.
             t.BeginRun();
             t.EndRunWithResult(Result(1));
             t.BeginRun();
             t.EndRunWithCode(-2);
             t.BeginRun();
             t.EndRunWithResult(Result(0, 1, 2, ""));
             t.BeginRun();
         },
         {kHeader1, kStarted, "<b>Test PASSED</b>", "", "", "<b>Test 3; \"3 - Example\" - Run 2</b>", kStarted,
          "Unknown: Communications issues caused this test to abort.", "", "",
          "<b>Test 3; \"3 - Example\" - Run 2</b>", kStarted, "<b>Test FAILED, step 1, substep 2: .</b>", "", "",
          "<b>Test 3; \"3 - Example\" - Run 3</b>", kStarted},
         {2, 1, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        UCTSTest t(3, "3 - Example", 3);
        // The record reads time only through Clock, so pointing it at the fake fixes every Started
        // line and every elapsed time.
        t.Clock = &clock.clock;
        c.events(t, clock);
        EXPECT_EQ(t.Log, c.log);
        EXPECT_EQ(t.Runs, c.counters[0]);
        EXPECT_EQ(t.Passed, c.counters[1]);
        EXPECT_EQ(t.Failed, c.counters[2]);
        EXPECT_EQ(t.Skipped, c.counters[3]);
        EXPECT_EQ(t.TimedOut, c.counters[4]);
    }
}

TEST(TestRecord, LogTextEndsEveryLineWithCrLf)
{
    FakeClock clock;
    UCTSTest t(3, "3 - Example", 3);
    t.Clock = &clock.clock;
    t.BeginRun();
    t.EndRunWithResult(Result(1));
    // GetLogText appends CR LF after every line, including the two empty lines a finished run
    // leaves.
    EXPECT_EQ(t.GetLogText(), kHeader1 + "\r\n" + kStarted + "\r\n<b>Test PASSED</b>\r\n\r\n\r\n");
}

TEST(TestRecord, MessageStopsAtItsNulAndNeverLeavesTheRecord)
{
    // "abc" fills bytes 4 to 6 and byte 7 stays zero, so the 'x' at byte 8 lies beyond the
    // terminator.
    cts::TestResultRecord r = Result(0, 0, 0, "abc");
    r.Bytes[8] = 'x'; // after the NUL
    EXPECT_EQ(r.Message(), "abc");
    r.Bytes.fill('M'); // no NUL at all
    // With no NUL anywhere, Message returns the whole 80-byte message field and reads nothing past
    // the record.
    EXPECT_EQ(r.Message(), std::string(80, 'M'));
}

} // namespace
