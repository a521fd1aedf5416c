/*
 * Drives the whole Solvard window against simulated instruments, listed ports and stored settings,
 * and checks what it shows, what it asks and what reaches the wire. Start-up is covered from the
 * version and device-type queries through the refusals for no port, a silent or sink-type
 * instrument, a port held elsewhere and an unoffered pseudo-terminal. Port changes, a lost
 * instrument and the instrument's debug texts test the connection over time, including that a
 * flood of texts never delays a queued click. The message log, window and splitter settings, and
 * the exception guard around the entry point come last.
 */
#include "console/ui/tests/solvard_fixture.h"

#include "console/dp_protocol.h"
#include "console/serial_port.h"
#include "console/dp_scheduler.h"
#include "console/ui/hdcp_page.h"
#include "console/ui/main_page.h"
#include "platform/serial_device.h"
#include "platform/ui/drop_down_combo.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using kvtest::pumpUntil;

namespace {
// Error box text for commands tried without a usable connection.
const char kNoConnection[] = "No device connection.\nPlease select a COM port to connect to a source device.";
// Error box text when the port was opened but the version query got no answer.
const char kCantCommunicate[] = "Can't communicate with the DP device.";

// Keeps only non-empty frames whose first byte is 0x71, so the start-up check counts those and
// skips any other host frames.
std::vector<sim::Bytes> typedFrames(const sim::Instrument &inst)
{
    std::vector<sim::Bytes> out;
    for (const auto &f : inst.hostFrames())
        if (!f.empty() && f[0] == 0x71)
            out.push_back(f);
    return out;
}

// A handler that answers no request, so the window's query goes unanswered.
sim::Handler silence()
{
    return [](const sim::Request &) { return sim::Reply::silence(); };
}
} // namespace

TEST_F(SolvardTest, LayoutAndCaption)
{
    Create();
    // The caption must have three dot-separated numbers after the v and the fixed suffix after the
    // dash.
    EXPECT_TRUE(QRegularExpression("^Solvard v\\d+\\.\\d+\\.\\d+ - Korvane$").match(form->windowTitle()).hasMatch())
        << form->windowTitle().toStdString();
    // The minimum size also sets the 1190 default width that the settings tests expect.
    EXPECT_EQ(form->minimumSize(), QSize(1190, 680));
    ASSERT_EQ(form->pgMain->count(), 4);
    EXPECT_EQ(form->pgMain->tabText(0), "Main");
    EXPECT_EQ(form->pgMain->tabText(1), "HDCP");
    EXPECT_EQ(form->pgMain->tabText(2), "EDID");
    EXPECT_EQ(form->pgMain->tabText(3), "DPCD");
    EXPECT_EQ(form->pgMain->currentIndex(), 0);
    // These widgets are looked up by object name, so renaming any of them breaks this check.
    for (const char *name : {"cbComPort", "lblFWVersion", "btnRefreshVersion", "btnUpdateFirmware", "pnlMsgWnd",
                             "lbTextOut", "sbStatus", "pnlEDIDContainer", "tbsVarious", "cbEnableHDCP"})
        EXPECT_NE(form->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_TRUE(form->btnUpdateFirmware->isEnabled());
    EXPECT_EQ(form->btnRefreshVersion->toolTip(), "Refresh version number");
    EXPECT_EQ(form->sbStatusPanels[0]->width(), 200);
    // Creating is false once construction has finished.
    EXPECT_FALSE(form->Creating);
}

TEST_F(SolvardTest, StartUpAsksForVersionThenDeviceTypeAndShowsThem)
{
    sim::Instrument inst;
    // The version string is shown with a dot between its digits, so 412 reads 4.1.2.
    inst.setFirmwareVersion("412");
    Offer({{"Simulated instrument", &inst}});
    Create();
    // Then, connected, the DPCD page reads side A and side B (0, 16 bytes).
    auto frames = typedFrames(inst);
    ASSERT_EQ(frames.size(), 4u);
    // The version query goes first and the device-type query second.
    EXPECT_EQ(frames[0], (sim::Bytes {0x71, 0x1C}));
    EXPECT_EQ(frames[1], (sim::Bytes {0x71, 0x28}));
    EXPECT_EQ(frames[2], (sim::Bytes {0x71, 0x41, 0, 0, 0, 16}));
    EXPECT_EQ(frames[3], (sim::Bytes {0x71, 0x41, 0, 0, 0, 16}));
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(form->lblFWVersion->text(), "Firmware version: 4.1.2");
    EXPECT_FALSE(form->FWVersionIsRed());
    EXPECT_EQ(form->StatusText(0), "Firmware version: 4.1.2");
    EXPECT_EQ(form->StatusText(1), "Simulated instrument");
    EXPECT_FALSE(form->btnRefreshVersion->isHidden());
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(form->CheckConnected());
}

TEST_F(SolvardTest, StoredPortIsUsedAndWrittenOnExitElseTheFirstPort)
{
    sim::Instrument a, b;
    Offer({{"First", &a}, {"Second", &b}});
    // A stored name that is in the list is used at start-up, so only Second gets the version
    // query; picking First and closing the window stores First.
    Settings()->WriteString("COM", "PortName", "Second");
    Create();
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(form->cbComPort->currentText(), "Second");
    EXPECT_EQ(a.commandCount(sim::Cmd::QUERY_FW_VER1), 0u);
    EXPECT_EQ(b.commandCount(sim::Cmd::QUERY_FW_VER1), 1u);
    Pick(0);
    form.reset();
    EXPECT_EQ(Settings()->ReadString("COM", "PortName", ""), "First");

    // A stored name that is no longer listed falls back to the first port but is kept. Nothing was
    // picked, so it is written back unchanged on exit.
    Settings()->WriteString("COM", "PortName", "Gone");
    Create();
    EXPECT_EQ(form->cbComPort->currentText(), "First");
    EXPECT_TRUE(form->Connected);
    form->cbComPortDropDown(); // re-lists, no selection: PortName stays as it was
    EXPECT_EQ(form->cbComPort->currentIndex(), -1);
    EXPECT_EQ(form->cbComPort->count(), 2);
    EXPECT_TRUE(form->Connected); // the connection is not touched
    form.reset();
    EXPECT_EQ(Settings()->ReadString("COM", "PortName", ""), "Gone");
}

TEST_F(SolvardTest, NoPortsMeansNotConnectedAndNothingSent)
{
    // With no ports the window starts quietly, with the label not red and no box; only an action
    // that needs the device raises the no-connection box.
    Create();
    ASSERT_EQ(form->cbComPort->count(), 0);
    EXPECT_FALSE(form->Connected);
    EXPECT_EQ(form->lblFWVersion->text(), "NOT CONNECTED.");
    EXPECT_FALSE(form->FWVersionIsRed());
    EXPECT_TRUE(Errors().empty());
    form->btnRefreshVersionClick();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, kNoConnection);
}

TEST_F(SolvardTest, SilentInstrumentTurnsTheLabelRedAndSaysSoOnlyAfterStartUp)
{
    sim::Instrument inst;
    // A silent version query at start-up turns the label red and hides the refresh button without
    // a box; the box comes only when the user picks the port.
    inst.setHandler(sim::Cmd::QUERY_FW_VER1, silence());
    Offer({{"Simulated instrument", &inst}});
    Create();
    EXPECT_FALSE(form->Connected);
    EXPECT_TRUE(form->FWVersionIsRed());
    EXPECT_EQ(form->lblFWVersion->text(), "NOT CONNECTED.");
    EXPECT_EQ(form->StatusText(1), "Simulated instrument");
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(form->btnRefreshVersion->isHidden());

    Pick(form->cbComPort->currentIndex());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].title, "Error");
    EXPECT_EQ(Errors()[0].text, kCantCommunicate);
    // The same item runs the sequence again. The simulator counts opens as
    // its own thread sees them, which a loaded machine may delay.
    EXPECT_TRUE(kvtest::waitUnpumped([&] { return inst.clientOpenCount() >= 2u; }));
    // One open at start-up and one for the pick.
    EXPECT_EQ(inst.clientOpenCount(), 2u);
}

TEST_F(SolvardTest, SinkTypeInstrumentIsRefused)
{
    sim::Instrument inst;
    // Answers the device-type query, the second start-up frame, with 1, the same type the Main
    // page test sets with setDeviceType(1).
    inst.setHandler(sim::typedCmd(0x28), [](const sim::Request &) { return sim::Reply::data(0x28, {1}); });
    Offer({{"Simulated instrument", &inst}});
    Create();
    EXPECT_FALSE(form->Connected);
    EXPECT_EQ(form->lblFWVersion->text(), "CONNECTED TO A DP-SINK!");
    EXPECT_TRUE(form->FWVersionIsRed());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "Trying to use Solvard with a sink-type DP device!");
    // Cleared so that the next check sees only the box raised by CheckConnected.
    prompter.clear();
    EXPECT_FALSE(form->CheckConnected());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, kNoConnection);
}

TEST_F(SolvardTest, APortHeldElsewhereShowsTheOpenBoxEvenAtStart)
{
    sim::Instrument inst;
    Offer({{"Simulated instrument", &inst}});
    // Holding the instrument's device open makes the window's open fail even during construction,
    // and the window then keeps no Port.
    kv::SerialDevice holder;
    ASSERT_TRUE(holder.open(inst.devicePath()));
    Create();
    EXPECT_FALSE(form->Connected);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text,
              "Failed to open the port. Be sure that the port is not in use by another application.");
    EXPECT_EQ(form->Port, nullptr);
    // Once the holder lets go, picking the same port connects.
    holder.close();
    Pick(0);
    EXPECT_TRUE(form->Connected);
}

// A list that has gone stale names a pseudo-terminal nobody offers now (it
// may be someone's shell): it is refused and nothing reaches it.
TEST_F(SolvardTest, APseudoTerminalNoLongerOfferedIsNotOpened)
{
    sim::Instrument inst;
    const std::string path = inst.devicePath();
    // The port list names the instrument's path, but Offer is never called for it, so the window
    // refuses the path, names it in the box and sends nothing.
    form = CreateSolvardForms(prompter, {"solvard"}, [path] {
        return std::vector<kv::PortInfo> {{QString::fromStdString(path), QStringLiteral("Gone")}};
    });
    EXPECT_FALSE(form->Connected);
    EXPECT_EQ(form->Port, nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, QString::fromStdString("Failed to open the port. " + path +
                                                       " is not an offered serial port."));
    EXPECT_EQ(inst.hostFrameCount(), 0u);
}

TEST_F(SolvardTest, ChangingPortsClosesTheOldOneFirst)
{
    sim::Instrument a, b;
    Offer({{"First", &a}, {"Second", &b}});
    Create();
    ASSERT_TRUE(form->Connected);
    // Stays -1 if B's handler never runs. It becomes 1 if A could be opened when B got its first
    // version query, which means the window had already closed A.
    std::atomic<int> firstFree {-1};
    const std::string aPath = a.devicePath();
    b.setHandler(sim::Cmd::QUERY_FW_VER1, [&firstFree, aPath](const sim::Request &) {
        kv::SerialDevice probe; // the window holds B now; A must be free already
        firstFree = probe.open(aPath) ? 1 : 0;
        // useDefault lets B answer as usual, so the pick still connects.
        return sim::Reply::useDefault();
    });
    Pick(1);
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(firstFree.load(), 1);
    EXPECT_EQ(form->StatusText(1), "Second");
}

TEST_F(SolvardTest, DebugSwitchShowsInstrumentTextsExactly)
{
    sim::Instrument inst;
    Offer({{"Simulated instrument", &inst}});
    // Only the lowercase switch shows instrument texts; with -DEBUG nothing appears within 1.5 s.
    for (const char *arg : {"-DEBUG", "-debug"}) {
        Create({"solvard", arg});
        // The text is formatted with its argument, so Lane %d ready with 2 shows as Lane 2 ready.
        inst.sendText("Lane %d ready", 2);
        const bool shown = pumpUntil([&] { return form->lbTextOut->count() > 0; }, 1500);
        EXPECT_EQ(shown, QLatin1String(arg) == "-debug") << arg;
        if (shown) {
            EXPECT_EQ(form->lbTextOut->item(0)->text(), "Lane 2 ready");
        }
        // Each switch gets a fresh window.
        form.reset();
    }
}

// A flood of instrument texts: a click queued meanwhile still reaches the
// wire at once, and every text is shown, in order.
TEST_F(SolvardTest, AFloodOfTextsNeverHoldsBackAClick)
{
    sim::Instrument inst;
    Offer({{"Simulated instrument", &inst}});
    Create({"solvard", "-debug"});
    ASSERT_TRUE(form->Connected);
    form->show();
    // The 1500 texts are sent ahead of the click, and waiting until 300 are shown makes sure the
    // window is still working through the flood when the click is queued.
    const int texts = 1500;
    for (int i = 0; i < texts; ++i)
        inst.sendText("Flood %u", static_cast<uint16_t>(i), 5 * i);
    ASSERT_TRUE(pumpUntil([&] { return form->lbTextOut->count() >= 300; }, 10000));
    const unsigned before = inst.commandCount(sim::Cmd::QUERY_FW_VER1);
    const auto t0 = std::chrono::steady_clock::now();
    // Queued, so the event loop handles the click alongside the pending texts instead of running
    // it directly.
    QMetaObject::invokeMethod(form->btnRefreshVersion, &QPushButton::click, Qt::QueuedConnection);
    ASSERT_TRUE(pumpUntil([&] { return inst.commandCount(sim::Cmd::QUERY_FW_VER1) > before; }, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s); // behind the whole flood it took seconds
    ASSERT_TRUE(pumpUntil([&] { return form->lbTextOut->count() >= texts; }, 20000));
    // next moves on only at the next expected text, so it reaches 1500 only if every text appears
    // in order; the count check then rules out extra lines.
    int next = 0;
    for (int i = 0; i < form->lbTextOut->count(); ++i)
        if (form->lbTextOut->item(i)->text() == QStringLiteral("Flood %1").arg(next))
            ++next;
    EXPECT_EQ(next, texts);
    EXPECT_EQ(form->lbTextOut->count(), texts);
}

// An instrument that hangs up is shown as lost: the red "NOT CONNECTED."
// label, the HDCP poller gone with its box unchecked, commands refused as
// unconnected; picking the port again connects to what is there now.
TEST_F(SolvardTest, ALostInstrumentShowsNotConnectedUntilThePortIsPickedAgain)
{
    QTemporaryDir dir;
    // The listed port is a symlink in a temporary directory, so the same name can later point at a
    // second instrument.
    const QString port = dir.filePath(QStringLiteral("instrument"));
    auto lead = [&](const sim::Instrument &to) {
        QFile::remove(port);
        return QFile::link(QString::fromStdString(to.devicePath()), port);
    };
    auto first = std::make_unique<sim::Instrument>();
    first->setFirmwareVersion("412");
    ASSERT_TRUE(lead(*first));
    // The port list is given as name=path text.
    ports_.set(QStringLiteral("Bench instrument=%1").arg(port).toUtf8());
    Create();
    ASSERT_TRUE(form->Connected);
    // The HDCP page is shown and its box checked so that the scheduler exists before the hang-up.
    form->pgMain->setCurrentWidget(form->HdcpPage);
    form->cbEnableHDCP->setChecked(true);
    ASSERT_TRUE(form->Scheduler && form->Scheduler->get_enabled());

    first->hangUp();
    // The window notices the hang-up with no click, so the test pumps events until Connected
    // drops.
    ASSERT_TRUE(pumpUntil([&] { return !form->Connected; }));
    EXPECT_EQ(form->lblFWVersion->text(), "NOT CONNECTED.");
    EXPECT_TRUE(form->FWVersionIsRed());
    EXPECT_EQ(form->StatusText(0), "");
    EXPECT_TRUE(form->btnRefreshVersion->isHidden());
    EXPECT_EQ(form->Scheduler, nullptr);
    EXPECT_FALSE(form->cbEnableHDCP->isChecked());
    // Losing the instrument raises no box by itself.
    EXPECT_TRUE(Errors().empty());
    form->MainPage->btnUpdateLinkStatus->click();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, kNoConnection);

    sim::Instrument second;
    second.setFirmwareVersion("413");
    ASSERT_TRUE(lead(second));
    Pick(0);
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(form->lblFWVersion->text(), "Firmware version: 4.1.3");
    EXPECT_FALSE(form->FWVersionIsRed());
    EXPECT_NE(form->Scheduler, nullptr);
    // Still only the earlier no-connection box, because reconnecting raises none.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(SolvardTest, MessageLogCopyAndClear)
{
    Create();
    prompter.clear();
    form->btnMessageClearClick(); // empty: no question
    EXPECT_TRUE(prompter.records().empty());

    form->LogText("first");
    form->LogText("caf\xE9");
    // Copy puts the log lines on the clipboard joined by a newline, with none after the last.
    form->btnMessageCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("first\ncaf\xC3\xA9"));

    // queueAnswer sets what the next prompt returns: Cancel keeps both lines, Ok clears them.
    prompter.queueAnswer(kv::PB_Cancel);
    form->btnMessageClearClick();
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, kv::PromptKind::Warning);
    EXPECT_EQ(prompter.records()[0].title, "Clearing the message window");
    EXPECT_EQ(prompter.records()[0].text, "Messages will be removed permanently. Are you sure?");
    EXPECT_EQ(prompter.records()[0].buttons, kv::PB_Ok | kv::PB_Cancel);
    EXPECT_EQ(form->lbTextOut->count(), 2);
    prompter.queueAnswer(kv::PB_Ok);
    form->btnMessageClearClick();
    EXPECT_EQ(form->lbTextOut->count(), 0);
}

TEST_F(SolvardTest, RefreshTurnsRedOnFailureAndBackOnSuccess)
{
    sim::Instrument inst;
    Offer({{"Simulated instrument", &inst}});
    Create();
    ASSERT_TRUE(form->Connected);
    // A silenced version query makes the refresh fail: the label turns red, one box appears, and a
    // timeout line is logged first.
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::silence());
    form->btnRefreshVersionClick();
    EXPECT_TRUE(form->FWVersionIsRed());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, kCantCommunicate);
    EXPECT_EQ(form->lbTextOut->item(0)->text(), "Error: Reception timeouted. Device doesn't respond.");

    // The next refresh succeeds and takes the red away, showing 3.4.0 for 340, with no new box.
    inst.setFirmwareVersion("340");
    form->btnRefreshVersionClick();
    EXPECT_FALSE(form->FWVersionIsRed());
    EXPECT_EQ(form->lblFWVersion->text(), "Firmware version: 3.4.0");
    EXPECT_EQ(form->StatusText(0), "Firmware version: 3.4.0");
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(SolvardTest, WindowSettingsAreAppliedAndStateIsNeverWritten)
{
    auto ini = Settings();
    ini->WriteInteger("Window", "Left", 40);
    ini->WriteInteger("Window", "Top", 30);
    ini->WriteInteger("Window", "Width", 1300);
    ini->WriteInteger("Window", "Height", 760);
    ini->WriteInteger("Window", "MsgWndHeight", 200);
    // State 2 starts the window maximized.
    ini->WriteInteger("Window", "State", 2);
    ini->Flush();
    ini.reset();
    Create();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    // Un-maximizing shows that the stored width of 1300 was applied underneath.
    form->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(form->geometry().width(), 1300);
    form->show();
    form.reset();
    ini = Settings();
    EXPECT_EQ(ini->ReadInteger("Window", "State", -1), 2); // as stored, not written
    EXPECT_EQ(ini->ReadInteger("Window", "Width", -1), 1300);
    EXPECT_GT(ini->ReadInteger("Window", "MsgWndHeight", -1), 0);

    // With the settings file removed, closing the window writes Width 1190 but still no State.
    QFile::remove(ini->FileName());
    ini.reset();
    Create();
    form.reset();
    EXPECT_EQ(Settings()->ReadInteger("Window", "State", -1), -1);
    EXPECT_EQ(Settings()->ReadInteger("Window", "Width", -1), 1190);
}

// The splitter rescales its panes whenever it is resized; the pane must
// still come back as stored, start after start, at the smallest window and
// at a taller one.
TEST_F(SolvardTest, TheMessagePaneComesBackAtItsStoredHeight)
{
    struct Case {
        int windowHeight; // -1: the default
        int pane;
    };
    // The first two cases use the default window height and the third uses 900. Each case runs two
    // starts so that a height the window wrote back is read in again.
    for (const Case c : {Case {-1, 150}, Case {-1, 106}, Case {900, 300}}) {
        SCOPED_TRACE(testing::Message() << "window " << c.windowHeight << ", pane " << c.pane);
        auto ini = Settings();
        ini->WriteInteger("Window", "Height", c.windowHeight);
        ini->WriteInteger("Window", "MsgWndHeight", c.pane);
        ini->Flush();
        ini.reset();
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(testing::Message() << "start " << start);
            Create();
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            // 50 ms of events let the splitter settle before the pane is measured.
            kvtest::pumpFor(50);
            EXPECT_EQ(form->pnlMsgWnd->height(), c.pane);
            form.reset();
            // The pane height written on exit equals the stored one, so it doesn't drift from
            // start to start.
            EXPECT_EQ(Settings()->ReadInteger("Window", "MsgWndHeight", -1), c.pane);
        }
    }
}

TEST_F(SolvardTest, GarbledSettingsGiveDefaults)
{
    auto ini = Settings();
    // Non-numeric values fall back to defaults: width 1190, and neither maximized nor minimized.
    ini->WriteString("Window", "Width", "wide");
    ini->WriteString("Window", "State", "max");
    ini->Flush();
    ini.reset();
    Create();
    EXPECT_EQ(form->width(), 1190);
    EXPECT_FALSE(form->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
}

TEST(SolvardEntry, EscapingExceptionsBecomeAnErrorBox)
{
    kv::ScriptedPrompter prompter;
    // RunGuarded returns the body's result when the body returns normally.
    EXPECT_TRUE(RunGuarded(prompter, [] { return true; }));
    // An escaping std::exception gives false and an error box with its message.
    EXPECT_FALSE(RunGuarded(prompter, []() -> bool { throw std::runtime_error("Broken handler"); }));
    // Anything else thrown gives false and a box with empty text.
    EXPECT_FALSE(RunGuarded(prompter, []() -> bool { throw 42; }));
    auto errors = prompter.recordsOf(kv::PromptKind::Error);
    // Two boxes, one for each throwing call; the normal call raises none.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_EQ(errors[0].text, "Broken handler");
    EXPECT_EQ(errors[1].text, "");
}
