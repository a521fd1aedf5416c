// The connection sequence against the simulated instrument on a
// pseudo-terminal, announced to the port list as the operator's port.
#include "main_form_fixture.h"

#include "cts/ui/main_form_widgets.h"
#include "link/kv_comm.h"
#include "link/ser_io.h"
#include "sim/instrument.h"
#include "tests/pty_pair.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Converts the simulator's device path for the helpers that take a QString, such as UseInstrument,
// OfferPorts and Store.
QString PathOf(const sim::Instrument &i) { return QString::fromStdString(i.devicePath()); }

// Each test builds and starts its own main window. The helpers below wait on what the window
// shows, and on what the simulator saw as commands.
class ConnectionTest : public MainFormTest {
protected:
    // The base setup runs first, then the probe default is set. A test that wants the probe
    // answered or silent overrides it before starting.
    void SetUp() override
    {
        MainFormTest::SetUp();
        // A refused probe saves its time-out; silence is tested on its own.
        instrument.setLegacyProbe(sim::LegacyProbe::Refuse);
    }
    void StartOn(const sim::Instrument &i) { StartOn(PathOf(i)); }
    // The path overload lets a test point the window at a port that is not the simulator, such as
    // a missing path or a symbolic link. The port is set before Start, so the connection sequence
    // sees it from the beginning.
    void StartOn(const QString &path)
    {
        UseInstrument(path);
        Start();
    }
    // Both conditions must hold: the pages are visible and the not-connected panel is hidden.
    bool PagesShown() const { return form->TC_Pages->isVisible() && !form->PNL_NotConnected->isVisible(); }
    bool WaitPages() { return WaitFor([this] { return PagesShown(); }); }
    bool WaitHeadline(const QString &text)
    {
        // Compares the whole headline exactly, so a prefix or an older headline does not satisfy
        // the wait.
        return WaitFor([&] { return form->Headline() == text; });
    }
    std::vector<kv::ScriptedPrompter::Record> Warnings() const
    {
        // Only Warning records count, so plain boxes raised during the sequence do not disturb the
        // expected warning counts.
        return prompter.recordsOf(kv::PromptKind::Warning);
    }

    sim::Instrument instrument;
    // True once this simulator has received at least one QUERY_FW_VER1. The tests use it to show
    // that a sequence stopped before the version query.
    bool AskedVersion(const sim::Instrument &i) const { return i.commandCount(sim::Cmd::QUERY_FW_VER1) > 0; }
    bool AskedVersion() const { return AskedVersion(instrument); }
};

// The expected firmware asks each version query exactly once. It shows six tabs with the first
// current, enables the DPCD menu and leaves Try Connection disabled.
TEST_F(ConnectionTest, TheExpectedFirmwareShowsThePagesWithoutAWarning)
{
    StartOn(instrument);
    ASSERT_TRUE(WaitPages());
    EXPECT_EQ(form->LB_NotConnected->text(), "Firmware V3.3.9 Detected...");
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(form->TC_PagesTabs->count(), 6);
    // The tab bar's height is polled rather than read at once, because it gets its size only after
    // layout.
    EXPECT_TRUE(WaitFor([&] { return form->TC_PagesTabs->height() > 0; }));
    EXPECT_EQ(form->TC_PagesTabs->currentIndex(), 0);
    EXPECT_TRUE(form->PNL_TestListPage->isVisible());
    EXPECT_TRUE(form->MENU_DPCDAccess->isEnabled());
    EXPECT_FALSE(form->BTN_TryConnection->isEnabled());
    EXPECT_EQ(instrument.commandCount(sim::Cmd::QUERY_MLFW_VER1), 1u);
    EXPECT_EQ(instrument.commandCount(sim::Cmd::QUERY_FW_VER1), 1u);
}

// Versions that differ from 339 in one digit each, and in all three.
TEST_F(ConnectionTest, AnotherFirmwareWarnsAndStillConnects)
{
    // Each version gets a cleared prompter and, at the end of its iteration, a destroyed window.
    // The warning count therefore belongs to one start only.
    for (const char *version : {"338", "349", "239", "340"}) {
        instrument.setFirmwareVersion(version);
        prompter.clear();
        StartOn(instrument);
        ASSERT_TRUE(WaitPages()) << version;
        auto warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u) << version;
        // Builds the dotted form the warning quotes, for example "338" becomes "3.3.8", which
        // appears as "V3.3.8 detected".
        const std::string dotted = {version[0], '.', version[1], '.', version[2]};
        EXPECT_EQ(warnings[0].text, "This CTS GUI application is designed to work with firmware V3.3.9 (V" +
                                        QString::fromStdString(dotted) +
                                        " detected)\r\nFirmware update is strongly recommended!");
        form.reset();
    }
}

TEST_F(ConnectionTest, ObsoleteFirmwareStopsBeforeTheVersionQuery)
{
    // An answered legacy probe means obsolete firmware. The 700 ms pump gives a version query time
    // to arrive, if one were sent.
    instrument.setLegacyProbe(sim::LegacyProbe::Answer);
    StartOn(instrument);
    ASSERT_TRUE(WaitHeadline("Obsolete firmware detected."));
    EXPECT_EQ(form->LB_NotConnected->text().toStdString(), "Please, update firmware \"Tools->Firmware Update\".");
    EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
    Pump(700);
    EXPECT_FALSE(AskedVersion());
    EXPECT_FALSE(form->TC_Pages->isVisible());
    EXPECT_FALSE(form->MENU_DPCDAccess->isEnabled());
}

TEST_F(ConnectionTest, FailedFirmwareChecksNameTheReason)
{
    struct Case {
        sim::LegacyProbe probe;
        sim::Fault version;
        const char *headline;
        const char *hint;
    } cases[] = {
        {sim::LegacyProbe::Silent, sim::Fault::silence(), "Firmware check failed: No Response received",
         "Verify connections, COM port selection and update Firmware \"Tools->Firmware Update\"."},
        {sim::LegacyProbe::Refuse, sim::Fault::nack(), "Firmware check failed: Request refused",
         "Update firmware \"Tools->Firmware Update\", and restart the TE."},
        {sim::LegacyProbe::Refuse, sim::Fault::wrongCode(0x1D), "Firmware check failed: Invalid response",
         "Verify connections and COM port selection."},
    };
    // Faults are cleared on each pass so one case's fault does not carry into the next. The window
    // is reset so each case starts a fresh sequence.
    for (const Case &c : cases) {
        instrument.setLegacyProbe(c.probe);
        instrument.clearFaults();
        instrument.addFault(sim::Cmd::QUERY_FW_VER1, c.version, 1, 0);
        StartOn(instrument);
        EXPECT_TRUE(WaitHeadline(c.headline)) << form->Headline().toStdString();
        EXPECT_EQ(form->LB_NotConnected->text(), c.hint);
        EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
        EXPECT_FALSE(form->TC_Pages->isVisible());
        form.reset();
    }

    // Failures the link gives a version query only in other situations: its
    // completion is called with them directly.
    const struct {
        int status;
        const char *headline;
    } others[] = {
        {COMM_TOO_MANY_RETRIES, "Firmware check failed: Too many retries"},
        {COMM_INTERNAL_ERROR, "Firmware check failed: Internal error"},
        {COMM_BUSY, "Firmware check failed: Request while processing another request"},
        {COMM_LOG_OVERFLOW, "Firmware check failed: Unrecognized failure"},
        {0, "Firmware check failed: Unrecognized failure"},
    };
    // These statuses are not produced by the simulator. So a connected window's completion handler
    // is called with each one directly, and status 0 and COMM_LOG_OVERFLOW share the unrecognized
    // text.
    instrument.clearFaults();
    instrument.setLegacyProbe(sim::LegacyProbe::Refuse);
    StartOn(instrument);
    ASSERT_TRUE(WaitPages());
    for (const auto &c : others) {
        SCOPED_TRACE(c.status);
        // The button is disabled first, so finding it enabled afterwards shows that the completion
        // re-enabled it.
        form->BTN_TryConnection->setEnabled(false);
        form->ConnectFirmwareVersionDone(c.status);
        EXPECT_EQ(form->Headline().toStdString(), c.headline);
        EXPECT_EQ(form->LB_NotConnected->text().toStdString(), "Verify connections and COM port selection.");
        EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
    }
}

TEST_F(ConnectionTest, APortThatCannotBeOpenedEndsInTheFailedCheck)
{
    // A path that cannot be opened ends in the same headline and hint as a silent instrument. Item
    // 0 of the status list holds the open error.
    StartOn("/dev/kv-no-such-port");
    ASSERT_TRUE(WaitHeadline("Firmware check failed: No Response received"));
    EXPECT_EQ(form->LB_NotConnected->text(),
              "Verify connections, COM port selection and update Firmware \"Tools->Firmware Update\".");
    EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
    // The reason comes first, before the failed writes.
    ASSERT_GE(form->LB_StatusLines->count(), 1);
    EXPECT_EQ(form->LB_StatusLines->item(0)->text(),
              "Cannot open COM port /dev/kv-no-such-port: No such file or directory.");
}

TEST_F(ConnectionTest, ALinkThatCannotBeCreatedIsReportedAndCanBeTriedAgain)
{
    // The window is created but not shown, so the channel factory can be replaced before showing
    // it starts the connection.
    UseInstrument(PathOf(instrument));
    Create();
    form->LinkChannelFactory = [](const QString &, bool) { return std::unique_ptr<USerIO>(); };
    form->show();
    ASSERT_TRUE(WaitHeadline("COM Port connection failed with message 'Could not create serial communications "
                             "object'."));
    EXPECT_EQ(form->Comm, nullptr);
    EXPECT_TRUE(form->BTN_TryConnection->isEnabled());

    // With the factory cleared, the retry disables its button and shows "Connecting ..."
    // synchronously, then reaches the pages through the simulator.
    form->LinkChannelFactory = nullptr;
    form->BTN_TryConnection->click();
    EXPECT_FALSE(form->BTN_TryConnection->isEnabled());
    EXPECT_EQ(form->Headline(), "Connecting ...");
    EXPECT_TRUE(WaitPages());
}

// A stored /dev/pts/N may by now be someone's terminal window.
TEST_F(ConnectionTest, AnUnlistedPseudoTerminalIsNeitherOpenedNorWritten)
{
    // A second pseudo-terminal that is not in the offered list is stored as the device. Nothing
    // may arrive on it within 500 ms, and the listed instrument is never queried either.
    PtyPair stranger;
    ASSERT_TRUE(stranger.ok());
    const QString path = QString::fromStdString(stranger.path());
    OfferPorts("Instrument=" + PathOf(instrument));
    Store("Varnel_COM_Device", path);
    Start();
    EXPECT_EQ(form->Headline(),
              "COM Port connection failed with message '" + path + " is not an offered serial port'.");
    EXPECT_EQ(form->LB_NotConnected->text(), "Check connections, close other applications that might use the port "
                                             "or select another COM port.");
    EXPECT_EQ(form->Comm, nullptr);
    EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
    EXPECT_TRUE(stranger.receive(1, 500).empty());
    EXPECT_FALSE(AskedVersion());
}

TEST_F(ConnectionTest, AListedPseudoTerminalOpensAlsoThroughAListedLink)
{
    // A symbolic link in a temporary directory points at the simulator's terminal. The link path
    // is what the window is given.
    QTemporaryDir dir;
    const QString link = dir.filePath("instrument");
    ASSERT_TRUE(QFile::link(PathOf(instrument), link));
    StartOn(link);
    EXPECT_TRUE(WaitPages()) << form->Headline().toStdString();
}

TEST_F(ConnectionTest, DisconnectDuringAPendingRequestEndsTheSequence)
{
    instrument.setLegacyProbe(sim::LegacyProbe::Silent);
    StartOn(instrument);
    // Waits until the probe has really arrived, so the disconnect interrupts a request that is
    // still pending.
    ASSERT_TRUE(instrument.waitForCommand(sim::Cmd::QUERY_MLFW_VER1, 1, 15s));
    form->DisconnectCOM1->trigger();
    EXPECT_EQ(form->Comm, nullptr);
    EXPECT_EQ(form->Headline(), "COM Port disconnect by user request");
    EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
    // The probe's time-out passes: no completion, no further request.
    Pump(1500);
    EXPECT_EQ(form->Headline(), "COM Port disconnect by user request");
    EXPECT_FALSE(AskedVersion());
}

TEST_F(ConnectionTest, TheWindowGoesAwayCleanlyUnderAPendingRequest)
{
    instrument.setLegacyProbe(sim::LegacyProbe::Silent);
    StartOn(instrument);
    ASSERT_TRUE(instrument.waitForCommand(sim::Cmd::QUERY_MLFW_VER1, 1, 15s));
    // The window is closed and destroyed while the probe is pending. The simulator must then see
    // the port closed within 2 s, with no version query.
    form->close();
    form.reset();
    // A completion reaching the freed window would show under the sanitizer.
    Pump(800);
    EXPECT_TRUE(instrument.waitForClientOpen(false, 2s));
    EXPECT_FALSE(AskedVersion());
}

TEST_F(ConnectionTest, DisconnectDuringThePauseKeepsThePagesHidden)
{
    StartOn(instrument);
    // This text appears in the pause between detection and the pages. Disconnecting here and
    // pumping past the pause must keep the pages hidden.
    ASSERT_TRUE(WaitFor([&] { return form->LB_NotConnected->text() == "Firmware V3.3.9 Detected..."; }));
    form->DisconnectCOM1->trigger();
    Pump(2500);
    EXPECT_FALSE(form->TC_Pages->isVisible());
    EXPECT_FALSE(form->MENU_DPCDAccess->isEnabled());
    EXPECT_EQ(form->Headline(), "COM Port disconnect by user request");
}

TEST_F(ConnectionTest, OptionsReconnectThroughTheChosenPortAndStoreIt)
{
    sim::Instrument other;
    other.setLegacyProbe(sim::LegacyProbe::Refuse);
    OfferPorts("Instrument=" + PathOf(instrument) + ";Spare=" + PathOf(other));
    Store("Varnel_COM_Device", PathOf(instrument));
    Start();
    ASSERT_TRUE(WaitPages());
    // Scripts the options dialog: it selects "Spare", sets the test delay to 5 and accepts. The
    // click hides the pages at once, reconnects to the other simulator and stores its path.
    onOptions = [](TOptionsForm &f) {
        f.CB_ComSelect->setCurrentIndex(f.CB_ComSelect->findText("Spare"));
        f.UD_TestDelay->setValue(5);
        return int(QDialog::Accepted);
    };
    form->MENU_OptionsClick();
    EXPECT_FALSE(form->TC_Pages->isVisible());
    ASSERT_TRUE(WaitPages());
    EXPECT_TRUE(AskedVersion(other));
    EXPECT_EQ(form->TestDelay, 5);
    EXPECT_EQ(kv::pendrikSettings()->ReadString("CTS", "Varnel_COM_Device", ""), PathOf(other));
}

TEST_F(ConnectionTest, TextMessagesReachTheStatusListOnlyWhenAskedFor)
{
    StartOn(instrument);
    ASSERT_TRUE(WaitPages());
    instrument.sendText("Lane %d", 2);
    // The 300 ms pump gives the first message time to arrive while the option is off, so a count
    // of zero means it was dropped.
    Pump(300);
    EXPECT_EQ(form->LB_StatusLines->count(), 0);

    form->Showprintpackets1->trigger();
    ASSERT_TRUE(form->Showprintpackets1->isChecked());
    instrument.sendText("Lane %d", 2);
    ASSERT_TRUE(WaitFor([&] { return form->LB_StatusLines->count() == 1; }));
    EXPECT_EQ(form->LB_StatusLines->item(0)->text(), "Lane 2");
}

TEST_F(ConnectionTest, DuringARunTheTabsStayAndDisconnectIsLocked)
{
    StartOn(instrument);
    ASSERT_TRUE(WaitPages());
    // While a run is active, selecting tab 3 is reverted to the test list and Disconnect is
    // disabled. After the run, the same selection shows the EDID panel.
    form->SetRunActive(true);
    form->TC_PagesTabs->setCurrentIndex(3);
    EXPECT_EQ(form->TC_PagesTabs->currentIndex(), 0);
    EXPECT_TRUE(form->PNL_TestListPage->isVisible());
    EXPECT_FALSE(form->DisconnectCOM1->isEnabled());

    form->SetRunActive(false);
    form->TC_PagesTabs->setCurrentIndex(3);
    EXPECT_TRUE(form->PNL_Edid->isVisible());
    EXPECT_FALSE(form->PNL_TestListPage->isVisible());
}

} // namespace
