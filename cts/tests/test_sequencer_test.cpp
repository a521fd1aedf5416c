// The test-run sequencer on the scripted fake link: one table of runs, each
// with the requests it must make (with their arguments), what the window
// shows and what the test records hold afterwards.
#include "cts/test_sequencer.h"
#include "fake_sequencer.h"

#include <gtest/gtest.h>

namespace cts {
namespace {

using namespace cts::testing;
using Lines = std::vector<std::string>;

// One clock shared by every World. The tick is always 5000, so any abort reports 0 ms. tm_year 126
// with zero-based tm_mon 11 prints as 2026-12-12, 20:15.07.
const RunClock &FixedClock()
{
    static const RunClock clock {[] { return 5000u; },
                                 [] {
                                     std::tm t {};
                                     t.tm_year = 126;
                                     t.tm_mon = 11;
                                     t.tm_mday = 12;
                                     t.tm_hour = 20;
                                     t.tm_min = 15;
                                     t.tm_sec = 7;
                                     return t;
                                 }};
    return clock;
}

// A sequencer wired to a scripted fake link and a fake host, with five table rows of which only
// row 1 starts selected. caps is the capability block that Run hands to the Run Tests click.
struct World {
    FakeSequencerLink link;
    FakeSequencerHost host;
    TestSequencer seq {host, link};
    DutCapsBlock caps {};

    World()
    {
        seq.Clock = &FixedClock();
        // The fake writes log data straight into the sequencer's LogBuffer, so each read lands
        // where the sequencer decodes it.
        link.LogBase = [this] { return seq.LogBuffer.data(); };
        for (int i = 1; i <= 5; ++i)
            host.Rows.push_back({i == 1, std::to_string(i), "Name" + std::to_string(i)});
    }
    // Rows are numbered from 1, and the listed rows become the whole selection. Tests still run in
    // row order: selecting 3 then 1 starts id=1 first.
    void Select(std::initializer_list<int> rows)
    {
        for (auto &r : host.Rows)
            r.Selected = false;
        for (int row : rows)
            host.Rows[row - 1].Selected = true;
    }
    // Clicks Abort from inside the link's request hook when the nth request of the given kind goes
    // out, so the abort arrives while that request is outstanding.
    void AbortAt(const std::string &kind, int nth)
    {
        link.OnRequest = [this, kind, nth](const std::string &k, int n) {
            if (k == kind && n == nth)
                seq.BTN_AbortClick();
        };
    }
    // Run Tests is switched on before each click, because a failed start leaves it off and some
    // tests run twice. Drain then lets the fake finish the requests the click set off before
    // anything is checked.
    void Run()
    {
        host.RunTestsOn = true;
        seq.BTN_RunTestsClick(caps);
        link.Drain();
    }
    // One "Id:Passed/Failed/Skipped/TimedOut/Runs " group per record, in the host's record order.
    std::string Counters() const
    {
        std::string out;
        for (const auto &r : host.Records)
            out += kv::formatC("%d:%d/%d/%d/%d/%d ", r->Id, r->Passed, r->Failed, r->Skipped, r->TimedOut, r->Runs);
        return out;
    }
};

Lines Cat(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The three requests that open every run cycle before any test starts.
const Lines kCycle = {"Version", "Colorimetry n=2 ids=1,2 bits=8", "DeviceId 123456414243444546010203"};
// Host events of a completed run, and of an aborted one, which first disables the Abort button.
const Lines kDone = {"run", "end", "box: Testing Sequence Complete."};
const Lines kAborted = {"run", "abort disabled", "end", "box: Testing sequence Aborted"};

// One test's requests when the instrument answers at once; start is the
// start request's trace line.
Lines Chain(const std::string &start, const Lines &logPieces = {"LogData +0 0"})
{
    // A test's requests are its start, the result query, the log size, the log pieces and the
    // final Clear. The default piece is one zero-byte read at offset 0, which is what an empty log
    // gives.
    return Cat({{start, "Result", "LogSize"}, logPieces, {"Clear"}});
}

// Returns the string's bytes plus its NUL, so "a" is a two-byte log and is traced as LogData +0 2.
Bytes Text(const std::string &s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// n bytes in all, the last one NUL, so the decoded line has n - 1 characters.
Bytes Filler(size_t n)
{
    Bytes b(n, 'x');
    b.back() = 0;
    return b;
}

// One row of the scenario table: setup script, exact request trace, host events, counters string,
// optional status list and extra checks. A nullopt status skips that comparison, while an empty
// list demands that no status line appears.
struct Scenario {
    const char *name;
    std::function<void(World &)> script;
    Lines trace;
    Lines events;
    std::string counters;
    std::optional<Lines> status = {};
    std::function<void(World &)> check = {};
};

// Run log of a passed test 1 with no log output: header, start line, a blank, the four capability
// lines of an all-zero block, and a rule line.
const Lines kEmptyPassLog = {"<b>Test 1; \"1 - Name1\" - Run 1</b>",
                             "Started 2026-12-12, 20:15.07",
                             "",
                             "Fixed Timing No",
                             "EDID Contains more than 1 segment No",
                             "Output to a repeater with DEVICE_COUNT=0 No",
                             "More than 1 output port No",
                             "------------"};

std::vector<Scenario> Scenarios()
{
    return {
        {"a passed test with an empty log", [](World &) {}, Cat({kCycle, Chain("Start id=1 t=300")}), kDone,
         "1:1/0/0/0/1 ", Lines {"", "Running test 1 ...", "Test 1 PASSED.", ""},
         [](World &w) {
             EXPECT_EQ(w.host.Records[0]->Log, Cat({kEmptyPassLog, {"<b>Test PASSED</b>", "", ""}}));
             EXPECT_EQ(w.link.Routed, 1);
             EXPECT_FALSE(w.host.ReportSaved);
             // Running receives the row index of the test being run, then -1 when the run ends.
             EXPECT_EQ(w.host.Running, (std::vector<int> {0, -1}));
             EXPECT_EQ(w.host.Restored, (std::vector<bool> {true, false, false, false, false}));
             EXPECT_TRUE(w.host.RunTestsOn);
         }},
        {"two tests over three passes with a delay",
         [](World &w) {
             // Three passes over rows 1 and 3 give six starts. Only the very first is a plain
             // Start; every later one is a StartDelayed with the 2-second delay, so the delay line
             // appears five times.
             w.Select({3, 1});
             w.host.Delay = 2;
             w.host.Iterations = "3";
         },
         Cat({kCycle, Chain("Start id=1 t=300"), Chain("StartDelayed d=2 id=3 t=300"),
              Chain("StartDelayed d=2 id=1 t=300"), Chain("StartDelayed d=2 id=3 t=300"),
              Chain("StartDelayed d=2 id=1 t=300"), Chain("StartDelayed d=2 id=3 t=300")}),
         kDone, "1:3/0/0/0/3 3:3/0/0/0/3 ", std::nullopt,
         [](World &w) {
             const Lines &s = w.host.Status;
             EXPECT_EQ(std::count(s.begin(), s.end(), "Test to test delay (2 seconds)."), 5);
             EXPECT_EQ(Lines(s.begin(), s.begin() + 8), (Lines {"", "Running test 1 ...", "Test 1 PASSED.", "", "",
                                                                "Test to test delay (2 seconds).",
                                                                "Running test 3 ...", "Test 3 PASSED."}));
             EXPECT_EQ(w.host.Records[1]->Name, "3 - Name3");
             EXPECT_EQ(w.host.Restored, (std::vector<bool> {true, false, true, false, false}));
         }},
        {"code 5 then 1: two log reads, one answer, one result",
         [](World &w) { w.link.Scripts[1] = {Code(5, "", Text("a")), Passed(Text("b"))}; },
         Cat({kCycle, {"Start id=1 t=300", "Result", "LogSize", "LogData +0 2", "Clear", "Gui 0", "Result", "LogSize",
                       "LogData +0 2", "Clear"}}),
         kDone, "1:1/0/0/0/1 ", Lines {"", "Running test 1 ...", "a", "b", "Test 1 PASSED.", ""}},
        {"question 4 answered Pass",
         [](World &w) {
             w.link.Scripts[1] = {Code(4, "Is the\r\npicture\nstable?"), Passed()};
             // The host's answer 6 goes out as Gui 1. The question text reaches the host with its
             // line breaks untouched.
             w.host.Answers = {6};
         },
         Cat({kCycle, {"Start id=1 t=300", "Result", "Gui 1", "Result", "LogSize", "LogData +0 0", "Clear"}}),
         {"run", "question 4 '1 - Name1' 'Is the\r\npicture\nstable?'", "end", "box: Testing Sequence Complete."},
         "1:1/0/0/0/1 "},
        {"question 6 answered Proceed, question 7 closed",
         [](World &w) {
             w.link.Scripts[1] = {Code(6, "Connect"), Code(7, "Good?"), Code(0, "bad")};
             // The one answer is used by question 6. Question 7 finds none left and is answered
             // Gui 0, and the code-0 result then fails the test.
             w.host.Answers = {6};
         },
         Cat({kCycle, {"Start id=1 t=300", "Result", "Gui 1", "Result", "Gui 0", "Result", "LogSize", "LogData +0 0",
                       "Clear"}}),
         {"run", "question 6 '1 - Name1' 'Connect'", "question 7 '1 - Name1' 'Good?'", "end",
          "box: Testing Sequence Complete."},
         "1:0/1/0/0/1 ", Lines {"", "Running test 1 ...", "Test 1 FAILED, step 0, substep 0: bad.", ""}},
        {"an answer to a question that fails ends the test without a retry",
         [](World &w) {
             // A failed Gui reply to a question gets no retry. The 6 in the message is
             // COMM_NO_RESPONSE's value, and no counter moves.
             w.link.Scripts[1] = {Code(4, "Q")};
             w.link.Faults = {{"Gui", 1, COMM_NO_RESPONSE}};
         },
         Cat({kCycle, {"Start id=1 t=300", "Result", "Gui 0"}}),
         {"run", "question 4 '1 - Name1' 'Q'", "end",
          "box: Start test command or Operator response command Failed: 6"},
         "1:0/0/0/0/0 ", Lines {"", "Running test 1 ...", ">Start test command or Operator response command Failed: 6"}},
        {"a failed answer to code 5 starts the test again",
         [](World &w) {
             // After code 5, the failed Gui reply costs a Reset, and the test starts again as a
             // StartDelayed with zero delay.
             w.link.Scripts[1] = {Code(5), Passed()};
             w.link.Faults = {{"Gui", 1, COMM_NO_RESPONSE}};
         },
         Cat({kCycle, Chain("Start id=1 t=300"), {"Gui 0", "Reset"}, Chain("StartDelayed d=0 id=1 t=300"),
              {"Gui 0", "Result", "LogSize", "LogData +0 0", "Clear"}}),
         kDone, "1:1/0/0/0/1 "},
        {"abort before a code-4 result answers 0 without a question",
         [](World &w) {
             w.link.Scripts[1] = {Code(4, "Q"), Passed()};
             // Abort goes out while the first result query is outstanding. The code-4 result is
             // then answered with Gui 0 and raises no question event, and the run ends aborted.
             w.AbortAt("Result", 1);
         },
         Cat({kCycle, {"Start id=1 t=300", "Result", "Gui 0"}}), kAborted, "1:0/0/0/0/0 ", std::nullopt,
         [](World &w) {
             // The fixed tick makes the abort's elapsed time 0 ms.
             EXPECT_EQ(w.host.Records[0]->Log.end()[-3], "Unknown: Test was manually aborted after 0ms");
         }},
        {"abort during a log read: neither decoded nor cleared",
         [](World &w) {
             w.link.Scripts[1] = {Passed(Filler(450))};
             // Abort during the first 200-byte read stops the log read: no further piece is asked
             // for, no Clear goes out, and no log text reaches the status list.
             w.AbortAt("LogData", 1);
         },
         Cat({kCycle, {"Start id=1 t=300", "Result", "LogSize", "LogData +0 200"}}), kAborted, "1:0/0/0/0/0 ",
         Lines {"", "Running test 1 ..."}},
        {"abort with a failed status ends without a reset",
         [](World &w) {
             w.link.Faults = {{"Result", 1, COMM_NO_RESPONSE}};
             // Abort meets the failed result query; the run ends aborted without a Reset.
             w.AbortAt("Result", 1);
         },
         Cat({kCycle, {"Start id=1 t=300", "Result"}}), kAborted, "1:0/0/0/0/0 "},
        {"abort between passes",
         [](World &w) {
             w.host.Iterations = "2";
             // The abort that arrives with the first Clear leaves the test uncounted, and no
             // second pass starts.
             w.AbortAt("Clear", 1);
         },
         Cat({kCycle, Chain("Start id=1 t=300")}), kAborted, "1:0/0/0/0/0 "},
        {"a failed reset ends the run, then reconnects",
         [](World &w) {
             w.link.Faults = {{"Result", 1, COMM_NO_RESPONSE}};
             // Here the Reset made for the retry fails. The run ends at once, the box reports the
             // result-query failure, the host reconnects, and the record ends as a communications
             // failure.
             w.link.ResetResults = {false};
         },
         Cat({kCycle, {"Start id=1 t=300", "Result", "Reset failed"}}),
         {"run", "end", "box: Query test result command failed: 6", "reconnect"}, "1:0/0/0/0/0 ",
         Lines {"", "Running test 1 ...", ">Query test result command Failed: 6"},
         [](World &w) {
             EXPECT_EQ(Lines(w.host.Records[0]->Log.end() - 4, w.host.Records[0]->Log.end()),
                       (Lines {"Query test result command Failed: 6",
                               "Unknown: Communications issues caused this test to abort.", "", ""}));
         }},
        {"overflow then a clean test",
         [](World &w) {
             w.Select({1, 2});
             // The overflow flag on test 1 puts a warning between its log text and its verdict;
             // test 2 gets none, so the flag does not carry over.
             FakeResult r = Passed(Text("one"));
             r.Overflow = true;
             w.link.Scripts[1] = {r};
             w.link.Scripts[2] = {Passed(Text("two"))};
         },
         Cat({kCycle, Chain("Start id=1 t=300", {"LogData +0 4"}), Chain("Start id=2 t=300", {"LogData +0 4"})}),
         kDone, "1:1/0/0/0/1 2:1/0/0/0/1 ",
         Lines {"", "Running test 1 ...", "one", "", "> WARNING: Log buffer overflow in TE was detected!", "",
                "Test 1 PASSED.", "", "", "Running test 2 ...", "two", "Test 2 PASSED.", ""},
         [](World &w) {
             EXPECT_EQ(Lines(w.host.Records[0]->Log.end() - 7, w.host.Records[0]->Log.end() - 3),
                       (Lines {"one", "", "WARNING: Log buffer overflow in TE was detected!", ""}));
         }},
        {"log sizes 450 and 200 are read in pieces of at most 200",
         [](World &w) {
             // 450 bytes are read as 200, 200 and 50 at offsets 0, 200 and 400. A log of exactly
             // 200 needs one read, and the decoded line of Filler(450) is 449 characters.
             w.Select({1, 2});
             w.link.Scripts[1] = {Passed(Filler(450))};
             w.link.Scripts[2] = {Passed(Filler(200))};
         },
         Cat({kCycle, Chain("Start id=1 t=300", {"LogData +0 200", "LogData +200 200", "LogData +400 50"}),
              Chain("Start id=2 t=300", {"LogData +0 200"})}),
         kDone, "1:1/0/0/0/1 2:1/0/0/0/1 ", std::nullopt,
         [](World &w) { EXPECT_EQ(w.host.Records[0]->Log.end()[-4], std::string(449, 'x')); }},
        {"an unknown result code is counted with an empty result line",
         [](World &w) { w.link.Scripts[1] = {Code(9, "odd")}; }, Cat({kCycle, Chain("Start id=1 t=300")}), kDone,
         "1:0/0/0/0/1 ", Lines {"", "Running test 1 ...", "", ""}},
        {"skipped and timed out results",
         [](World &w) {
             // Code 2 counts as skipped and shows its message; code 3 counts as timed out with
             // none. A code like 9 counts only the run and leaves empty status and result lines.
             w.Select({1, 2});
             w.link.Scripts[1] = {Code(2, "no DUT")};
             w.link.Scripts[2] = {Code(3)};
         },
         Cat({kCycle, Chain("Start id=1 t=300"), Chain("Start id=2 t=300")}), kDone, "1:0/0/1/0/1 2:0/0/0/1/1 ",
         Lines {"", "Running test 1 ...", "Test 1 SKIPPED: no DUT", "", "", "Running test 2 ...", "Test 2 TIMEOUT.",
                ""}},
        {"iterations 0 repeat until Abort",
         [](World &w) {
             // Iterations 0 sets no limit: two full passes are counted before the abort at the
             // third start.
             w.host.Iterations = "0";
             w.AbortAt("Start", 3);
         },
         Cat({kCycle, Chain("Start id=1 t=300"), Chain("Start id=1 t=300"), {"Start id=1 t=300"}}), kAborted,
         "1:2/0/0/0/2 "},
        {"an iteration count that is no number repeats until Abort",
         [](World &w) {
             // "2x" does not read as a number and also sets no limit, so the abort at the second
             // start leaves one counted pass.
             w.host.Iterations = "2x";
             w.AbortAt("Start", 2);
         },
         Cat({kCycle, Chain("Start id=1 t=300"), {"Start id=1 t=300"}}), kAborted, "1:1/0/0/0/1 "},
        {"an empty selection starts no run",
         [](World &w) { w.Select({}); }, {"Version"}, {}, "", Lines {},
         [](World &w) { EXPECT_TRUE(w.host.ReportSaved); }},
        {"a selection changed during the version query starts no run",
         [](World &w) { w.link.OnRequest = [&w](const std::string &, int) { w.host.RunTestsOn = true; }; },
         {"Version"}, {}, "", Lines {}},
        {"a failed version query leaves Run Tests disabled",
         [](World &w) { w.link.Faults = {{"Version", 1, COMM_REFUSED}}; }, {"Version"},
         {"error: Failed to start test cycle: Invalid result"}, "", Lines {},
         [](World &w) {
             // A refused version query reports an error, keeps Run Tests off and still saves the
             // report, as an empty selection also does.
             EXPECT_FALSE(w.host.RunTestsOn);
             EXPECT_TRUE(w.host.ReportSaved);
         }},
        {"colour formats refused",
         [](World &w) { w.link.Faults = {{"Colorimetry", 1, COMM_INVALID_RESPONSE}}; },
         {"Version", "Colorimetry n=2 ids=1,2 bits=8"},
         {"run", "error: Failed to start test cycle: Response - unexpected packet type.", "end"}, "1:0/0/0/0/0 ",
         Lines {}},
        {"identification not answered",
         [](World &w) { w.link.Faults = {{"DeviceId", 1, COMM_NO_RESPONSE}}; }, kCycle,
         {"run", "error: Failed to start test cycle: No response from remote end.", "end"}, "1:0/0/0/0/0 ", Lines {}},
        {"a busy link at the start",
         [](World &w) { w.link.Faults = {{"Version", 1, COMM_BUSY, true}}; }, {"Version"},
         {"error: Failed to start test cycle: Communications failure; Line busy."}, "", Lines {}},
        {"a start refused twice inside the call ends the test",
         [](World &w) {
             // The flag set on both start kinds makes them refuse. The first refusal is retried
             // over a Reset as a zero-delay StartDelayed; the second ends the test with 4,
             // COMM_INTERNAL_ERROR's value.
             w.link.Faults = {{"Start", 1, COMM_INTERNAL_ERROR, true}, {"StartDelayed", 1, COMM_INTERNAL_ERROR, true}};
         },
         Cat({kCycle, {"Start id=1 t=300", "Reset", "StartDelayed d=0 id=1 t=300"}}),
         {"run", "end", "box: Start test command or Operator response command Failed: 4"}, "1:0/0/0/0/0 "},
        {"the capability lines come from the bits sent",
         [](World &w) {
             // The log lines below show the second flag is the repeater bit. In the sent block,
             // byte 6 becomes A0, byte 7 C0, and bytes 12 to 14 become 03 05 0C, matching the bit
             // table tested further down.
             w.caps = BuildDutCapsBlock({true, false, true, true, true, 3, 5, 12});
         },
         Cat({kCycle, Chain("Start id=1 t=300")}), kDone, "1:1/0/0/0/1 ", std::nullopt,
         [](World &w) {
             const Lines &log = w.host.Records[0]->Log;
             EXPECT_EQ(Lines(log.begin() + 3, log.begin() + 7),
                       (Lines {"Fixed Timing Yes", "EDID Contains more than 1 segment Yes",
                               "Output to a repeater with DEVICE_COUNT=0 No", "More than 1 output port Yes"}));
             EXPECT_EQ(Hex(w.link.StartCaps[0].data(), 17), "000000000000A0C00000000003050C0000");
         }},
    };
}

// gtest calls this to print a parameter by its name instead of as raw bytes.
void PrintTo(const Scenario &s, std::ostream *os) { *os << s.name; }

class SequencerRun : public ::testing::TestWithParam<Scenario> {};

TEST_P(SequencerRun, MakesTheRequestsAndShowsTheOutcome)
{
    const Scenario &s = GetParam();
    World w;
    s.script(w);
    w.Run();
    EXPECT_EQ(w.link.Trace, s.trace);
    EXPECT_EQ(w.host.Events, s.events);
    EXPECT_EQ(w.Counters(), s.counters);
    if (s.status) {
        EXPECT_EQ(w.host.Status, *s.status);
    }
    if (s.check)
        s.check(w);
    // One request at a time, none left over, nothing of the run open.
    EXPECT_EQ(w.link.TwoInFlight, 0);
    EXPECT_TRUE(w.link.Idle());
    EXPECT_FALSE(w.seq.RunActive);
    EXPECT_EQ(w.seq.CurrentTest, nullptr);
    for (const auto &r : w.host.Records)
        EXPECT_FALSE(r->RunOpen) << r->Id;
}

// gtest test names may hold only letters, digits and underscores, so every other character of a
// scenario name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Table, SequencerRun, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             std::string n;
                             for (char c : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// Each request of a test gets one retry over a reset port; a second failure
// of the same test ends it and the run.
struct RetryCase {
    const char *fault;   // the request that fails
    const char *again;   // the request repeated after the reset
    Lines before;        // the test's requests up to the failure
    Lines after;         // what follows a successful repeat
    const char *line;    // status list and run log
    const char *box;
};

// A failed Start is repeated as a StartDelayed with zero delay; every other request is repeated as
// itself. after[0] is always the Reset.
const RetryCase kRetryCases[] = {
    {"Start", "StartDelayed", {"Start id=1 t=300"}, {"Reset", "StartDelayed d=0 id=1 t=300", "Result", "LogSize",
                                                    "LogData +0 0", "Clear"},
     "Start test command or Operator response command Failed: 6",
     "Start test command or Operator response command Failed: 6"},
    {"Result", "Result", {"Start id=1 t=300", "Result"}, {"Reset", "Result", "LogSize", "LogData +0 0", "Clear"},
     "Query test result command Failed: 6", "Query test result command failed: 6"},
    {"LogSize", "LogSize", {"Start id=1 t=300", "Result", "LogSize"}, {"Reset", "LogSize", "LogData +0 0", "Clear"},
     "Query log size command Failed: 6", "Query log size command Failed: 6"},
    {"LogData", "LogData", {"Start id=1 t=300", "Result", "LogSize", "LogData +0 0"},
     {"Reset", "LogData +0 0", "Clear"}, "Query log data command Failed: 6", "Query log data command Failed: 6"},
    {"Clear", "Clear", {"Start id=1 t=300", "Result", "LogSize", "LogData +0 0", "Clear"}, {"Reset", "Clear"},
     "Clear log command Failed: 6", "Clear log command Failed: 6"},
};

TEST(SequencerRetry, OneFailureIsRepeatedOverAResetPort)
{
    // Each row fails its request once. The repeat succeeds and the test passes, and only a lost
    // LogData piece leaves the log-data warning.
    for (const RetryCase &c : kRetryCases) {
        World w;
        w.link.Faults = {{c.fault, 1, COMM_NO_RESPONSE}};
        w.Run();
        EXPECT_EQ(w.link.Trace, Cat({kCycle, c.before, c.after})) << c.fault;
        EXPECT_EQ(w.host.Events, kDone) << c.fault;
        EXPECT_EQ(w.Counters(), "1:1/0/0/0/1 ") << c.fault;
        bool logWarning = std::string(c.fault) == "LogData";
        EXPECT_EQ(std::count(w.host.Status.begin(), w.host.Status.end(),
                             "> WARNING: Some log-data was lost due to communications issues!"),
                  logWarning ? 1 : 0)
            << c.fault;
    }
}

TEST(SequencerRetry, ASecondFailureEndsTheTestAndTheRun)
{
    for (const RetryCase &c : kRetryCases) {
        World w;
        w.Select({1, 2});
        // When the repeat is the same kind as the failing request, it is that kind's second use,
        // so the second fault is placed at 2. A failed Start repeats as StartDelayed, whose first
        // use fails.
        w.link.Faults = {{c.fault, 1, COMM_NO_RESPONSE}, {c.again, c.fault == std::string(c.again) ? 2 : 1,
                                                           COMM_NO_RESPONSE}};
        w.Run();
        // The trace stops right after the failed repeat, which is after[1].
        Lines expected = Cat({kCycle, c.before, {"Reset", c.after[1]}});
        EXPECT_EQ(w.link.Trace, expected) << c.fault;
        EXPECT_EQ(w.host.Events, (Lines {"run", "end", std::string("box: ") + c.box})) << c.fault;
        EXPECT_EQ(w.host.Status.back(), std::string(">") + c.line) << c.fault;
        const Lines &log = w.host.Records[0]->Log;
        EXPECT_EQ(Lines(log.end() - 4, log.end()),
                  (Lines {c.line, "Unknown: Communications issues caused this test to abort.", "", ""}))
            << c.fault;
        // Row 2 never starts, and neither record counts a run.
        EXPECT_EQ(w.Counters(), "1:0/0/0/0/0 2:0/0/0/0/0 ") << c.fault;
        EXPECT_FALSE(w.seq.RunActive);
    }
}

TEST(SequencerRetry, ALostLogPieceWarnsAndIsAskedForAgain)
{
    World w;
    w.link.Scripts[1] = {Passed(Filler(450))};
    // The second LogData fails. After a Reset, the piece at offset 200 is asked for again, and the
    // test passes with a warning in its log.
    w.link.Faults = {{"LogData", 2, COMM_INVALID_RESPONSE, false, true}};
    w.Run();
    EXPECT_EQ(w.link.Trace, Cat({kCycle, {"Start id=1 t=300", "Result", "LogSize", "LogData +0 200",
                                          "LogData +200 200", "Reset", "LogData +200 200", "LogData +400 50",
                                          "Clear"}}));
    EXPECT_EQ(w.Counters(), "1:1/0/0/0/1 ");
    const Lines &log = w.host.Records[0]->Log;
    EXPECT_NE(std::find(log.begin(), log.end(), "WARNING: Some log-data was lost due to communications issues!"),
              log.end());
}

TEST(SequencerRetry, TheRetryIsArmedAgainBeforeTheLogRequests)
{
    // The result query keeps the start's retry; the log requests arm it anew.
    World w;
    // Three different requests each fail once and each gets its own retry, because the log
    // requests arm the retry again after the result query.
    w.link.Faults = {{"Result", 1, COMM_NO_RESPONSE}, {"LogSize", 1, COMM_NO_RESPONSE},
                     {"Clear", 1, COMM_NO_RESPONSE}};
    w.Run();
    EXPECT_EQ(w.link.Trace, Cat({kCycle, {"Start id=1 t=300", "Result", "Reset", "Result", "LogSize", "Reset",
                                          "LogSize", "LogData +0 0", "Clear", "Reset", "Clear"}}));
    EXPECT_EQ(w.Counters(), "1:1/0/0/0/1 ");

    // After a retried start the result query has none left.
    World v;
    // The retried Start uses up the retry, so the failed result query ends the run.
    v.link.Faults = {{"Start", 1, COMM_NO_RESPONSE}, {"Result", 1, COMM_NO_RESPONSE}};
    v.Run();
    EXPECT_EQ(v.link.Trace, Cat({kCycle, {"Start id=1 t=300", "Reset", "StartDelayed d=0 id=1 t=300", "Result"}}));
    EXPECT_EQ(v.host.Events.back(), "box: Query test result command failed: 6");
}

// A test that did not end normally leaves its log on the instrument; the
// next test start is preceded by a clear whose outcome is only logged.
TEST(SequencerLeftLog, TheNextStartAfterAnInterruptedTestClearsTheLogFirst)
{
    // Each case first runs once to leave the instrument in some state. It then runs again on a
    // clean link and checks whether a Clear goes out between DeviceId and the start.
    const struct {
        const char *name;
        std::function<void(World &)> first; // the run before
        bool leftBehind;
        int clearStatus = COMM_OK;
    } cases[] = {
        {"a test that ended normally", [](World &) {}, false},
        {"abort during a log read",
         [](World &w) {
             w.link.Scripts[1] = {Passed(Filler(450))};
             w.AbortAt("LogData", 1);
         },
         true},
        {"abort at the last clear", [](World &w) { w.AbortAt("Clear", 1); }, false},
        {"abort at a last clear that fails",
         [](World &w) {
             w.link.Faults = {{"Clear", 1, COMM_NO_RESPONSE}};
             // Abort at the final Clear leaves no log behind when that Clear succeeds, but it does
             // when the Clear fails.
             w.AbortAt("Clear", 1);
         },
         true},
        {"a last clear that fails twice",
         [](World &w) { w.link.Faults = {{"Clear", 1, COMM_NO_RESPONSE}, {"Clear", 2, COMM_NO_RESPONSE}}; }, true},
        {"a test ended by a communications failure",
         [](World &w) { w.link.Faults = {{"Result", 1, COMM_NO_RESPONSE}, {"Result", 2, COMM_NO_RESPONSE}}; }, true},
        {"the link gone under a test",
         [](World &w) {
             w.link.OnRequest = [&w](const std::string &kind, int) {
                 if (kind == "Result")
                     w.seq.LinkGone();
             };
         },
         true},
        {"a refused clear is only logged",
         [](World &w) { w.link.Faults = {{"Result", 1, COMM_NO_RESPONSE}, {"Result", 2, COMM_NO_RESPONSE}}; }, true,
         COMM_REFUSED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        c.first(w);
        w.Run();
        ASSERT_FALSE(w.seq.RunActive);
        // Hooks, faults and logs are reset, so the second run's trace and status show only its own
        // work.
        w.link.OnRequest = nullptr;
        w.link.Faults.clear();
        w.link.Trace.clear();
        w.host.Status.clear();
        w.host.Events.clear();
        w.link.Scripts[1] = {Passed(Text("own line"))};
        // The chosen clear status is applied to the first Clear, which here is the Clear of the
        // left-behind log.
        if (c.clearStatus != COMM_OK)
            w.link.Faults = {{"Clear", 1, c.clearStatus, false, false}};
        w.Run();

        // "own line" with its NUL is 9 bytes.
        const Lines ownTest = Chain("Start id=1 t=300", {"LogData +0 9"});
        EXPECT_EQ(w.link.Trace, c.leftBehind ? Cat({kCycle, {"Clear"}, ownTest}) : Cat({kCycle, ownTest}));
        EXPECT_EQ(w.host.Events, kDone);
        Lines status = {"", "Running test 1 ..."};
        // The outcome of the extra Clear only adds a status line, and a failing status is printed
        // as its number.
        if (c.leftBehind)
            status.push_back(c.clearStatus == COMM_OK
                                 ? "> Log left by an interrupted test cleared."
                                 : kv::formatC("> Clearing the log left by an interrupted test failed: %d",
                                               c.clearStatus));
        status.insert(status.end(), {"own line", "Test 1 PASSED.", ""});
        EXPECT_EQ(w.host.Status, status);
    }
}

// Each control alone must give a block with one nonzero byte: flags as bits in bytes 6 and 7, lane
// indices copied as plain values into bytes 12 to 14.
TEST(DutCapsBlock, EachControlSetsItsOwnBit)
{
    struct Case {
        DutCapsInput in;
        int byte;
        uint8_t value;
    } cases[] = {
        {{.MultipleEdidSegments = true}, 6, 0x20}, {{.RepeaterNoDevices = true}, 6, 0x40},
        {{.MoreOutputPorts = true}, 6, 0x80},      {{.FixedTiming = true}, 7, 0x40},
        {{.PrintPackets = true}, 7, 0x80},         {{.Lane1Index = 2}, 12, 2},
        {{.Lane2Index = 10}, 13, 10},              {{.Lane4Index = 13}, 14, 13},
    };
    for (const Case &c : cases) {
        DutCapsBlock expected {};
        expected[c.byte] = c.value;
        EXPECT_EQ(BuildDutCapsBlock(c.in), expected) << c.byte << " " << int(c.value);
    }
}

TEST(Sequencer, CompletionsOutsideARunChangeNothing)
{
    World w;
    // Every completion handler is called with success, failure and out-of-range statuses while no
    // run is active. None of them may send a request, raise an event or write a status line.
    for (int status : {int(COMM_OK), int(COMM_NO_RESPONSE), int(COMM_LOG_OVERFLOW), 0, -1, 99}) {
        w.seq.RunFirmwareVersionDone(status);
        w.seq.ColorimetryDone(status);
        w.seq.DeviceIdDataDone(status);
        w.seq.StartTestDone(status);
        w.seq.TestResultDone(status);
        w.seq.LogSizeDone(status);
        w.seq.LogDataDone(status);
        w.seq.ClearLogDone(status);
    }
    EXPECT_TRUE(w.link.Trace.empty());
    EXPECT_TRUE(w.host.Events.empty());
    EXPECT_TRUE(w.host.Status.empty());
}

TEST(Sequencer, ALinkGoneDuringARunEndsItAsACommunicationsFailure)
{
    World w;
    // LinkGone during the result query ends the run with only run and end events and no box, and
    // the record logs the communications failure.
    w.link.OnRequest = [&w](const std::string &kind, int) {
        if (kind == "Result")
            w.seq.LinkGone();
    };
    w.Run();
    EXPECT_EQ(w.host.Events, (Lines {"run", "end"}));
    EXPECT_EQ(w.host.Records[0]->Log.end()[-3], "Unknown: Communications issues caused this test to abort.");
}

TEST(Sequencer, TheLargestLogWithAnOverflowIsReadWhole)
{
    World w;
    // 65535 bytes need 327 full 200-byte reads plus one of 135 at offset 65400, 328 in all. After
    // dropping the NUL, the line has 65534 characters, and the overflow warning follows a blank
    // line.
    FakeResult r = Passed(Filler(65535));
    r.Overflow = true;
    w.link.Scripts[1] = {r};
    w.Run();
    const Lines &t = w.link.Trace;
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string &l) { return l.rfind("LogData", 0) == 0; }), 328);
    EXPECT_EQ(t.end()[-2], "LogData +65400 135");
    EXPECT_EQ(t.back(), "Clear");
    EXPECT_EQ(w.host.Status[2], std::string(65534, 'x'));
    EXPECT_EQ(w.host.Status[4], "> WARNING: Log buffer overflow in TE was detected!");
    EXPECT_EQ(w.Counters(), "1:1/0/0/0/1 ");
}

TEST(Sequencer, ResultBytesOfAnyValueHaveOneOutcome)
{
    // Every code, negative steps and message bytes of every value.
    for (int code = 0; code < 256; ++code) {
        World w;
        FakeResult r = Code(static_cast<uint8_t>(code));
        r.Step = -3;
        r.Substep = -128;
        // (b * 37 + code) % 255 + 1 always lies in 1 to 255, so no message byte is NUL.
        for (int b = 1; b < 80; ++b)
            r.Message.push_back(static_cast<char>((b * 37 + code) % 255 + 1));
        // The extra Passed serves codes that ask for another result, such as 4 or 5. Every code
        // must still finish the run with exactly one counted run.
        w.link.Scripts[1] = {r, Passed()};
        w.Run();
        EXPECT_FALSE(w.seq.RunActive) << code;
        EXPECT_EQ(w.link.TwoInFlight, 0) << code;
        EXPECT_EQ(w.host.Events.back(), "box: Testing Sequence Complete.") << code;
        EXPECT_EQ(w.host.Records[0]->Runs, 1) << code;
        if (code == 0) {
            // Step -3 and substep -128 print as signed values in the failure line.
            EXPECT_EQ(w.host.Status[2].substr(0, 38), "Test 1 FAILED, step -3, substep -128: ");
        }
    }
}

} // namespace
} // namespace cts
