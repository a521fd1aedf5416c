// The firmware dialog on its own, and through the main window against the
// simulated instrument's boot loader with a synthetic RAM loader.
#include "main_form_fixture.h"

#include "cts/ui/firmware_update.h"
#include "link/kv_comm.h"
#include "link/tests/hex_text.h"
#include "sim/instrument.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>

namespace {

using Image = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// Fills n bytes with seed + 7·i + i/256, truncated to 8 bits. The i>>8 term shifts each 256-byte
// block by one, so blocks differ even though 7·i repeats every 256 bytes. For seed 1: i=0 gives 1,
// i=1 gives 8, and i=256 gives (1 + 1792 + 1) mod 256 = 2.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

// The RAM loader is one 300-byte segment. The firmware is two segments, 1100 and 60 bytes, so the
// image has a gap between its two addresses.
const Image kLoader = {{0x4000, Pattern(300, 1)}};
const Image kFirmware = {{0x10000, Pattern(1100, 2)}, {0x20000, Pattern(60, 3)}};

void WriteFile(const QString &path, const std::string &text)
{
    QFile f(path);
    // A failed ASSERT here returns only from WriteFile. The calling test keeps running, but it is
    // already marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Tries the three ways of closing: the close box, Escape and Cancel.
void TryToClose(TFirmwareUpdate &d)
{
    // sendEvent delivers the Escape key at once, so all three attempts have been handled before
    // this helper returns.
    d.close();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &escape);
    d.BTN_Cancel->click();
}

TEST(FirmwareProgress, DivisorKeepsTheBarBelow32768)
{
    struct Case {
        int total, divisor, maximum;
    } cases[] = {
        {100000, 4, 25000}, {0, 1, 0}, {32767, 1, 32767}, {32768, 2, 16384}, {65535, 2, 32767}, {65536, 3, 21845},
    };
    for (const Case &c : cases) {
        // The divisor is the smallest one that brings total/divisor to 32767 or less. For 100000,
        // dividing by 3 gives 33333, which is too large, so 4 is chosen and gives 25000. 65536
        // needs 3, because 65536/2 is 32768. A total of 0 still gets 1, so dividing never uses
        // zero.
        const int divisor = TFirmwareUpdate::ProgressDivisorFor(c.total);
        EXPECT_EQ(divisor, c.divisor) << c.total;
        EXPECT_EQ(c.total / divisor, c.maximum) << c.total;
    }
}

class FirmwareDialog : public ::testing::Test {
protected:
    QTemporaryDir dir;
    kv::ScriptedPrompter prompter;
    // Declared after prompter, so the prompter is built before the dialog that uses it and is
    // destroyed after it.
    TFirmwareUpdate dialog {prompter};
};

TEST_F(FirmwareDialog, UpgradeFollowsTheFileAtEveryChange)
{
    const QString file = dir.filePath(QStringLiteral("fw.hex"));
    WriteFile(file, hextext::File(kFirmware));
    dialog.show();
    EXPECT_FALSE(dialog.BTN_Upgrade->isEnabled());
    EXPECT_TRUE(dialog.BTN_Upgrade->isVisible());
    EXPECT_FALSE(dialog.BTN_Close->isVisible());
    EXPECT_FALSE(dialog.PB_UpdateProcess->isVisible());
    EXPECT_EQ(dialog.ED_VersionInfo->text(), "<Not set>");

    struct Step {
        QString text;
        bool enabled;
    } steps[] = {
        {file, true}, {file + QStringLiteral("x"), false}, {dir.path(), false}, {QString(), false}, {file, true},
    };
    for (const Step &s : steps) {
        dialog.ED_HexFile->setText(s.text);
        EXPECT_EQ(dialog.BTN_Upgrade->isEnabled(), s.enabled) << s.text.toStdString();
    }
    QFile::remove(file);
    // Clearing first makes the same path a fresh change, so the check runs again against the file
    // that is now gone.
    dialog.ED_HexFile->clear();
    dialog.ED_HexFile->setText(file);
    EXPECT_FALSE(dialog.BTN_Upgrade->isEnabled());

    // "..." fills the edit through the open dialog; cancelling keeps it.
    WriteFile(file, hextext::File(kFirmware));
    dialog.ED_HexFile->clear();
    prompter.queueFileName(file);
    dialog.BTN_BrowseHex->click();
    EXPECT_EQ(dialog.ED_HexFile->text(), file);
    EXPECT_TRUE(dialog.BTN_Upgrade->isEnabled());
    dialog.BTN_BrowseHex->click();
    EXPECT_EQ(dialog.ED_HexFile->text(), file);
    // Both clicks open the dialog, so both are recorded; only the first record's title and filter
    // are checked.
    auto opens = prompter.recordsOf(kv::PromptKind::OpenFile);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].title, "Choose new Firmware Intel-HEX file");
    EXPECT_TRUE(opens[0].filter.contains(QStringLiteral("*.HEX")));
    EXPECT_TRUE(opens[0].filter.contains(QStringLiteral("*.hex")));
}

TEST_F(FirmwareDialog, BusyRefusesEveryWayOfClosing)
{
    dialog.show();
    // While busy, the whole dialog is disabled, and the close box, Escape and Cancel all leave it
    // open. Once released, Cancel closes it as Rejected.
    dialog.SetUpgradeBusy(true);
    EXPECT_FALSE(dialog.isEnabled());
    TryToClose(dialog);
    EXPECT_TRUE(dialog.isVisible());
    dialog.SetUpgradeBusy(false);
    EXPECT_TRUE(dialog.isEnabled());
    dialog.BTN_Cancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Through the main window, connected to the simulator.
class FirmwareUpdateTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The simulator refuses the legacy probe.
        instrument.setLegacyProbe(sim::LegacyProbe::Refuse);
        // The firmware's folder has a name outside Latin-1.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Прошивка ファーム")));
        // The path ends in upper-case .HEX, inside a folder whose name is outside Latin-1, so both
        // the extension and the name encoding are exercised.
        firmware = dir.filePath(QStringLiteral("Прошивка ファーム/new.HEX"));
        WriteFile(firmware, hextext::File(kFirmware));
        loader = dir.filePath(QStringLiteral("ramloader.hex"));
        WriteFile(loader, hextext::File(kLoader));
        UseInstrument(QString::fromStdString(instrument.devicePath()));
        Start();
        ASSERT_TRUE(WaitFor([this] { return form->TC_Pages->isVisible(); }));
        // The link looks for the RAM loader through FindLoader; the test points it at the
        // temporary loader file. encodeName gives the local file-name bytes that std::filesystem
        // needs to find the file on disk.
        form->Comm->FindLoader = [p = QFile::encodeName(loader).toStdString()] { return std::filesystem::path(p); };
        dialog = form->FirmwareUpdate;
    }
    // Opens the dialog from the menu and runs body inside it.
    void InDialog(const std::function<void()> &body)
    {
        bool ran = false;
        // onDialog is called when the form shows a dialog, which is while trigger() is still
        // running.
        onDialog = [&](QDialog &d) {
            EXPECT_EQ(&d, dialog);
            ran = true;
            body();
        };
        form->MENU_FirmwareUpdate->trigger();
        // The hook captures ran and body by reference, so it is cleared before they go out of
        // scope; a later dialog would otherwise call into a finished frame.
        onDialog = nullptr;
        EXPECT_TRUE(ran);
    }
    void Upgrade(const QString &path)
    {
        dialog->ED_HexFile->setText(path);
        ASSERT_TRUE(dialog->BTN_Upgrade->isEnabled());
        dialog->BTN_Upgrade->click();
    }
    std::vector<QString> Texts(kv::PromptKind kind) const
    {
        std::vector<QString> out;
        for (const auto &r : prompter.recordsOf(kind))
            out.push_back(r.text);
        return out;
    }
    // True only when the latest error box is the general failure text; earlier boxes may carry the
    // reason.
    bool Failed() const { return Texts(kv::PromptKind::Error).size() > 0 && Texts(kv::PromptKind::Error).back() == "Upgrade Failed..."; }
    // The state after a refused or failed upgrade: not busy, enabled, Upgrade and Cancel shown,
    // Close and the progress bar hidden.
    void ExpectReady() const
    {
        EXPECT_FALSE(dialog->Busy);
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_TRUE(dialog->BTN_Upgrade->isVisible());
        EXPECT_TRUE(dialog->BTN_Cancel->isVisible());
        EXPECT_FALSE(dialog->BTN_Close->isVisible());
        EXPECT_FALSE(dialog->PB_UpdateProcess->isVisible());
    }

    sim::Instrument instrument;
    QTemporaryDir dir;
    QString firmware;
    QString loader;
    TFirmwareUpdate *dialog = nullptr;
};

TEST_F(FirmwareUpdateTest, MenuFollowsTheLink)
{
    EXPECT_TRUE(form->MENU_FirmwareUpdate->isEnabled());
    // The menu entry is enabled only while a link is up.
    form->DisconnectCOM1Click();
    EXPECT_FALSE(form->MENU_FirmwareUpdate->isEnabled());
    form->BTN_TryConnectionClick();
    EXPECT_TRUE(form->MENU_FirmwareUpdate->isEnabled());
}

TEST_F(FirmwareUpdateTest, ChecksTheRunningVersion)
{
    InDialog([&] {
        dialog->BTN_CheckVer->click();
        // The placeholder appears synchronously on the click; the version arrives later from the
        // simulator.
        EXPECT_EQ(dialog->ED_VersionInfo->text(), "<Please wait>");
        EXPECT_TRUE(WaitFor([&] { return dialog->ED_VersionInfo->text() == "V3.3.9"; }));

        // A second click while the first is pending is refused at once and
        // says so instead of waiting for ever.
        dialog->BTN_CheckVer->click();
        dialog->BTN_CheckVer->click();
        EXPECT_EQ(dialog->ED_VersionInfo->text(), "<query error>");
        EXPECT_TRUE(WaitFor([&] { return dialog->ED_VersionInfo->text() == "V3.3.9"; }));

        // With the version query unanswered, the dialog gives up and shows the error text; WaitFor
        // waits for it without blocking.
        instrument.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::silence());
        dialog->BTN_CheckVer->click();
        EXPECT_TRUE(WaitFor([&] { return dialog->ED_VersionInfo->text() == "<query error>"; }));
    });
    EXPECT_EQ(dialogsShown, QStringList {QStringLiteral("FirmwareUpdate")});
}

TEST_F(FirmwareUpdateTest, DownloadsTheFileIntoTheFlash)
{
    InDialog([&] {
        int lastPosition = -1;
        int maximum = -1;
        bool refusedToClose = false;
        // Each progress step records the bar's value and maximum. The dialog is the connection's
        // context, so the connection goes with the dialog.
        QObject::connect(dialog->PB_UpdateProcess, &QProgressBar::valueChanged, dialog, [&](int v) {
            lastPosition = v;
            maximum = dialog->PB_UpdateProcess->maximum();
            // The close attempts are made once, on the first step taken while busy. Success means
            // the dialog stayed visible and disabled.
            if (!refusedToClose && dialog->Busy) {
                TryToClose(*dialog);
                refusedToClose = dialog->isVisible() && !dialog->isEnabled();
            }
        });
        // Slow flash blocks keep the dialog busy long enough to look at it.
        instrument.addFault(sim::Cmd::BOOT_FLASH_WRITE, sim::Fault::delay(200), 1, 0);
        Upgrade(firmware);
        // The information box marks the end of the download.
        EXPECT_TRUE(WaitFor([&] { return !Texts(kv::PromptKind::Info).empty(); }));
        EXPECT_TRUE(refusedToClose);
        EXPECT_EQ(maximum, 1460); // 300 + 1100 + 60 bytes, divisor 1
        EXPECT_EQ(lastPosition, 1460);
        EXPECT_EQ(Texts(kv::PromptKind::Info), std::vector<QString> {"Completed succesfully"});
        EXPECT_TRUE(Texts(kv::PromptKind::Error).empty());
        EXPECT_FALSE(dialog->Busy);
        EXPECT_TRUE(dialog->BTN_Close->isVisible());
        EXPECT_FALSE(dialog->BTN_Upgrade->isVisible());
        EXPECT_FALSE(dialog->BTN_Cancel->isVisible());
        EXPECT_FALSE(dialog->PB_UpdateProcess->isVisible());
        dialog->BTN_Close->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    // Only the firmware segments end up in flash, at their own addresses; the loader's 300 bytes
    // count toward progress but are not part of the flash image.
    std::vector<sim::MemoryImage::Segment> expected;
    for (const auto &[address, bytes] : kFirmware)
        expected.push_back({address, bytes});
    EXPECT_EQ(instrument.flashImage().segments(), expected);
    // The progress callback is left empty once the download has ended.
    EXPECT_FALSE(form->Comm->OnProgress);
}

TEST_F(FirmwareUpdateTest, ARefusedBootLoaderStepFails)
{
    instrument.addFault(sim::Cmd::BOOT_FLASH_WRITE, sim::Fault::nack(), 2);
    InDialog([&] {
        Upgrade(firmware);
        EXPECT_TRUE(WaitFor([&] { return Failed(); }));
        EXPECT_TRUE(Texts(kv::PromptKind::Info).empty());
        ExpectReady();
        // The file is still there, so Upgrade stays usable after the failure.
        EXPECT_TRUE(dialog->BTN_Upgrade->isEnabled());
    });
}

// Refused before anything is sent: the link's reason first, then the result.
TEST_F(FirmwareUpdateTest, RefusedDownloadsSayWhyAndSendNothing)
{
    const QString malformed = dir.filePath(QStringLiteral("bad.hex"));
    WriteFile(malformed, ":10000000ZZ\n");
    const QString removed = dir.filePath(QStringLiteral("gone.hex"));
    struct Case {
        const char *name;
        QString path;
        bool noLoader;
        const char *reason;
    } cases[] = {
        {"no RAM loader", firmware, true, "ramloader.hex"},
        {"malformed file", malformed, false, ""},
        {"file removed after choosing", removed, false, ""},
    };
    for (const Case &c : cases) {
        prompter.clear();
        if (c.noLoader) {
            form->Comm->FindLoader = [] { return std::filesystem::path(); };
        } else {
            form->Comm->FindLoader = [p = QFile::encodeName(loader).toStdString()] { return std::filesystem::path(p); };
        }
        const size_t framesBefore = instrument.hostFrames().size();
        InDialog([&] {
            // Upgrade() cannot be used here: the file exists while the path is entered, which
            // enables the button, and is removed just before the click.
            if (c.path == removed) {
                WriteFile(removed, hextext::File(kFirmware));
                dialog->ED_HexFile->setText(removed);
                QFile::remove(removed);
                dialog->BTN_Upgrade->click();
            } else {
                Upgrade(c.path);
            }
            EXPECT_TRUE(Failed()) << c.name;
            ExpectReady();
        });
        const auto errors = Texts(kv::PromptKind::Error);
        // Two boxes: the link's reason, then the general failure text.
        ASSERT_EQ(errors.size(), 2u) << c.name;
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.reason))) << c.name << ": " << errors[0].toStdString();
        // Events are pumped briefly so that any late frame would be counted before the check.
        Pump(50);
        EXPECT_EQ(instrument.hostFrames().size(), framesBefore) << c.name;
    }
}

TEST_F(FirmwareUpdateTest, UpgradeDuringAVersionQueryFailsAtOnce)
{
    InDialog([&] {
        dialog->BTN_CheckVer->click();
        Upgrade(firmware);
        // Checked without waiting: with a version query pending, the upgrade is refused
        // synchronously.
        EXPECT_TRUE(Failed());
        ExpectReady();
        EXPECT_TRUE(WaitFor([&] { return dialog->ED_VersionInfo->text() == "V3.3.9"; }));
        // Usable again: the download now goes through.
        dialog->BTN_Upgrade->click();
        EXPECT_TRUE(WaitFor([&] { return !Texts(kv::PromptKind::Info).empty(); }));
    });
    EXPECT_EQ(instrument.flashBlocksAccepted(), 4u);
}

} // namespace
