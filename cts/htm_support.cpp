/*
 * Builds the HTML test report as eight ordered line lists plus a scratch list: the constructor
 * loads a fixed template, the Add calls splice lines in at fixed positions or append them, and
 * Write joins everything. Write's order matters because Head opens a script element that stays
 * open through GeneralInfo, Summary, TestArrays and AllDetails, and Scripts closes it. Scripts
 * also opens the select element that Options fills and Tail closes. The positions 4, 11, 18 and
 * SummaryInsertAt count on the template's layout, so callers add test-equipment rows first, then
 * DUT rows, then body text, and call Write last.
 */
#include "cts/htm_support.h"
#include "cts/text_lines.h"

#include "cts/html_text.h"
#include "platform/c_format.h"

#include <QIODevice>
#include <cctype>

namespace {

// Compares text[at...] with word, folding only the text's characters to lower case, so word must
// already be lower case.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word)
{
    // Callers pass at as i + 1 with i < text.size(), so at never exceeds the size and the
    // subtraction cannot wrap; at == size gives 0 and returns false.
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

std::string Num(int value) { return kv::formatC("%i", value); }

} // namespace

HtmSupport::HtmSupport(const std::string &heading)
{
    // Index 4 is the title placeholder that SetTitle overwrites. The script element opened here
    // has no closing tag in Head; the arrays written after it are declared inside it.
    Head = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        "<title>",
        "Title here",
        "</title>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1252\">",
        "<script type=\"text/javascript\">",
        "",
        "var tbl_InternalStyleSheet =",
        "[",
        " '<style>',",
        " 'TABLE.DOCUMENT{width: 100%;}',",
        " 'TABLE.DOCUMENT TD.CONTENTS{border-right-style: solid;border-right-color: #000000;border-right-width: thin;}',",
        " 'P.CONTENTS{font-weight: bold;font-family: \"Arial\";font-size: 10pt;margin-left: 0.3cm;margin-top: 0.5cm;margin-bottom: 2cm;color: #000000;}',",
        " 'P.CONTENTS BUTTON{width: 120pt;height: 18pt;margin-top: 0.1cm;text-align: center;}',",
        " 'P.CONTENTS SELECT{font-weight: normal;font-family: \"Arial\";font-size: 8pt;width: 120pt;height: 100pt;margin-top: 0;text-align: left;}',",
        " 'P.COMPANYNAME{margin-top: 0;margin-bottom: 0.5cm;margin-left: 0.3cm;font-weight: medium;font-family: \"Arial\";font-size: 14pt;color: #000000;}',",
        " 'P.COMPANYINFO{margin-top: 0cm;margin-bottom: 0.5cm;margin-left: 0.5cm;font-weight: medium;font-family: \"Arial\";font-size: 10pt;color: #000000;}',",
        "\t'P.HEADING{background-color: #BBC3FF;margin-top: 0;margin-bottom: 0.5cm;margin-left: 0cm;font-weight: bold;font-family: \"Arial\";font-size: 16pt;color: #000000;}',",
        "\t'P.SUBHEADING{background-color: #BBC3FF;margin-top: 1.25cm;margin-bottom: 0.5cm;margin-left: 0.5cm;margin-right: 0;font-weight: bold;font-family: \"Arial\";font-size: 11pt;color: #000000;text-transform: uppercase;}',",
        "\t'P.FAILEDSUBHEADING{background-color: #F9A47F;margin-top: 0.5cm;margin-bottom: 0.5cm;margin-left: 1.5cm;margin-right: 0;font-weight: bold;font-family: \"Arial\";font-size: 11pt;color: #000000;}',",
        "\t'P.SUCCESSFULSUBHEADING{background-color: #DCFABC;margin-top: 0.5cm;margin-bottom: 0.5cm;margin-left: 1.5cm;    margin-right: 0;    font-weight: bold;font-family: \"Arial\";font-size: 11pt;color: #000000;}',",
        "\t'P.BODYTEXT{margin-top: 0;margin-bottom: 0.5cm;margin-left: 1.75cm;font-weight: medium;font-family: \"Arial\";font-size: 10pt;color: #000000;}',",
        "\t'TABLE.GENERAL{margin-top: 0;margin-bottom: 0.3cm;margin-left: 1.75cm;color: #000000;}',",
        "\t'TABLE.GENERAL TD{border-style: hidden;}',",
        "\t'TABLE.GENERAL TD.FIELDNAME{font-weight: bold;font-family: \"Arial\";font-size: 10pt;}',",
        "\t'TABLE.GENERAL TD.FIELDVALUE{font-weight: normal;font-family: \"Arial\";font-size: 10pt;}',",
        "\t'TABLE.TESTSUMMARY{margin-top: 0.3;margin-bottom: 0;margin-left: 2.5cm;color: #000000;width: 600;border-collapse: collapse;}',",
        "\t'TABLE.TESTSUMMARY BUTTON{width: 200pt;text-align: left;}',",
        "\t'TABLE.TESTSUMMARY TD{border-style: hidden;}',",
        "\t'TABLE.TESTSUMMARY TD.NAMEHEADING{font-weight: bold;font-family: \"Arial\";font-size: 10pt;text-transform: uppercase;background-color: #BBC3FF;}',",
        "\t'TABLE.TESTSUMMARY TD.RESULTHEADING{margin-left: 0;background-color: #BBC3FF;font-weight: bold;font-family: \"Arial\";font-size: 10pt;text-transform: uppercase;text-align: center;}',",
        "\t'TABLE.TESTSUMMARY TD.NAMEFAILED{background-color: #FECDC2;font-weight: normal;font-family: \"Arial\";font-size: 10pt;}',",
        "\t'TABLE.TESTSUMMARY TD.RESULTFAILED{background-color: #FECDC2;font-weight: normal;font-family: \"Arial\";font-size: 10pt;text-align: center;}',",
        "\t'TABLE.TESTSUMMARY TD.NAMESUCCESS{background-color: #EBFBED;font-weight: normal;font-family: \"Arial\";font-size: 10pt;}',",
        "\t'TABLE.TESTSUMMARY TD.RESULTSUCCESS{background-color: #EBFBED;font-weight: normal;font-family: \"Arial\";font-size: 10pt;text-align: center;}',",
        "\t'TABLE.TESTDETAILS{margin-top: 0;margin-bottom: 0.3cm;margin-left: 2.5cm;color: #000000;width: 600;border-collapse: collapse;}',",
        "\t'TABLE.TESTDETAILS TD{border-style: hidden;}',",
        "\t'TABLE.TESTDETAILS TD.HEADING{font-weight: bold;font-family: \"Arial\";font-size: 10pt;text-transform: uppercase;background-color: #BBC3FF;}',",
        "\t'TABLE.TESTDETAILS TD.CONTENT{font-weight: normal;font-family: \"Arial\";font-size: 8pt;}',",
        "\t'</style>'",
        "]",
        "",
        "var tbl_CompanyInfo =",
        "[",
        "\t'<p class=\"COMPANYNAME\">',",
        "\t'Korvane',",
        "\t'</p>',",
        "\t'<p class=\"COMPANYINFO\">',",
        "\t'1 Example Street',",
        "\t'<br>00000 Exampletown',",
        "\t'<br>Exampleland',",
        "\t'<br>Telephone: +00 0000 000000',",
        "\t'<br>Fax: +00 0000 000001',",
        "\t'<br>E-mail: <a href=\"mailto:info@example.com\">info@example.com</a>',",
        "\t'<br>Web: <a href=\"https://www.example.com/\">www.example.com</a>',",
        "\t'</p>'",
        "]",
    };
    // Template positions that the Add calls depend on: 4 is the BODYTEXT paragraph's closing tag,
    // 11 the DUT table's closing tag and 18 the test-equipment table's closing tag, before any
    // insertion.
    GeneralInfo = {
        "var tbl_GeneralInfo =",
        "[",
        "\t'<p class=\"SUBHEADING\" id=\"generalinfo\">General Information</p>',",
        "\t'<p class=\"BODYTEXT\">',",
        "\t'</p>',",
        "\t'<p class=\"SUBHEADING\">DP Sink DUT</p>',",
        "\t'<table class=\"GENERAL\" width=\"600\" cellpadding=\"0\" cellspacing=\"0\">',",
        "\t'<colgroup>',",
        "\t'<col width=\"150\">',",
        "\t'<col width=\"450\">',",
        "\t'</colgroup>',",
        "\t'</table>',",
        "\t'<p class=\"SUBHEADING\">DP Tavrin TE</p>',",
        "\t'<table class=\"GENERAL\" width=\"600\" cellpadding=\"0\" cellspacing=\"0\">',",
        "\t'<colgroup>',",
        "\t'<col width=\"150\">',",
        "\t'<col width=\"450\">',",
        "\t'</colgroup>',",
        "\t'</table>'",
        "]",
    };
    // Index 18 is the summary table's closing tag; SummaryInsertAt starts there so test rows go
    // between the header row and that tag.
    Summary = {
        "var tbl_TestSummary =",
        "[",
        "\t'<p class=\"SUBHEADING\" id=\"summary\">Test summary</p>',",
        "\t'<table class=\"TESTSUMMARY\" cellpadding=\"0\" cellspacing=\"0\">',",
        "\t'<colgroup>',",
        "\t'<col width=\"340\">',",
        "\t'<col width=\"60\">',",
        "\t'<col width=\"60\">',",
        "\t'<col width=\"80\">',",
        "\t'<col width=\"60\">',",
        "\t'</colgroup>',",
        "\t'<tr valign=\"middle\">',",
        "\t'<td width=\"340\" class=\"NAMEHEADING\">Test</td>',",
        "\t'<td width=\"60\" class=\"RESULTHEADING\">Passed</td>',",
        "\t'<td width=\"60\" class=\"RESULTHEADING\">Failed</td>',",
        "\t'<td width=\"80\" class=\"RESULTHEADING\">Timed out</td>',",
        "\t'<td width=\"60\" class=\"RESULTHEADING\">Skipped</td>',",
        "\t'</tr>',",
        "\t'</table>'",
        "]",
    };
    // GenerateCollection skips element 0 of every table after the first, so the "Test details"
    // heading that opens each tbl_Test array shows once in the all-details view. ListHandler uses
    // an option's value as an index into tbl_AllDetails. The list ends with an open select element
    // whose options are the Options lines.
    Scripts = {
        "function GenerateDocument (iTable)",
        "{",
        "    var loop;",
        "    var result = '';",
        "",
        "    for (loop in iTable)",
        "        result += iTable [loop];",
        "",
        "    return result;",
        "}",
        "",
        "function GenerateCollection (iTable)",
        "{",
        "    var loop;",
        "    var loop2;",
        "    var result = '';",
        "    var first = 1;",
        "",
        "    for (loop in iTable)",
        "    {",
        "        for (loop2 in iTable [loop])",
        "            if (first == 1 || loop2 != 0)",
        "                result += iTable [loop] [loop2];",
        "",
        "        first = 0;",
        "    }",
        "",
        "    return result;",
        "}",
        "",
        "function ShowDocument (iTable)",
        "{",
        "    document.getElementById ('document').innerHTML = GenerateDocument (iTable);",
        "}",
        "",
        "",
        "function ShowCollection (iTable)",
        "{",
        "    document.getElementById ('document').innerHTML = GenerateCollection (iTable);",
        "}",
        "",
        "function ShowPrinterFriendlyDocument ()",
        "{",
        "    document.open ();",
        "    document.write ('<p class=\"HEADING\" id=\"top\">&nbsp;&nbsp;" + heading + "</p>');",
        "    document.write (GenerateDocument (tbl_CompanyInfo));",
        "    document.write (GenerateDocument (tbl_InternalStyleSheet));",
        "    document.write (GenerateDocument (tbl_GeneralInfo));",
        "    document.write (GenerateCollection (tbl_AllDetails));",
        "    document.close ();",
        "}",
        "",
        "function ListHandler (iOptionValue)",
        "{",
        "    ShowDocument (tbl_AllDetails [iOptionValue]);",
        "}",
        "",
        "var styleloop;",
        "",
        "for (styleloop in tbl_InternalStyleSheet)",
        "{",
        "\tdocument.write (tbl_InternalStyleSheet [styleloop]);",
        "}",
        "",
        "</script>",
        "",
        "</head>",
        "<body onload=\"ShowDocument (tbl_TestSummary)\">",
        "<div>",
        "\t<p class=\"HEADING\" id=\"top\">&nbsp;&nbsp;" + heading + "</p>",
        "</div>",
        "<div>",
        "\t<table class=\"DOCUMENT\" cellpadding=\"0\" cellspacing=\"0\">",
        "\t\t<colgroup>",
        "\t\t<col width=\"200\">",
        "\t\t<col width=\"*\">",
        "\t\t</colgroup>",
        "\t\t<tr valign=\"top\">",
        "\t\t\t<td class=\"CONTENTS\">",
        "\t\t\t\t<p class=\"SUBHEADING\" style=\"margin-left: 0; margin-top: 0;\">",
        "\t\t\t\t\t&nbsp;&nbsp;&nbsp;Contents",
        "\t\t\t\t</p>",
        "\t\t\t\t<p class=\"CONTENTS\">",
        "\t\t\t\t\t<button onclick=\"ShowDocument (tbl_TestSummary)\">Test Summary</button>",
        "\t\t\t\t\t<br><button onclick=\"ShowDocument (tbl_GeneralInfo)\">General Information</button>",
        "\t\t\t\t\t<br><button onclick=\"ShowCollection (tbl_AllDetails)\">View all test details</button>",
        "\t\t\t\t\t<br><br>",
        "\t\t\t\t\tView details by test",
        "\t\t\t\t\t<br>",
        "\t\t\t\t\t<select id=\"testlist\" size=\"2\" onclick=\"ListHandler (document.getElementById ('testlist').value)\">",
    };
    // Closes the select left open at the end of Scripts, then the page; it comes after Options in
    // Write.
    Tail = {
        "\t\t\t\t\t</select>",
        "                  <br><br>",
        "\t\t\t\t\t<button onclick=\"ShowPrinterFriendlyDocument ()\">Printer Friendly</button>",
        "\t\t\t\t</p>",
        "",
        "\t\t\t\t<script type=\"text/javascript\">",
        "\t\t\t\t\tdocument.write (GenerateDocument (tbl_CompanyInfo));",
        "\t\t\t\t</script>",
        "\t\t\t</td>",
        "\t\t\t<td>",
        "\t\t\t\t<div id=\"document\">",
        "\t\t\t\t\t&nbsp;",
        "\t\t\t\t</div>",
        "\t\t\t</td>",
        "\t\t</tr>",
        "\t</table>",
        "</div>",
        "</body>",
        "</html>",
    };
}

// Head[4] is the "Title here" line between the title tags.
void HtmSupport::SetTitle(const std::string &text) { Head[4] = text; }

// The four row lines are inserted together at a fixed index, so a later row lands above the
// earlier ones. Every insertion into GeneralInfo at or below 18 moves the following lines down by
// the inserted count, and the fixed indices no longer point at the closing tags.
void HtmSupport::InsertTableRow(int at, const std::string &name, const std::string &value)
{
    GeneralInfo.insert(GeneralInfo.begin() + at,
                       {
                           "\t'<tr valign=\"middle\">',",
                           "\t'<td width=\"150\" class=\"FIELDNAME\">" + EscapeText(name) + "</td>',",
                           "\t'<td width=\"450\" class=\"FIELDVALUE\">" + EscapeText(value) + "</td>',",
                           "\t'</tr>',",
                       });
}

// Every test-equipment row is added before any DUT row, so index 18 stays
// inside the test-equipment table.
void HtmSupport::AddTeRow(const std::string &name, const std::string &value) { InsertTableRow(18, name, value); }

// Before the DUT table's closing tag. Each DUT row pushes the test-equipment table down by four
// lines, which is why all test-equipment rows must already be in place.
void HtmSupport::AddDutRow(const std::string &name, const std::string &value) { InsertTableRow(11, name, value); }

void HtmSupport::AddBodyText(const std::string &text)
{
    // The lines are inserted in reverse at index 4, so within one call they keep their order. For
    // example, "a\nb" inserts b, then a above it. The whole block still stands above the text of
    // earlier calls.
    Scratch = cts::SplitLines(text);
    for (auto it = Scratch.rbegin(); it != Scratch.rend(); ++it)
        GeneralInfo.insert(GeneralInfo.begin() + 4, "\t'" + EscapeText(*it) + "<br>',");
}

void HtmSupport::AddTest(const std::string &logText, const std::string &name, int skipped, int timedOut, int failed,
                         int passed)
{
    // n is the test's number, counting from 0. It names tbl_Test<n>, becomes the option value and
    // matches the entry's position in tbl_AllDetails, so ListHandler's index finds the right
    // array.
    const std::string n = Num(TestCount);
    // Any skipped, timed-out or failed count marks the test bad. For example, passed 5, failed 0,
    // timed out 0 and skipped 1 gets the failed colours.
    const bool bad = failed != 0 || timedOut != 0 || skipped != 0;
    const std::string result = bad ? "RESULTFAILED" : "RESULTSUCCESS";
    const std::string escapedName = EscapeText(name);

    TestArrays.push_back("var tbl_Test" + n + " =");
    TestArrays.push_back("[");
    TestArrays.push_back("\t'<p class=\"SUBHEADING\" id=\"details\">Test details</p>',");

    const Lines row = {
        "\t'<tr valign=\"middle\">',",
        std::string("\t'<td width=\"340\" class=\"") + (bad ? "NAMEFAILED" : "NAMESUCCESS") + "\">',",
        "\t'<button onclick=\"ShowDocument (tbl_Test" + n + ")\">" + escapedName + "</button>',",
        "\t'</td>',",
        "\t'<td width=\"60\" class=\"" + result + "\">" + Num(passed) + "</td>',",
        "\t'<td width=\"60\" class=\"" + result + "\">" + Num(failed) + "</td>',",
        "\t'<td width=\"80\" class=\"" + result + "\">" + Num(timedOut) + "</td>',",
        "\t'<td width=\"60\" class=\"" + result + "\">" + Num(skipped) + "</td>',",
        "\t'</tr>',",
    };
    // Rows go in at the running position rather than before the closing tag found by search. With
    // nine lines per row, the first test fills 18..26 and the next starts at 27, so the summary
    // keeps call order.
    Summary.insert(Summary.begin() + SummaryInsertAt, row.begin(), row.end());
    SummaryInsertAt += static_cast<int>(row.size());

    // The subheading's id differs only between failed and successful tests.
    TestArrays.push_back(bad ? "\t'<p class=\"FAILEDSUBHEADING\" id=\"test2\">" + escapedName + "</p>',"
                             : "\t'<p class=\"SUCCESSFULSUBHEADING\" id=\"test1\">" + escapedName + "</p>',");
    TestArrays.insert(TestArrays.end(), {
                                            "\t'<table class=\"TESTDETAILS\" cellpadding=\"0\" cellspacing=\"0\">',",
                                            "\t'<colgroup>',",
                                            "\t'<col width=\"150\">',",
                                            "\t'<col width=\"150\">',",
                                            "\t'<col width=\"150\">',",
                                            "\t'<col width=\"150\">',",
                                            "\t'</colgroup>',",
                                            "\t'<tr valign=\"middle\">',",
                                            "\t'<td width=\"150\" class=\"HEADING\">Passed " + Num(passed) + "</td>',",
                                            "\t'<td width=\"150\" class=\"HEADING\">Failed " + Num(failed) + "</td>',",
                                            "\t'<td width=\"150\" class=\"HEADING\">Timed out " + Num(timedOut) +
                                                "</td>',",
                                            "\t'<td width=\"150\" class=\"HEADING\">Skipped " + Num(skipped) + "</td>',",
                                            "\t'</tr>',",
                                            "\t'<tr valign=\"middle\">',",
                                            "\t'<td colspan=\"4\" width=\"600\" class=\"CONTENT\">',",
                                            "\t'<br>',",
                                        });
    // Each log line becomes its own array element prefixed with a line break tag. It is
    // script-escaped only, so log text from outside must already be HTML-escaped.
    for (const std::string &line : cts::SplitLines(logText))
        TestArrays.push_back("\t'<br>" + EscapeText(line) + "',");
    // The last element has no trailing comma, closing the tbl_Test array literal.
    TestArrays.insert(TestArrays.end(), {"    '</td>',", "\t'</tr>',", "\t'</table>'", "]"});

    // The list box is HTML, not a script string: the name needs entities,
    // and a backslash before an apostrophe would show.
    Options.push_back(std::string(24, ' ') + "<option value=\"" + n + "\">" + cts::HtmlEscape(name) + "</option>");
    // Entries get a trailing comma; Write strips the one on the last entry.
    AllDetails.push_back("\ttbl_Test" + n + ",");
    ++TestCount;
}

bool HtmSupport::Write(QIODevice &file)
{
    // Drops the comma of the final entry. This edits AllDetails in place, so Write is called once;
    // a second call would wrap the list again. With no tests the result is an empty array.
    if (!AllDetails.empty() && !AllDetails.back().empty())
        AllDetails.back().pop_back();
    AllDetails.insert(AllDetails.begin(), {"var tbl_AllDetails =", "["});
    AllDetails.push_back("]");
    // The order keeps the arrays inside the script element opened by Head and the options inside
    // the select opened by Scripts.
    for (const Lines *list : {&Head, &GeneralInfo, &Summary, &TestArrays, &AllDetails, &Scripts, &Options, &Tail})
        if (!WriteLines(file, *list))
            return false;
    return true;
}

bool HtmSupport::WriteLines(QIODevice &file, const Lines &list)
{
    // The whole list is built in one buffer with CR LF after each line, including the last.
    std::string bytes;
    for (const std::string &line : list) {
        bytes += line;
        bytes += "\r\n";
    }
    // A short write counts as failure; Write stops at the first failing list and returns false.
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::string HtmSupport::EscapeText(std::string_view text)
{
    std::string out;
    // Leaves some room for escapes so most texts need no reallocation.
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // A backslash and a single quote would otherwise end or alter the single-quoted script
        // string.
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (c == '<' && (StartsWithNoCase(text, i + 1, "/script") || StartsWithNoCase(text, i + 1, "!--"))) {
            out += "<\\";
        } else if (u < 0x20 && c != '\t') {
            out += kv::formatC("\\x%.2X", u);
        } else {
            out += c;
        }
    }
    return out;
}

