/*
 * Builds the report page from the dialog's data and the test records. It sorts its own copy of the
 * record pointers by id and escapes every outside text for the equipment and device rows and the
 * body. It then adds one section per record, or a single placeholder section when there are none.
 */
#include "cts/test_report.h"

#include "cts/html_text.h"
#include "cts/test_record.h"
#include "platform/c_format.h"

#include <algorithm>

namespace cts {

std::string InstrumentVersionText(const std::array<char, 3> &version)
{
    // A 0 in any of the three positions means there is no version to show.
    if (std::find(version.begin(), version.end(), '\0') != version.end())
        return {};
    // Example: {'1','0','7'} gives "1.0.7".
    return std::string(1, version[0]) + "." + version[1] + "." + version[2];
}

std::unique_ptr<HtmSupport> BuildTestReport(const TestReportData &data, std::vector<const UCTSTest *> records)
{
    // The vector is taken by value, so the caller's order is untouched. Equal ids keep their given
    // order.
    std::stable_sort(records.begin(), records.end(),
                     [](const UCTSTest *a, const UCTSTest *b) { return a->Id < b->Id; });
    auto page = std::make_unique<HtmSupport>("DisplayPort Sink Compliance Test Report");
    page->SetTitle(HtmlEscape(data.DutDeviceName) + " Compliance Test Report");

    page->AddTeRow("TE Firmware Version", HtmlEscape(InstrumentVersionText(data.InstrumentVersion)));
    page->AddTeRow("CTS Gui Version", HtmlEscape(data.ProgramVersion));
    page->AddTeRow("Driver Version", HtmlEscape(data.RefDriver));
    page->AddTeRow("Serial Number", HtmlEscape(data.RefSerial));
    page->AddTeRow("Model", HtmlEscape(data.RefModel));

    page->AddDutRow("Driver Version", HtmlEscape(data.DutDriver));
    page->AddDutRow("Serial Number", HtmlEscape(data.DutSerial));
    page->AddDutRow("Model", HtmlEscape(data.DutModel));
    page->AddDutRow("DeviceName", HtmlEscape(data.DutDeviceName));

    const std::tm &t = data.LocalTime;
    page->AddBodyText(HtmlEscape(data.Comments));
    page->AddBodyText("<br>");
    // The local time is printed exactly as given, with tm_year + 1900 and tm_mon + 1.
    page->AddBodyText(kv::formatC("Report generated %.4i-%.2i-%.2i, %.2i:%.2i.%.2i", t.tm_year + 1900,
                                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec));

    if (records.empty())
        page->AddTest("No Tests Executed.", "No Tests Executed.", 0, 0, 0, 0);
    for (const UCTSTest *r : records)
        page->AddTest(r->GetLogText(), r->Name, r->Skipped, r->TimedOut, r->Failed, r->Passed);
    return page;
}

} // namespace cts
