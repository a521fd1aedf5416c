#pragma once
// The HTML test report: a self-contained page whose content lives in
// JavaScript arrays of HTML fragments. Nine line lists are filled from a
// fixed template and written in a fixed order. Texts are Windows-1252
// bytes; every line is written with CR LF.
//
// Texts passed in are script-escaped here (EscapeText) but not
// HTML-escaped: text from outside the program must go through
// cts::HtmlEscape before it is handed over.
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

class HtmSupport {
public:
    using Lines = std::vector<std::string>;

    // heading: the program's own text, put in unescaped at its two places.
    explicit HtmSupport(const std::string &heading);

    Lines Head;
    Lines Scripts;
    Lines Tail;
    Lines Options;
    Lines AllDetails;
    Lines TestArrays;
    Lines Summary;
    Lines GeneralInfo;
    Lines Scratch; // working list, never written
    int SummaryInsertAt = 18;
    int TestCount = 0;

    // The page title, as given (already HTML-escaped by the caller).
    void SetTitle(const std::string &text);
    // One row of the test-equipment or the DUT table; a later row stands
    // above the earlier ones.
    void AddTeRow(const std::string &name, const std::string &value);
    void AddDutRow(const std::string &name, const std::string &value);
    // The text's lines (CR, LF or CR LF breaks) into the general
    // information paragraph, above the lines of earlier calls.
    void AddBodyText(const std::string &text);
    // One test: its summary row, its details array, its list entry.
    void AddTest(const std::string &logText, const std::string &name, int skipped, int timedOut, int failed,
                 int passed);
    // Finishes tbl_AllDetails and writes the page; false when a write fails.
    bool Write(QIODevice &file);

    // For a text inside a single-quoted script string: a backslash before
    // \ and ', "</script" and "<!--" broken up so they cannot end the script
    // element, control characters as \xHH escapes (a raw line break would
    // end the string). No length limit.
    static std::string EscapeText(std::string_view text);

private:
    static bool WriteLines(QIODevice &file, const Lines &list);
    void InsertTableRow(int at, const std::string &name, const std::string &value);
};
