// File > Save Report, the report-data dialog and the About box offscreen:
// the file name rules, the overwrite question, failures that save nothing,
// the opener, and the questions of Clear Results Grid and closing that
// go on only after a real save.
#include "main_form_fixture.h"

#include "cts/ui/report_options.h"
#include "cts/ui/src_about_form.h"
#include "cts/ui/test_list_page.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Answers the report-data dialog through onDialog. The file opener and the clock are replaced, so
// no viewer starts and every run gets the same report time.
class ReportTest : public MainFormTest {
protected:
    void SetUp() override
    {
        // Created without show: the tests call the menu handlers directly and need no start-up.
        Create();
        // Records each path that would be opened instead of starting a viewer.
        form->OpenReportFile = [this](const QString &path) { opened << path; };
        // A constant clock, so the page's "Report generated" line can be matched exactly. tm_mon
        // counts from zero.
        form->ReportClock = [] {
            std::tm t {};
            t.tm_year = 2026 - 1900;
            t.tm_mon = 11;
            t.tm_mday = 12;
            t.tm_hour = 21;
            t.tm_min = 4;
            t.tm_sec = 5;
            return t;
        };
        // Answers only the report-data dialog. Any other dialog returns at once, and ExecDialog
        // rejects it if it is still visible.
        onDialog = [this](QDialog &d) {
            auto *options = qobject_cast<TReportOptions *>(&d);
            if (!options)
                return;
            // The memo is captured before fill runs, so a test sees the text the dialog preset on
            // showing.
            memoAtShow << options->MEMO_Comments->toPlainText();
            if (fill)
                fill(*options);
            // A null fileName leaves the edit with whatever the previous showing left there. An
            // empty, non-null one would clear it.
            if (!fileName.isNull())
                options->ED_SaveFile->setText(fileName);
            // Save stays disabled while the file edit is empty. In that case the dialog is left
            // open and ExecDialog rejects it.
            if (options->BTN_Save->isEnabled())
                options->BTN_Save->click();
        };
    }

    QString Path(const QString &name) const { return QDir(dir_.path()).filePath(name); }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Appends straight to the list page's records and returns the new record so a test can set its
    // results.
    UCTSTest &AddRecord(int id, const std::string &name)
    {
        form->TestListPage->TestRecords.push_back(std::make_unique<UCTSTest>(id, name, id));
        return *form->TestListPage->TestRecords.back();
    }

    QTemporaryDir dir_;
    QString fileName; // typed into "Save to File:"; null: leave as is
    std::function<void(TReportOptions &)> fill;
    QStringList opened;
    QStringList memoAtShow;
};

TEST_F(ReportTest, FormsAreCreatedInTheProgramsOrder)
{
    // children() keeps the order in which the children were parented, so the indexes show that the
    // about form, the report form and the options form were created in that order.
    const QObjectList children = form->children();
    const qsizetype about = children.indexOf(form->SrcAboutForm);
    const qsizetype report = children.indexOf(form->ReportOptions);
    ASSERT_GE(about, 0);
    EXPECT_LT(about, report);
    EXPECT_LT(report, children.indexOf(form->OptionsForm));
}

TEST_F(ReportTest, FileNameRules)
{
    // A name with no extension gets ".HTM", while "lower.htm" is kept as typed. In
    // "dotted.d/inner" the dot belongs to the folder, so ".HTM" is still appended.
    const struct Case {
        const char *typed;
        const char *written;
        bool exists;       // the written name exists beforehand
        int answer;        // to the overwrite question, 0 when none comes
        bool saved;
    } cases[] = {
        {"plain", "plain.HTM", false, 0, true},
        {"again", "again.HTM", true, kv::PB_Yes, true},
        {"kept", "kept.HTM", true, kv::PB_Cancel, false},
        {"lower.htm", "lower.htm", true, 0, true},
        {"dotted.d/inner", "dotted.d/inner.HTM", false, 0, true},
    };
    // The folder must exist before its case runs, or that file could not be created.
    QDir(dir_.path()).mkdir(QStringLiteral("dotted.d"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        opened.clear();
        // Reset so that each case shows whether this save alone set it.
        form->ReportSaved = false;
        const QString written = Path(QString::fromLatin1(c.written));
        if (c.exists)
            Put(written, "old");
        // An answer of 0 queues nothing. A question that came anyway would then fail the count
        // check below.
        if (c.answer)
            prompter.queueAnswer(c.answer);
        fileName = Path(QString::fromLatin1(c.typed));
        form->MENU_SaveReportClick();

        const auto questions = prompter.recordsOf(kv::PromptKind::Question);
        if (c.answer) {
            ASSERT_EQ(questions.size(), 1u);
            // The question names only the file name, without its folder.
            EXPECT_EQ(questions[0].text, QStringLiteral("The file '") + QFileInfo(written).fileName() +
                                             QStringLiteral("' already exists.\r\n\r\nOverwrite?"));
            EXPECT_EQ(questions[0].buttons, kv::PB_Yes | kv::PB_Cancel);
        } else {
            EXPECT_TRUE(questions.empty());
        }
        EXPECT_EQ(form->ReportSaved, c.saved);
        if (c.saved) {
            // The opener receives the absolute path of the written file, once per save.
            EXPECT_EQ(opened, QStringList {QFileInfo(written).absoluteFilePath()});
            EXPECT_TRUE(Read(written).startsWith("<!DOCTYPE HTML PUBLIC"));
        } else {
            EXPECT_TRUE(opened.isEmpty());
            // Cancel at the overwrite question leaves the old contents untouched.
            EXPECT_EQ(Read(written), "old");
        }
    }
}

TEST_F(ReportTest, CancelledDialogSavesNothing)
{
    form->ReportSaved = false;
    fileName = Path("never.htm");
    // Replaces the handler from SetUp so Save is never clicked, and ExecDialog then rejects the
    // dialog.
    onDialog = [](QDialog &) {}; // closed without Save Report
    form->MENU_SaveReportClick();
    EXPECT_FALSE(QFile::exists(Path("never.htm")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(form->ReportSaved);
    // Not even an error box appears: cancelling is silent.
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ReportTest, UnwritableTargetsSayWhyAndOpenNothing)
{
    // Root ignores permissions, so a folder in the way stands for a file
    // that cannot be written.
    QDir(dir_.path()).mkdir(QStringLiteral("taken.htm"));
    // Two ways to fail are checked: a folder where the file should go, and a parent folder that
    // does not exist.
    for (const QString &target : {Path("taken.htm"), Path("missing/r.htm")}) {
        SCOPED_TRACE(target.toStdString());
        prompter.clear();
        form->ReportSaved = false;
        fileName = target;
        form->MENU_SaveReportClick();
        const auto boxes = prompter.recordsOf(kv::PromptKind::Plain);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Unable to create file. Report not saved.");
        EXPECT_FALSE(form->ReportSaved);
        EXPECT_TRUE(opened.isEmpty());
    }
    // The save did not remove or replace the folder standing in the way.
    EXPECT_TRUE(QFileInfo(Path("taken.htm")).isDir());
}

TEST_F(ReportTest, FolderWithANonLatinName)
{
    const QString folder = QStringLiteral("Отчёт レポート");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(folder));
    fileName = Path(folder + QStringLiteral("/report"));
    form->MENU_SaveReportClick();
    // "report" has no extension, so ".HTM" is appended to exactly the path that was typed.
    const QString written = fileName + QStringLiteral(".HTM");
    EXPECT_TRUE(form->ReportSaved);
    EXPECT_EQ(opened, QStringList {written});
    EXPECT_FALSE(Read(written).isEmpty());
}

TEST_F(ReportTest, PageHoldsTheDialogsTextsAndTheRecords)
{
    // The version characters appear on the page joined by dots, as "4.1.2".
    form->InstrumentVersion = {'4', '1', '2'};
    UCTSTest &failed = AddRecord(7, "7 - (5.4.1.2) Unpacking \x96 Least Packed TU");
    failed.Failed = 1;
    failed.Log = {"<b>Test FAILED, step 1, substep 2: lane &lt;0&gt;.</b>"};
    // Added after id 7 but with a lower id. The page lists records by id, so 3 comes before 7.
    AddRecord(3, "3 - Passing").Passed = 2;
    fill = [](TReportOptions &o) {
        o.ED_DUT_DeviceName->setText(QStringLiteral("Panel \"A\""));
        o.ED_REF_Serial->setText(QStringLiteral("SN-1"));
        o.MEMO_Comments->setPlainText(QStringLiteral("It's \"quoted\" & <b>not bold</b>\nsecond line"));
    };
    fileName = Path("page.html");
    form->MENU_SaveReportClick();
    ASSERT_TRUE(form->ReportSaved);
    ASSERT_EQ(memoAtShow.size(), 1);
    // Each showing presets the memo with this text before the operator types.
    EXPECT_EQ(memoAtShow[0], "Report created using the Korvane DisplayPort Tavrin Software 3.3.9");

    const QByteArray page = Read(Path("page.html"));
    // The title is built from the device name, with the quotes as &quot; and CRLF line ends.
    EXPECT_TRUE(page.contains("<title>\r\nPanel &quot;A&quot; Compliance Test Report\r\n</title>"));
    // The comments are HTML-escaped and then written as quoted script strings. The apostrophe gets
    // a backslash, and each memo line ends in <br>.
    EXPECT_TRUE(page.contains("\t'It\\'s &quot;quoted&quot; &amp; &lt;b&gt;not bold&lt;/b&gt;<br>',\r\n"
                              "\t'second line<br>',\r\n"));
    EXPECT_TRUE(page.contains("\t'Report generated 2026-12-12, 21:04.05<br>',"));
    EXPECT_TRUE(page.contains("class=\"FIELDVALUE\">4.1.2</td>"));
    EXPECT_TRUE(page.contains("class=\"FIELDVALUE\">SN-1</td>"));
    // Windows-1252 bytes, the en dash as 0x96; id order.
    const qsizetype test0 = page.indexOf("var tbl_Test0 =");
    const qsizetype test1 = page.indexOf("var tbl_Test1 =");
    // The tables and headings are numbered from 0 and 1 in id order. Each table comes before its
    // own heading, so the sequence runs table 0, heading test1, table 1, heading test2.
    const qsizetype passing = page.indexOf("SUCCESSFULSUBHEADING\" id=\"test1\">3 - Passing");
    EXPECT_LT(test0, passing);
    EXPECT_LT(passing, test1);
    EXPECT_LT(test1, page.indexOf("FAILEDSUBHEADING\" id=\"test2\">7 - (5.4.1.2) Unpacking \x96"));
    // The log line is copied as HTML and not escaped again, with a leading <br>.
    EXPECT_TRUE(page.contains("\t'<br><b>Test FAILED, step 1, substep 2: lane &lt;0&gt;.</b>',"));
}

TEST_F(ReportTest, ReportDialog)
{
    TReportOptions &o = *form->ReportOptions;
    EXPECT_EQ(o.windowTitle(), "Additional Data for Report");
    // An empty file edit keeps Save disabled, both at the start and after the text is cleared.
    EXPECT_FALSE(o.BTN_Save->isEnabled());
    o.ED_SaveFile->setText(QStringLiteral("x"));
    EXPECT_TRUE(o.BTN_Save->isEnabled());
    o.ED_SaveFile->clear();
    EXPECT_FALSE(o.BTN_Save->isEnabled());

    // "...": the save dialog through the prompter, its choice into the edit.
    prompter.queueFileName(Path("chosen.HTM"));
    // The "..." button asks the prompter for a file name and puts the queued choice into the edit.
    o.Button1->click();
    const auto dialogs = prompter.recordsOf(kv::PromptKind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Choose save file ...");
    EXPECT_EQ(dialogs[0].filter, "HTML File (*.HTM *.htm *.html *.HTML);;Plain Text File (*.TXT *.txt)");
    EXPECT_EQ(dialogs[0].suffixes, QStringList {"HTM"});
    EXPECT_EQ(o.ED_SaveFile->text(), Path("chosen.HTM"));
    // Nothing is queued this time, so the dialog counts as cancelled.
    o.Button1->click(); // cancelled: the edit keeps its text
    EXPECT_EQ(o.ED_SaveFile->text(), Path("chosen.HTM"));

    // The comments are preset at every showing; the other texts persist.
    fill = [](TReportOptions &d) {
        d.ED_DUT_Serial->setText(QStringLiteral("kept"));
        d.MEMO_Comments->setPlainText(QStringLiteral("typed"));
    };
    form->MENU_SaveReportClick();
    fill = nullptr;
    form->MENU_SaveReportClick();
    ASSERT_EQ(memoAtShow.size(), 2);
    // The second showing preset the memo again over "typed", while the serial edit kept its text.
    EXPECT_EQ(memoAtShow[1], memoAtShow[0]);
    EXPECT_EQ(o.ED_DUT_Serial->text(), "kept");
}

TEST_F(ReportTest, ClearResultsAndCloseGoOnOnlyAfterARealSave)
{
    // One record with a result, so Clear Results Grid and closing both ask whether to save first.
    AddRecord(2, "2 - T").Passed = 1;
    form->ReportSaved = false;

    // "Yes, save" into a target that cannot be written: the results stay.
    QDir(dir_.path()).mkdir(QStringLiteral("taken.htm"));
    fileName = Path("taken.htm");
    // Yes to saving first, but the save into the folder fails, so the grid keeps its record.
    prompter.queueAnswer(kv::PB_Yes);
    form->TestListPage->BTN_ClearTestResults->click();
    EXPECT_EQ(form->TestListPage->TestRecords.size(), 1u);
    prompter.queueAnswer(kv::PB_Yes);
    // Closing is refused in the same way, because nothing was really saved.
    EXPECT_FALSE(form->close());

    // Saved for real: the grid is cleared.
    fileName = Path("grid.htm");
    prompter.queueAnswer(kv::PB_Yes);
    form->TestListPage->BTN_ClearTestResults->click();
    EXPECT_TRUE(form->TestListPage->TestRecords.empty());
    EXPECT_TRUE(form->ReportSaved);
    EXPECT_TRUE(Read(Path("grid.htm")).contains("2 - T"));

    // Closing after a real save goes on.
    form->ReportSaved = false;
    fileName = Path("close.htm");
    prompter.queueAnswer(kv::PB_Yes);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(QFile::exists(Path("close.htm")));
    // Two opens: grid.htm and close.htm. The failed saves opened nothing.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(ReportTest, AboutBox)
{
    EXPECT_EQ(TSrcAboutForm::GetProgramVersion(), "3.3.9");
    bool closedByButton = false;
    onDialog = [&](QDialog &d) {
        auto *about = qobject_cast<TSrcAboutForm *>(&d);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), "Tavrin CTS with HDCP");
        EXPECT_EQ(about->size(), QSize(336, 155));
        EXPECT_EQ(about->LBL_AppVer->text(), "Application Version 3.3.9");
        // Button1 hides the box with the result Rejected.
        about->Button1->click();
        closedByButton = !about->isVisible() && about->result() == QDialog::Rejected;
    };
    form->About1->trigger();
    EXPECT_TRUE(closedByButton);
    // Only the about box reached onDialog, under its object name.
    EXPECT_EQ(dialogsShown, QStringList {"SrcAboutForm"});
}

} // namespace
