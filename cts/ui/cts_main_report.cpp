// File > Save Report and Help > About: the main form's glue to the report
// page, the report-data dialog and the About box.
#include "cts/test_report.h"
#include "cts/ui/cts_main_form.h"
#include "cts/ui/report_options.h"
#include "cts/ui/src_about_form.h"
#include "cts/ui/test_list_page.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QUrl>

namespace {

// Fills a zeroed tm with the local time using localtime_r, the reentrant POSIX call.
std::tm LocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return local;
}

// Converts each text from the report-options dialog to CP1252 bytes for the report. The comments
// come from the memo's plain text.
cts::TestReportData CollectReportData(const TReportOptions &options)
{
    cts::TestReportData d;
    d.DutDeviceName = kv::toCp1252(options.ED_DUT_DeviceName->text());
    d.DutModel = kv::toCp1252(options.ED_DUT_CustomerModel->text());
    d.DutSerial = kv::toCp1252(options.ED_DUT_Serial->text());
    d.DutDriver = kv::toCp1252(options.ED_DUT_Driver->text());
    d.RefModel = kv::toCp1252(options.ED_REF_CustomerModel->text());
    d.RefSerial = kv::toCp1252(options.ED_REF_Serial->text());
    d.RefDriver = kv::toCp1252(options.ED_REF_Driver->text());
    d.Comments = kv::toCp1252(options.MEMO_Comments->toPlainText());
    return d;
}

} // namespace

// The About box is shown only when the form has one.
void TCTSMainForm::About1Click()
{
    if (SrcAboutForm)
        ExecDialog(*SrcAboutForm);
}

// Presets the comments, runs the options dialog, settles the file name and builds the report from
// every test record. It then writes the file in one step, opens it and marks the report as saved.
// A rejected dialog or an empty name returns before anything is written.
void TCTSMainForm::MENU_SaveReportClick()
{
    if (!ReportOptions)
        return;
    const std::string version = TSrcAboutForm::GetProgramVersion();
    // Set before the dialog runs, so the dialog can offer the program version as its starting
    // comment.
    ReportOptions->PresetComments =
        QStringLiteral("Report created using the Korvane DisplayPort Tavrin Software ") + kv::fromCp1252(version);
    if (ExecDialog(*ReportOptions) != QDialog::Accepted)
        return;
    QString path = ReportOptions->GetReportFileName();
    if (path.isEmpty())
        return;
    // Only the file's own name counts: a dot in a folder name is no extension.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        // For example, C:/out.v2/report becomes C:/out.v2/report.HTM, while C:/out/report.txt is
        // kept as typed. The overwrite question is asked only for a name that got the extension
        // here.
        path += QStringLiteral(".HTM");
        if (QFileInfo::exists(path) &&
            Prompter.question(QStringLiteral("The file '") + QFileInfo(path).fileName() +
                                  QStringLiteral("' already exists.\r\n\r\nOverwrite?"),
                              kv::PB_Yes | kv::PB_Cancel) != kv::PB_Yes)
            return;
    }

    cts::TestReportData data = CollectReportData(*ReportOptions);
    data.InstrumentVersion = InstrumentVersion;
    data.ProgramVersion = version;
    // When ReportClock is set, it replaces the system clock, so a report can carry a fixed time.
    data.LocalTime = ReportClock ? ReportClock() : LocalNow();
    // The report gets raw pointers; the test-list page keeps ownership of the records.
    std::vector<const UCTSTest *> records;
    for (const auto &record : TestListPage->TestRecords)
        records.push_back(record.get());
    std::unique_ptr<HtmSupport> page = cts::BuildTestReport(data, std::move(records));

    // The old file stays until the new one is complete.
    QSaveFile file(path);
    // If open, write or commit fails, QSaveFile drops its temporary file, so the existing file
    // stays as it was and one message is shown.
    if (!file.open(QIODevice::WriteOnly) || !page->Write(file) || !file.commit()) {
        Prompter.plain(QStringLiteral("Unable to create file. Report not saved."));
        return;
    }
    // The absolute path is what gets opened, through the OpenReportFile hook when set and the
    // desktop handler otherwise.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (OpenReportFile)
        OpenReportFile(absolute);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
    // Set only after the file has been written and opened.
    ReportSaved = true;
}
