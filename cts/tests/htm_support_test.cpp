// The HTML test report: the template's fixed lines against a copy written
// from the page description, where the variable lines go, the escaping,
// and what a hostile text can do to the written page.
#include "cts/htm_support.h"
#include "cts/text_lines.h"
#include "cts/test_record.h"
#include "cts/test_report.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Lines = HtmSupport::Lines;

// The lists of data/report_template.txt with the heading put in.
std::map<std::string, Lines> TemplateFixture(const std::string &heading)
{
    // Opens the template copy from the test data folder; if it fails to open, the check fails but
    // the loop runs over nothing and every list looked up later comes back empty.
    QFile file(QStringLiteral(KV_TEST_DATA_DIR "/report_template.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<std::string, Lines> lists;
    Lines *current = nullptr;
    for (const std::string &raw : cts::SplitLines(file.readAll().toStdString())) {
        // A line beginning "@@ " starts a new list named by the rest of that line; operator[]
        // creates it, and the pointer stays valid as later lists are added because a std::map
        // never moves its elements.
        if (raw.rfind("@@ ", 0) == 0) {
            current = &lists[raw.substr(3)];
            continue;
        }
        // Lines before the first "@@ " marker belong to no list and are dropped.
        if (!current)
            continue; // the file's own comment
        std::string line = raw;
        // Only the first "@HEADING@" in a line is replaced; 9 is the length of "@HEADING@".
        if (size_t at = line.find("@HEADING@"); at != std::string::npos)
            line.replace(at, 9, heading);
        current->push_back(line);
    }
    return lists;
}

// Writes the page into an in-memory buffer and returns its bytes, so a test can search the whole
// page text without a file on disk.
std::string Written(HtmSupport &page)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(page.Write(buffer));
    return buffer.data().toStdString();
}

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // Searching again from at + 1 counts overlapping hits, so Count("aaa", "aa") is 2; comparing
    // the count of "\n" with that of "\r\n" shows that every line feed ends a CRLF pair.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps bytes such as 0x96 out of the negative range that
    // std::tolower does not accept.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

cts::TestReportData SampleData()
{
    cts::TestReportData d;
    d.DutDeviceName = "Panel";
    d.DutModel = "M1";
    d.DutSerial = "S1";
    d.DutDriver = "D1";
    d.RefModel = "TE-M";
    d.RefSerial = "TE-S";
    d.RefDriver = "TE-D";
    d.Comments = "first\r\nsecond";
    // The three characters are printed dot-joined, "4.1.2", under TE Firmware Version.
    d.InstrumentVersion = {'4', '1', '2'};
    d.ProgramVersion = "3.3.9";
    // tm_year counts from 1900 and tm_mon from 0, so these fields print as "2026-12-12, 08:07.06"
    // in the report body.
    d.LocalTime.tm_year = 2026 - 1900;
    d.LocalTime.tm_mon = 11;
    d.LocalTime.tm_mday = 12;
    d.LocalTime.tm_hour = 8;
    d.LocalTime.tm_min = 7;
    d.LocalTime.tm_sec = 6;
    return d;
}

// Fills in the four result counts and the log lines of a new record; the id is passed twice to the
// constructor.
std::unique_ptr<UCTSTest> Record(int id, const std::string &name, int passed, int failed, int timedOut,
                                 int skipped, std::vector<std::string> log = {})
{
    auto r = std::make_unique<UCTSTest>(id, name, id);
    r->Passed = passed;
    r->Failed = failed;
    r->TimedOut = timedOut;
    r->Skipped = skipped;
    r->Log = std::move(log);
    return r;
}

} // namespace

TEST(HtmSupport, FixedLinesMatchTheTemplate)
{
    HtmSupport page("My Heading");
    auto fixture = TemplateFixture("My Heading");
    EXPECT_EQ(page.Head, fixture["Head"]);
    EXPECT_EQ(page.GeneralInfo, fixture["GeneralInfo"]);
    EXPECT_EQ(page.Summary, fixture["Summary"]);
    EXPECT_EQ(page.Scripts, fixture["Scripts"]);
    EXPECT_EQ(page.Tail, fixture["Tail"]);
    // The sizes catch a template copy that lost or gained lines, which the equality checks above
    // would not notice on their own.
    EXPECT_EQ(page.Head.size(), 59u);
    EXPECT_EQ(page.Scripts.size(), 90u);
    EXPECT_EQ(page.Tail.size(), 19u);
    EXPECT_TRUE(page.Options.empty() && page.AllDetails.empty() && page.TestArrays.empty());
    // Until a test is added, result rows go in before index 18 of Summary.
    EXPECT_EQ(page.SummaryInsertAt, 18);
    EXPECT_EQ(page.TestCount, 0);
}

TEST(HtmSupport, OneTestAddsOnlyTitleAndTestLines)
{
    HtmSupport page("H");
    auto fixture = TemplateFixture("H");
    page.SetTitle("T");
    // The log ends with CRLF, yet only two log lines appear below: a final line break makes no
    // empty last line.
    page.AddTest("line one\r\nline two\r\n", "It's", 0, 1, 0, 3);

    Lines head = fixture["Head"];
    // Index 4 of Head is the title line that SetTitle replaces; no other fixed line changes.
    head[4] = "T";
    EXPECT_EQ(page.Head, head);
    EXPECT_EQ(page.GeneralInfo, fixture["GeneralInfo"]);

    Lines summary = fixture["Summary"];
    // A timed-out count with no failure still gives the FAILED classes, and the name is escaped
    // for the quoted script string.
    const Lines row = {
        "\t'<tr valign=\"middle\">',",
        "\t'<td width=\"340\" class=\"NAMEFAILED\">',",
        "\t'<button onclick=\"ShowDocument (tbl_Test0)\">It\\'s</button>',",
        "\t'</td>',",
        "\t'<td width=\"60\" class=\"RESULTFAILED\">3</td>',",
        "\t'<td width=\"60\" class=\"RESULTFAILED\">0</td>',",
        "\t'<td width=\"80\" class=\"RESULTFAILED\">1</td>',",
        "\t'<td width=\"60\" class=\"RESULTFAILED\">0</td>',",
        "\t'</tr>',",
    };
    // Nine row lines go in at 18, so the next row's insert point moves to 18 + 9 = 27.
    summary.insert(summary.begin() + 18, row.begin(), row.end());
    EXPECT_EQ(page.Summary, summary);
    EXPECT_EQ(page.SummaryInsertAt, 27);

    // A failed test's subheading carries id "test2"; the log starts with an empty "<br>" line
    // before its own lines, and the last array entry has no trailing comma.
    const Lines details = {
        "var tbl_Test0 =",
        "[",
        "\t'<p class=\"SUBHEADING\" id=\"details\">Test details</p>',",
        "\t'<p class=\"FAILEDSUBHEADING\" id=\"test2\">It\\'s</p>',",
        "\t'<table class=\"TESTDETAILS\" cellpadding=\"0\" cellspacing=\"0\">',",
        "\t'<colgroup>',",
        "\t'<col width=\"150\">',",
        "\t'<col width=\"150\">',",
        "\t'<col width=\"150\">',",
        "\t'<col width=\"150\">',",
        "\t'</colgroup>',",
        "\t'<tr valign=\"middle\">',",
        "\t'<td width=\"150\" class=\"HEADING\">Passed 3</td>',",
        "\t'<td width=\"150\" class=\"HEADING\">Failed 0</td>',",
        "\t'<td width=\"150\" class=\"HEADING\">Timed out 1</td>',",
        "\t'<td width=\"150\" class=\"HEADING\">Skipped 0</td>',",
        "\t'</tr>',",
        "\t'<tr valign=\"middle\">',",
        "\t'<td colspan=\"4\" width=\"600\" class=\"CONTENT\">',",
        "\t'<br>',",
        "\t'<br>line one',",
        "\t'<br>line two',",
        "    '</td>',",
        "\t'</tr>',",
        "\t'</table>'",
        "]",
    };
    EXPECT_EQ(page.TestArrays, details);
    // The list box is HTML: the apostrophe stays as it is.
    EXPECT_EQ(page.Options, Lines {std::string(24, ' ') + "<option value=\"0\">It's</option>"});
    EXPECT_EQ(page.AllDetails, Lines {"\ttbl_Test0,"});
}

TEST(HtmSupport, WriteJoinsTheListsInOrderWithCrLf)
{
    HtmSupport page("H");
    page.AddTest("", "A", 0, 0, 0, 1);
    page.AddTest("", "B", 0, 0, 0, 1);
    const std::string text = Written(page);

    // The expected page is the lists in this order, with the AllDetails block between TestArrays
    // and Scripts, and each line ended by CRLF.
    Lines expected;
    for (const Lines *list : {&page.Head, &page.GeneralInfo, &page.Summary, &page.TestArrays})
        expected.insert(expected.end(), list->begin(), list->end());
    // Write itself wraps the AllDetails entries in "var tbl_AllDetails =" and brackets and drops
    // the comma of the last entry, so "\ttbl_Test1" ends the array without one.
    expected.insert(expected.end(), {"var tbl_AllDetails =", "[", "\ttbl_Test0,", "\ttbl_Test1", "]"});
    for (const Lines *list : {&page.Scripts, &page.Options, &page.Tail})
        expected.insert(expected.end(), list->begin(), list->end());
    std::string joined;
    for (const std::string &line : expected)
        joined += line + "\r\n";
    EXPECT_EQ(text, joined);
    EXPECT_EQ(Count(text, "\n"), Count(text, "\r\n"));
}

TEST(HtmSupport, EscapeText)
{
    const std::string longLine(5000, 'x');
    // Backslashes are doubled and apostrophes prefixed; "</script" in any case becomes "<\/" and
    // "<!--" becomes "<\!--", while unfinished forms stay; control characters other than tab
    // become \xHH in upper-case hex; bytes of 0x80 and above pass unchanged, and the long line
    // shows there is no length limit.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"it's", "it\\'s"},
        {"a\\b", "a\\\\b"},
        {"\\'", "\\\\\\'"},
        {"</script>", "<\\/script>"},
        {"</ScRiPt x", "<\\/ScRiPt x"},
        {"<!-- c -->", "<\\!-- c -->"},
        {"</scrip", "</scrip"},
        {"<!-", "<!-"},
        {"a\rb\nc\x01", "a\\x0Db\\x0Ac\\x01"},
        {"tab\there", "tab\there"},
        {"\x96\xe9\xff", "\x96\xe9\xff"},
        {"'" + longLine, "\\'" + longLine},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmSupport::EscapeText(c.in), c.out) << c.in.substr(0, 40);
}

TEST(TextLines, SplitAtCrLfOrCrLf)
{
    // CR, LF and CRLF each end one line, and a final break adds no empty line, so "\n" gives one
    // empty line and "" gives none.
    EXPECT_EQ(cts::SplitLines(""), Lines {});
    EXPECT_EQ(cts::SplitLines("a\r\nb\rc\nd"), (Lines {"a", "b", "c", "d"}));
    EXPECT_EQ(cts::SplitLines("a\r\n\r\nb\r\n"), (Lines {"a", "", "b"}));
    EXPECT_EQ(cts::SplitLines("\n"), Lines {""});
}

TEST(TestReport, RowsBodyAndTitleInThePagesOrder)
{
    auto page = cts::BuildTestReport(SampleData(), {});
    // The title is the DUT device name followed by " Compliance Test Report".
    EXPECT_EQ(page->Head[4], "Panel Compliance Test Report");
    const auto row = [](const std::string &name, const std::string &value) {
        return Lines {
            "\t'<tr valign=\"middle\">',",
            "\t'<td width=\"150\" class=\"FIELDNAME\">" + name + "</td>',",
            "\t'<td width=\"450\" class=\"FIELDVALUE\">" + value + "</td>',",
            "\t'</tr>',",
        };
    };
    Lines expected = TemplateFixture("DisplayPort Sink Compliance Test Report")["GeneralInfo"];
    Lines te, dut;
    for (const auto &r : {row("Model", "TE-M"), row("Serial Number", "TE-S"), row("Driver Version", "TE-D"),
                          row("CTS Gui Version", "3.3.9"), row("TE Firmware Version", "4.1.2")})
        te.insert(te.end(), r.begin(), r.end());
    for (const auto &r : {row("DeviceName", "Panel"), row("Model", "M1"), row("Serial Number", "S1"),
                          row("Driver Version", "D1")})
        dut.insert(dut.end(), r.begin(), r.end());
    // The inserts go from the highest index down, te at 18, then dut at 11, then the body at 4, so
    // each index still points into untouched template lines.
    expected.insert(expected.begin() + 18, te.begin(), te.end());
    expected.insert(expected.begin() + 11, dut.begin(), dut.end());
    // tm_mon 11 prints as month 12, and the comment text "first\r\nsecond" becomes one line per
    // part, each ended by "<br>".
    const Lines body = {"\t'Report generated 2026-12-12, 08:07.06<br>',", "\t'<br><br>',", "\t'first<br>',",
                        "\t'second<br>',"};
    expected.insert(expected.begin() + 4, body.begin(), body.end());
    EXPECT_EQ(page->GeneralInfo, expected);
}

TEST(TestReport, NoRecordsGiveOneSuccessfulPlaceholder)
{
    auto page = cts::BuildTestReport(SampleData(), {});
    // With no records, one placeholder test named "No Tests Executed." with all counts 0 is added,
    // and its row uses the SUCCESS classes.
    EXPECT_EQ(page->TestCount, 1);
    // The row starts at index 18: 19 is the name cell, 20 its button, 21 closes the cell, and 22
    // to 25 hold the four counts.
    EXPECT_EQ(page->Summary[19], "\t'<td width=\"340\" class=\"NAMESUCCESS\">',");
    EXPECT_EQ(page->Summary[20], "\t'<button onclick=\"ShowDocument (tbl_Test0)\">No Tests Executed.</button>',");
    for (int i = 22; i < 26; ++i)
        EXPECT_NE(page->Summary[i].find("class=\"RESULTSUCCESS\">0<"), std::string::npos) << i;
    // In the detail array, index 3 is the subheading and 20 is the first log line, after the empty
    // "<br>" at 19.
    EXPECT_EQ(page->TestArrays[3], "\t'<p class=\"SUCCESSFULSUBHEADING\" id=\"test1\">No Tests Executed.</p>',");
    EXPECT_EQ(page->TestArrays[20], "\t'<br>No Tests Executed.',");
}

TEST(TestReport, RecordsInIdOrderWithTheirLogs)
{
    auto late = Record(129, "129 - Late", 3, 0, 1, 0, {"<b>Run</b>", "x &lt; y"});
    auto early = Record(5, "5 - Early \x96 dash", 2, 0, 0, 0);
    // The records are handed over in the order 129, 5 and come out sorted by id; option values and
    // tbl_Test numbers follow the sorted place, 0 and 1, not the id.
    auto page = cts::BuildTestReport(SampleData(), {late.get(), early.get()});
    ASSERT_EQ(page->TestCount, 2);
    EXPECT_EQ(page->Options[0], std::string(24, ' ') + "<option value=\"0\">5 - Early \x96 dash</option>");
    EXPECT_EQ(page->Options[1], std::string(24, ' ') + "<option value=\"1\">129 - Late</option>");
    const std::string arrays = [&] {
        std::string s;
        for (const auto &l : page->TestArrays)
            s += l + "\n";
        return s;
    }();
    EXPECT_LT(arrays.find("var tbl_Test0"), arrays.find("5 - Early"));
    EXPECT_LT(arrays.find("var tbl_Test1"), arrays.find("129 - Late"));
    EXPECT_NE(arrays.find("\t'<p class=\"FAILEDSUBHEADING\" id=\"test2\">129 - Late</p>',\n"), std::string::npos);
    // Log lines keep their markup: "<b>" and "&lt;" pass through as they are.
    EXPECT_NE(arrays.find("\t'<br>',\n\t'<br><b>Run</b>',\n\t'<br>x &lt; y',\n    '</td>',\n"), std::string::npos);
}

TEST(TestReport, EmptyDeviceNameKeepsTheLeadingSpace)
{
    cts::TestReportData d = SampleData();
    d.DutDeviceName.clear();
    // No trimming is done: an empty device name leaves the leading space of the suffix.
    EXPECT_EQ(cts::BuildTestReport(d, {})->Head[4], " Compliance Test Report");
}

TEST(TestReport, InstrumentVersionOnlyWhenFullyRead)
{
    EXPECT_EQ(cts::InstrumentVersionText({'4', '1', '2'}), "4.1.2");
    // A zero in any of the three characters gives an empty text, and the report still shows the
    // row with an empty value.
    EXPECT_EQ(cts::InstrumentVersionText({0, 0, 0}), "");
    EXPECT_EQ(cts::InstrumentVersionText({'4', 0, '2'}), "");
    cts::TestReportData d = SampleData();
    d.InstrumentVersion = {'3', '3', 0};
    auto page = cts::BuildTestReport(d, {});
    const Lines &g = page->GeneralInfo;
    // Finds the field name cell; the value cell is the next line.
    auto it = std::find(g.begin(), g.end(), "\t'<td width=\"150\" class=\"FIELDNAME\">TE Firmware Version</td>',");
    ASSERT_NE(it, g.end());
    EXPECT_EQ(*(it + 1), "\t'<td width=\"450\" class=\"FIELDVALUE\"></td>',");
}

TEST(TestReport, HostileTextsLeaveOnlyTheTemplatesScripts)
{
    // The text mixes an apostrophe, a backslash, a double quote, closing and opening script tags
    // in two cases, a comment opener, an ampersand, a control byte and two high bytes.
    const std::string hostile = "x'\\\"</script><script>alert(1)</SCRIPT><!--&\x01\x96\xff";
    cts::TestReportData d = SampleData();
    d.DutDeviceName = hostile;
    d.RefSerial = hostile;
    d.Comments = hostile + "\r\n" + std::string(3000, 'c');
    // A log line as a record holds it: outside text already escaped, its
    // own markup kept.
    auto record = Record(1, "1 - T", 0, 1, 0, 0, {"<b>Test FAILED: </script><!--'\\</b>", std::string(4000, 'L')});
    auto page = cts::BuildTestReport(d, {record.get()});
    const std::string text = Written(*page);
    const std::string lower = Lower(text);
    // Only the template's own two script blocks open and close; every "<script" and "</script"
    // from the texts was escaped.
    EXPECT_EQ(Count(lower, "<script"), 2u);
    EXPECT_EQ(Count(lower, "</script"), 2u);
    EXPECT_EQ(Count(text, "<!--"), 0u);
    EXPECT_EQ(Count(text, "<title>"), 1u);
    EXPECT_EQ(Count(text, "</title>"), 1u);
    // In the script arrays the device name is HTML-escaped (" to &quot;, < to &lt;, > to &gt;) and
    // also escaped for a quoted string, with the apostrophe and backslash prefixed.
    EXPECT_NE(text.find("x\\'\\\\&quot;&lt;/script&gt;"), std::string::npos);
    // Long texts are carried in full, with no truncation.
    EXPECT_NE(text.find(std::string(3000, 'c')), std::string::npos);
    EXPECT_NE(text.find("\t'<br>" + std::string(4000, 'L') + "',\r\n"), std::string::npos);
    // Every line of the script arrays is a whole string: no raw line break
    // or control character entered one (the title is no script).
    EXPECT_EQ(Count(text, "\x01"), 1u);
    // The title gets HTML escaping only: its apostrophe and backslash stay single, and its raw
    // \x01 is the one counted above.
    EXPECT_NE(text.find("<title>\r\nx'\\&quot;&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(Count(text, "\n"), Count(text, "\r\n"));
}
