// The firmware-update dialog and the main window's round trip around it,
// offscreen, against the simulated instrument and a stand-in updater.
#include "console/ui/tests/solvard_fixture.h"

#include "console/dp_protocol.h"
#include "console/dp_scheduler.h"
#include "console/serial_port.h"
#include "console/ui/dp_firmware_update.h"
#include "console/ui/main_page.h"
#include "platform/serial_device.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Text of the warning box a successful run must raise, with the title "Attention"; only the
// successful-run test compares against it.
const char kSuccessBox[] = "Update successful.\nPlease reset the device before continuing.";

class FirmwareUpdateTest : public SolvardTest {
protected:
    // Members are initialised in declaration order, and work is declared before record_, so the
    // temporary directory already exists when RecordPath is called here.
    FirmwareUpdateTest() : record_("VARNHALT_STANDIN_RECORD", RecordPath().toUtf8()) {}

    // Connected to the instrument; the dialog starts the stand-in and runs
    // onDialog while it is shown.
    void Connect()
    {
        // One port is offered, backed by inst, so Create connects to it and the dialog's port
        // combo shows this name.
        Offer({{"Simulated instrument", &inst}});
        Create();
        ASSERT_TRUE(form->Connected);
        Dialog().UpdaterPath = QStringLiteral(KV_VARNHALT_STANDIN);
        // Stands in for the blocking modal loop. It counts each showing in shown, shows the
        // dialog, runs onDialog synchronously and hides it again. Returning 0 lets the main window
        // continue its round trip at once, with no user to close the dialog.
        Dialog().ExecModal = [this](TDPFirmwareUpdate &d) {
            ++shown;
            d.show();
            if (onDialog)
                onDialog(d);
            d.hide();
            return 0;
        };
    }
    TDPFirmwareUpdate &Dialog() { return *form->DPFirmwareUpdate; }
    // Lives inside the temporary directory, so each test starts without a record; an absent file
    // means the updater never ran.
    QString RecordPath() const { return work.filePath(QStringLiteral("record")); }
    // A "firmware" file holding the stand-in's script.
    QString Script(const QString &text, const QString &name = QStringLiteral("fw.hex"))
    {
        // The name is a parameter so a test can use spaces and quotes and check that the path
        // reaches the updater as a single argument.
        const QString path = work.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return path;
    }
    // Chooses the script, runs the round trip and clicks "&Update...".
    void Update(const QString &script)
    {
        // The queued name answers the open-file prompt that btnUpdateFirmwareClick raises before
        // the dialog is shown.
        prompter.queueFileName(Script(script));
        onDialog = [](TDPFirmwareUpdate &d) { d.btnUpdateFirmware->click(); };
        form->btnUpdateFirmwareClick();
    }
    // A missing or unreadable record gives an empty list. Skipping empty parts drops the empty
    // entry after the trailing newline.
    QStringList Record() const
    {
        QFile f(RecordPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList Lines()
    {
        QStringList out;
        for (int i = 0; i < Dialog().lbTextOut->count(); ++i)
            out << Dialog().lbTextOut->item(i)->text();
        return out;
    }
    // The controls the dialog disables while the updater runs, and whether
    // the dialog itself is enabled.
    std::vector<bool> Enabled()
    {
        // The order is: dialog, explore, close, update, port combo. After a finished run the tests
        // expect {true, true, true, false, true}, that is, everything enabled except the Update
        // button.
        TDPFirmwareUpdate &d = Dialog();
        return {d.isEnabled(), d.btnExplore->isEnabled(), d.btnClose->isEnabled(), d.btnUpdateFirmware->isEnabled(),
                d.cbComPort->isEnabled()};
    }
    // Sends a firmware-version query through the main window's protocol. True means the port was
    // reopened after the round trip and the instrument answers.
    bool CommandWorks()
    {
        char version[3];
        return form->Protocol->get_fw_version(version);
    }

    sim::Instrument inst;
    QTemporaryDir work;
    kvtest::EnvGuard record_;
    // Runs while the dialog is visible; left empty, the dialog is hidden again immediately.
    std::function<void(TDPFirmwareUpdate &)> onDialog;
    int shown = 0;
};
} // namespace

TEST_F(FirmwareUpdateTest, UpdaterGetsItsArgumentsAndTheFreedPort)
{
    Connect();
    // Spaces and quotes in the name must survive unsplit and unescaped: the expected record lists
    // the path as one argument.
    const QString file = Script("exit 0\n", "new \"fw\" 1.hex");
    prompter.queueFileName(file);
    // A descriptor that would stay open across exec, as a library might leave one.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 3);
    onDialog = [&](TDPFirmwareUpdate &d) {
        EXPECT_EQ(d.windowTitle(), "Varnhalt v<Unknown> - Korvane");
        EXPECT_EQ(d.cbComPort->currentText(), "Simulated instrument");
        EXPECT_EQ(d.lblFirmwareFile->path(), file);
        // The poller is already gone while the dialog is shown, so nothing else uses the port
        // while the updater runs.
        EXPECT_EQ(form->Scheduler, nullptr); // the poller stopped before
        EXPECT_TRUE(d.btnUpdateFirmware->isDefault());
        d.btnUpdateFirmware->click();
    };
    form->btnUpdateFirmwareClick();
    ::close(stray);
    ASSERT_EQ(shown, 1);

    // Eight uppercase hex digits. The same token is passed on its own and inside the message name
    // after -m.
    const QString h = Dialog().Token();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(h).hasMatch()) << h.toStdString();
    EXPECT_EQ(Dialog().MessageName, "VARNHALT." + h);
    const QStringList expected = {"arg -m",
                                  "arg VARNHALT." + h,
                                  "arg " + h,
                                  "arg -d",
                                  "arg " + QString::fromStdString(inst.devicePath()),
                                  "arg -f",
                                  "arg " + file,
                                  "fds 0 1 2", // nothing of Solvard's is inherited
                                  "stdout /dev/null",
                                  "cwd " + QDir::currentPath(),
                                  "port free"}; // Solvard had closed it
    EXPECT_EQ(Record(), expected);

    // Exactly one open-file prompt, with the HEX filter first, starting in the application's
    // directory (held in the record's text field).
    const auto files = prompter.recordsOf(kv::PromptKind::OpenFile);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filter, "Intel HEX file (*.hex);;All files (*)");
    EXPECT_EQ(files[0].text, QCoreApplication::applicationDirPath());
}

TEST_F(FirmwareUpdateTest, SuccessfulRunShowsProgressThenTheBoxAndTheConnectionComesBack)
{
    Connect();
    std::vector<int> progress;
    bool barShownAtStart = false;
    // Collects every value the bar takes, in order, to compare after the run.
    QObject::connect(Dialog().pbUpdate, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
    // Fires on the first inserted line, "Update started.", and checks that the bar is already
    // visible by then.
    QObject::connect(Dialog().lbTextOut->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (Lines().size() == 1)
            barShownAtStart = !Dialog().pbUpdate->isHidden();
    });
    // Kind 2 value 0 gives "Update started." The kind 3 messages report 0, 25, 50, 75 and 100.
    // Kind 2 value 3 gives the success line. The 0 report signals no change, so the collected
    // values start at 25.
    QString script = "msg 2 0\n";
    for (int p = 0; p <= 100; p += 25)
        script += QStringLiteral("msg 3 %1\n").arg(p);
    Update(script + "msg 2 3\nexit 0\n");

    EXPECT_TRUE(barShownAtStart);
    EXPECT_EQ(progress, (std::vector<int> {25, 50, 75, 100}));
    EXPECT_EQ(Lines(), (QStringList {"Update started.", "Update was successful. Please reset the device."}));
    const auto warnings = prompter.recordsOf(kv::PromptKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Attention");
    EXPECT_EQ(warnings[0].text, kSuccessBox);
    // After the run everything is unlocked again, except the Update button.
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, true, true, false, true}));

    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(CommandWorks());
    // The round trip rebuilds the poller after the updater, but leaves it switched off.
    ASSERT_NE(form->Scheduler, nullptr); // a new poller, switched off
    EXPECT_FALSE(form->Scheduler->get_enabled());
}

// Messages are read before the exit code is judged, so its line comes last.
TEST_F(FirmwareUpdateTest, ExitCodesAddTheirLines)
{
    Connect();
    const struct {
        const char *script;
        QStringList lines;
    } rows[] = {
        {"msg 2 0\nmsg 2 1\nexit -11\n",
         {"Update started.", "Error: Device detection failed.", "Error: varnhalt.exe failed to initialize."}},
        {"msg 1 4\nexit -10\n", {"Error: Corrupted file.", "Error: Internal error. System out of resources."}},
        {"msg 0 2\nexit 3\n",
         {"Error: Port used by another application. Please close the other application and try again."}},
        {"msg 2 0\nmsg 3 40\ncrash\n", {"Update started.", "Error: varnhalt.exe ended abnormally."}},
    };
    // The same dialog is reused for every row. Lines is compared with this row's lines only, so
    // each run starts from an empty list.
    for (const auto &r : rows) {
        Update(QString::fromLatin1(r.script));
        EXPECT_EQ(Lines(), r.lines) << r.script;
        EXPECT_EQ(Enabled(), (std::vector<bool> {true, true, true, false, true})) << r.script;
    }
    // Failed runs raise no warning box; only a success does.
    EXPECT_TRUE(prompter.recordsOf(kv::PromptKind::Warning).empty());
    EXPECT_TRUE(Errors().empty());
}

// The updater's longest line wraps inside the list instead of being cut.
TEST_F(FirmwareUpdateTest, LongLinesWrapInsideTheList)
{
    Connect();
    // The port-in-use message, from "msg 0 2", is the longest line the updater produces.
    prompter.queueFileName(Script("msg 0 2\nexit 3\n"));
    QRect item, view;
    int line = 0;
    // Measured while the dialog is shown, because ExecModal hides it as soon as onDialog returns.
    onDialog = [&](TDPFirmwareUpdate &d) {
        d.btnUpdateFirmware->click();
        ASSERT_EQ(d.lbTextOut->count(), 1);
        item = d.lbTextOut->visualItemRect(d.lbTextOut->item(0));
        view = d.lbTextOut->viewport()->rect();
        line = d.lbTextOut->fontMetrics().height();
    };
    form->btnUpdateFirmwareClick();
    // The item must fit inside the viewport's width, and its height must be at least two text
    // lines, which shows it wrapped instead of being cut.
    EXPECT_TRUE(view.contains(item)) << item.width() << " in " << view.width();
    EXPECT_GE(item.height(), 2 * line);
}

TEST_F(FirmwareUpdateTest, UnknownOrMalformedMessagesChangeNothing)
{
    Connect();
    // Kind 5, values out of each kind's range, and an incomplete tail.
    Update("msg 5 1\nmsg 0 3\nmsg 2 4\nmsg 1 0\nmsg 3 101\nmsg 3 -1\nmsg -1 0\nbytes 02 00 00 00 00\nexit 1\n");
    EXPECT_TRUE(Lines().isEmpty());
    // No valid progress arrived, so the bar stays hidden at 0.
    EXPECT_TRUE(Dialog().pbUpdate->isHidden());
    EXPECT_EQ(Dialog().pbUpdate->value(), 0);
    EXPECT_TRUE(CommandWorks());
}

TEST_F(FirmwareUpdateTest, WhileTheUpdaterRunsTheDialogIsLockedAndCannotClose)
{
    Connect();
    std::vector<bool> during;
    bool visibleAfterClose = false;
    // Runs on the first line, while the script is held at "await". It records the locked state,
    // tries reject and close, and checks that the dialog stays up. It then creates the record's
    // ".go" file so the script can continue to its exit.
    QObject::connect(Dialog().lbTextOut->model(), &QAbstractItemModel::rowsInserted, [&] {
        during = Enabled();
        Dialog().reject();
        Dialog().close();
        visibleAfterClose = Dialog().isVisible();
        QFile go(RecordPath() + ".go");
        go.open(QIODevice::WriteOnly);
    });
    Update("msg 2 0\nawait\nexit 0\n");
    // Even the dialog itself is disabled, not just its controls.
    EXPECT_EQ(during, (std::vector<bool> {false, false, false, false, false}));
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(Enabled(), (std::vector<bool> {true, true, true, false, true}));
}

TEST_F(FirmwareUpdateTest, AnUpdaterThatCannotStartGivesItsErrorNumber)
{
    Connect();
    // Written by QFile, so it is not executable and cannot be started.
    const QString notExecutable = Script("exit 0\n", "varnhalt");
    const struct {
        QString path;
        int error;
    } rows[] = {{work.filePath("missing/varnhalt"), 2}, {notExecutable, 13}};
    for (const auto &r : rows) {
        // Clears the prompts, so Errors holds only this row's box.
        prompter.clear();
        Dialog().UpdaterPath = r.path;
        Update("exit 0\n");
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].text, QStringLiteral("varnhalt.exe couldn't be started (error %1)").arg(r.error));
        EXPECT_TRUE(Lines().isEmpty());
    }
    // Neither path ever started anything, so no record was written; the port is still reopened
    // afterwards.
    EXPECT_TRUE(Record().isEmpty());
    EXPECT_TRUE(CommandWorks());
}

TEST_F(FirmwareUpdateTest, NoPortOrNoFileIsSaidAndNothingStarts)
{
    Connect();
    prompter.queueFileName(Script("exit 0\n"));
    onDialog = [&](TDPFirmwareUpdate &d) {
        // Index -1 means no port is selected, which gives the first box. Restoring the port and
        // clearing the file then gives the second box.
        d.cbComPort->setCurrentIndex(-1);
        d.btnUpdateFirmwareClick();
        d.cbComPort->setCurrentIndex(0);
        d.lblFirmwareFile->setPath(QString());
        d.btnUpdateFirmwareClick();
    };
    form->btnUpdateFirmwareClick();
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0].text, "Communication port not selected.");
    EXPECT_EQ(Errors()[1].text, "Please select the firmware file first.");
    // Both refusals happen before any launch.
    EXPECT_TRUE(Record().isEmpty());
}

TEST_F(FirmwareUpdateTest, CancelledFileChoiceShowsNothingAndReopensThePort)
{
    Connect();
    form->btnUpdateFirmwareClick(); // no file queued: the choice is cancelled
    // With the file choice cancelled, the dialog is never shown, but the port is reopened and a
    // switched-off poller is rebuilt anyway.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(Record().isEmpty());
    EXPECT_TRUE(CommandWorks());
    ASSERT_NE(form->Scheduler, nullptr);
    EXPECT_FALSE(form->Scheduler->get_enabled());
}

// The port cannot be opened again after the updater: the instrument shows
// as lost, as after a hang-up, until the port is picked again.
TEST_F(FirmwareUpdateTest, PortTakenMeanwhileShowsTheInstrumentLost)
{
    Connect();
    const QString connectedText = form->lblFWVersion->text();
    // A second opener of the instrument's device. It takes the port while the dialog is shown, so
    // the main window's reopen after the updater fails.
    auto holder = std::make_unique<kv::SerialDevice>();
    prompter.queueFileName(Script("exit 0\n"));
    // An ASSERT failure here only returns from the lambda; the checks below still run.
    onDialog = [&](TDPFirmwareUpdate &) { ASSERT_TRUE(holder->open(inst.devicePath())); };
    form->btnUpdateFirmwareClick();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "Failed to restore communications.");
    // A failed reopen clears the port, the poller and the connected state, the same as after a
    // hang-up.
    EXPECT_EQ(form->Port, nullptr);
    EXPECT_EQ(form->Scheduler, nullptr);
    EXPECT_FALSE(form->Connected);
    EXPECT_EQ(form->lblFWVersion->text(), "NOT CONNECTED.");
    EXPECT_TRUE(form->FWVersionIsRed());
    EXPECT_TRUE(form->btnRefreshVersion->isHidden());
    EXPECT_EQ(form->StatusText(0), "");

    prompter.clear();
    // With no port, commands from the main page get the no-connection box.
    form->MainPage->btnUpdateLinkStatus->click();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "No device connection.\nPlease select a COM port to connect to a source device.");

    // Releasing the port and picking the first offered port again restores everything, including
    // the firmware version text shown before.
    holder.reset();
    prompter.clear();
    Pick(0);
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(form->lblFWVersion->text(), connectedText);
    EXPECT_FALSE(form->FWVersionIsRed());
    EXPECT_NE(form->Scheduler, nullptr);
    EXPECT_TRUE(CommandWorks());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FirmwareUpdateTest, DialogLayout)
{
    // Created without connecting: the title has no version part, unlike the "v<Unknown>" title
    // shown once connected.
    Create();
    TDPFirmwareUpdate &d = Dialog();
    EXPECT_EQ(d.windowTitle(), "Varnhalt - Korvane");
    EXPECT_EQ(d.size(), QSize(396, 256));
    EXPECT_EQ(d.btnUpdateFirmware->text(), "&Update...");
    EXPECT_EQ(d.btnClose->text(), "&Close");
    EXPECT_EQ(d.btnExplore->text(), "...");
    EXPECT_EQ(d.pbUpdate->minimum(), 0);
    EXPECT_EQ(d.pbUpdate->maximum(), 100);
    EXPECT_TRUE(d.pbUpdate->isHidden());
    EXPECT_EQ(QFileInfo(d.UpdaterPath).fileName(), "varnhalt");
    EXPECT_EQ(QFileInfo(d.UpdaterPath).absolutePath(), QCoreApplication::applicationDirPath());
}
