// File > Save Settings and Load Settings on the main window: a round trip
// through the real controls and dialogs, the version questions, files
// edited by hand and files that are no settings file.
#include "main_form_fixture.h"

#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/test_list_page.h"
#include "cts/ui/timing_selection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Creates the window without showing it. Each file dialog is answered by a name queued on the
// prompter.
class SettingsFileTest : public MainFormTest {
protected:
    void SetUp() override { Create(); }

    // Every test file lives in the temporary config folder that the base class sets up.
    QString PathOf(const char *name) const { return config_.filePath(QString::fromUtf8(name)); }
    void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Save and Load queue the name and then trigger the menu action. Without a queued name the
    // file dialog counts as cancelled, as the last test shows.
    void Save(const QString &path)
    {
        prompter.queueFileName(path);
        form->SaveSettings1->trigger();
    }
    void Load(const QString &path)
    {
        prompter.queueFileName(path);
        form->LoadSettings1->trigger();
    }
    void LoadBytes(const QByteArray &bytes)
    {
        QString path = PathOf("in.cfg");
        WriteFile(path, bytes);
        Load(path);
    }
    TDutCapsPanel &Caps() { return *form->DutCapsPanel; }
    // Everything a settings file carries, as the controls show it.
    QStringList Shown()
    {
        QStringList out;
        for (QCheckBox *b : {Caps().CH_FixedTiming, Caps().CB_MultipleEDIDSegments, Caps().CB_RepeaterNoDevs,
                             Caps().CB_MoreRepeaterPorts})
            out << (b->isChecked() ? "1" : "0");
        out << QString::number(form->TestListPage->UD_IterationCount->value());
        for (int i = 0; i < form->ColorimetryEdit->GetSelectedCount(); ++i)
            out << QString::number(form->ColorimetryEdit->GetFormatID(i), 16);
        out << form->ColorimetryEdit->CB_PrimaryColorDepth->currentText();
        TTimingSelection &t = *form->TimingSelection;
        out << QString::number(t.GetLane1Index()) << QString::number(t.GetLane2Index())
            << QString::number(t.GetLane4Index());
        TDevIDForm &d = *form->DevIDForm;
        for (QLineEdit *e : {d.ED_FWMajor, d.ED_FWMinor, d.ED_HWMajor, d.ED_HWMinor, d.ED_OUI, d.ED_ID})
            out << e->text();
        return out;
    }
};

TEST_F(SettingsFileTest, EverythingComesBackFromASavedFile)
{
    Caps().CB_MultipleEDIDSegments->setChecked(true);
    Caps().CB_RepeaterNoDevs->setChecked(true);
    form->TestListPage->UD_IterationCount->setValue(17);
    // The marks are set in the open dialog and take effect through its Accept handler.
    form->ColorimetryEdit->show();
    form->ColorimetryEdit->SetChecked(3, true);
    form->ColorimetryEdit->SetChecked(12, true);
    form->ColorimetryEdit->BTN_AcceptClick();
    form->ColorimetryEdit->SetColorDepth(16);
    form->TimingSelection->SetLane1Index(0);
    form->TimingSelection->SetLane2Index(9);
    form->TimingSelection->SetLane4Index(11);
    // The ID text goes in as Latin-1 bytes, so "ü" is a single byte in the block checked below.
    form->DevIDForm->SetTexts({"1f", "2", "a", "b", "C0FFEE", QString::fromUtf8("Büro").toLatin1().toStdString()});
    const QStringList saved = Shown();
    Save(PathOf("round.cfg"));
    auto dialogs = prompter.recordsOf(kv::PromptKind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Save Test settings to");
    EXPECT_EQ(dialogs[0].filter, "Configuration files (*.cfg *.CFG)");

    // click toggles the fixed-timing box on, unlike setChecked on the others.
    Caps().CH_FixedTiming->click();
    Caps().CB_MultipleEDIDSegments->setChecked(false);
    Caps().CB_MoreRepeaterPorts->setChecked(true);
    form->TestListPage->UD_IterationCount->setValue(3);
    form->ColorimetryEdit->ResetToDefaults();
    form->ColorimetryEdit->SelectFormatID(0x40);
    form->ColorimetryEdit->SetColorDepth(6);
    form->TimingSelection->SetLane1Index(3);
    form->TimingSelection->SetLane2Index(4);
    form->TimingSelection->SetLane4Index(13);
    form->DevIDForm->SetTexts({});
    // Makes sure the state really differs, so a matching snapshot after loading proves the file
    // was read.
    ASSERT_NE(Shown(), saved);

    Load(PathOf("round.cfg"));
    EXPECT_EQ(prompter.recordsOf(kv::PromptKind::OpenFile)[0].title, "Load Test settings from");
    EXPECT_EQ(Shown(), saved);
    // The saved state had fixed timing off, and the timing button is enabled whenever that box is
    // unchecked.
    EXPECT_TRUE(Caps().BTN_MostPackedTimings->isEnabled());
    // The block follows the loaded texts.
    EXPECT_EQ(form->DevIDForm->IdBlock,
              (cts::DeviceIdBlock {0xC0, 0xFF, 0xEE, 'B', 0xFC, 'r', 'o', 0, 0, 0xAB, 0x1F, 0x02}));
    // The colour dialog shows the loaded marks when it opens.
    EXPECT_TRUE(form->ColorimetryEdit->IsChecked(12));
    // Mark 2 was never set in the saved state, so loading cleared it.
    EXPECT_FALSE(form->ColorimetryEdit->IsChecked(2));
    EXPECT_TRUE(prompter.recordsOf(kv::PromptKind::Error).empty());
}

TEST_F(SettingsFileTest, FlagsInBothDirectionsAndTheTimingButton)
{
    Caps().CH_FixedTiming->click();
    Caps().CB_MoreRepeaterPorts->setChecked(true);
    QString path = PathOf("flags.cfg");
    Save(path);
    // Flags=9 is 1 for fixed timing plus 8 for more repeater ports. The loads below confirm the
    // bits: 6 = 2 + 4 sets the two middle boxes.
    EXPECT_TRUE(ReadFile(path).contains("Flags=9\r\n"));

    LoadBytes("[Setup2]\r\nCFG_Version=1\r\nFlags=6\r\n");
    EXPECT_FALSE(Caps().CH_FixedTiming->isChecked());
    EXPECT_TRUE(Caps().CB_MultipleEDIDSegments->isChecked());
    EXPECT_TRUE(Caps().CB_RepeaterNoDevs->isChecked());
    EXPECT_FALSE(Caps().CB_MoreRepeaterPorts->isChecked());
    // The timing button follows the fixed-timing box: Flags=1 disables it and Flags=0 enables it
    // again.
    EXPECT_TRUE(Caps().BTN_MostPackedTimings->isEnabled());

    LoadBytes("[Setup2]\r\nCFG_Version=1\r\nFlags=1\r\n");
    EXPECT_TRUE(Caps().CH_FixedTiming->isChecked());
    EXPECT_FALSE(Caps().BTN_MostPackedTimings->isEnabled());
    LoadBytes("[Setup2]\r\nCFG_Version=1\r\nFlags=0\r\n");
    EXPECT_TRUE(Caps().BTN_MostPackedTimings->isEnabled());
}

TEST_F(SettingsFileTest, AnotherVersionIsLoadedOnlyWhenTheOperatorAgrees)
{
    // Every file that loads without a question here carries version 1, so 2 triggers the version
    // question.
    const QByteArray file = "[Setup2]\r\nCFG_Version=2\r\nTestRuns=44\r\n";
    const QStringList before = Shown();
    // No leaves every control as it was.
    prompter.queueAnswer(kv::PB_No);
    LoadBytes(file);
    auto questions = prompter.recordsOf(kv::PromptKind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Configuration version mismatch\nAttempt loading anyway?");
    EXPECT_EQ(questions[0].buttons, kv::PB_Yes | kv::PB_No);
    EXPECT_EQ(Shown(), before);

    prompter.queueAnswer(kv::PB_Yes);
    LoadBytes(file);
    EXPECT_EQ(form->TestListPage->UD_IterationCount->value(), 44);
}

TEST_F(SettingsFileTest, AFileEditedByHandLoads)
{
    // Keys and sections in any letter case, spaces around '=', a comment line, and the DevID keys
    // in reverse order are all accepted.
    LoadBytes("; edited by hand\r\n[setup2]\r\ncfg_version = 1\r\nFLAGS = 8\r\ntestruns=2\r\n"
              "mpt_index1 = 1\r\nMPT_INDEX2=8\r\nDevID_6 = Caf\xE9\x96\r\nDEVID_5=00E04C\r\n"
              "[COLORIMETRY2]\r\ncount=1\r\npcd=10\r\nid_0=42\r\n");
    // The only prompt was the file dialog: no version question and no error.
    EXPECT_EQ(prompter.records().size(), 1u); // only the file dialog
    EXPECT_TRUE(Caps().CB_MoreRepeaterPorts->isChecked());
    EXPECT_EQ(form->TestListPage->UD_IterationCount->value(), 2);
    EXPECT_EQ(form->TimingSelection->GetLane1Index(), 1);
    EXPECT_EQ(form->TimingSelection->GetLane2Index(), 8);
    EXPECT_EQ(form->DevIDForm->ED_ID->text(), QString::fromUtf8("Café–"));
    EXPECT_EQ(form->DevIDForm->ED_OUI->text(), "00E04C");
    EXPECT_EQ(form->ColorimetryEdit->GetSelectedCount(), 3);
    EXPECT_EQ(form->ColorimetryEdit->GetFormatID(2), 0x2A);
    EXPECT_EQ(form->ColorimetryEdit->GetColorDepth(), 10);
}

TEST_F(SettingsFileTest, FilesThatAreNoSettingsFileChangeNothing)
{
    // The refused inputs are an empty file, binary bytes, keys with no section, a version that is
    // not a number, and a file cut off mid-key. Each one gives the same error.
    const QByteArray refused[] = {
        "",
        QByteArray("\x00\x01\x02\xff\xfe[Setup2\x00]", 11),
        "CFG_Version=1\nTestRuns=9\n",
        "[Setup2]\nCFG_Version=one\nTestRuns=9\n",
        "[Setup2]\nCFG_Vers",
    };
    const QStringList before = Shown();
    for (const QByteArray &bytes : refused) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        prompter.clear();
        LoadBytes(bytes);
        auto errors = prompter.recordsOf(kv::PromptKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, "Invalid configuration file");
        // A refused file changes nothing, so none of it was applied in part.
        EXPECT_EQ(Shown(), before);
    }
    prompter.clear();
    // A missing file gets the system's reason appended to the message.
    Load(PathOf("does-not-exist.cfg"));
    EXPECT_EQ(PromptTexts(prompter).back(),
              "Invalid configuration file: " + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// Ends a reader's wait on a fifo, should one block there: it writes a
// settings file into the fifo, and the test sees that it was loaded.
class FifoRescue {
public:
    // The worker wakes every 500 ms until done_ is set. wait_for gives up m_ only while waiting,
    // so each open and write runs under the lock and the destructor's lock waits for them to
    // finish.
    FifoRescue(const QString &path, const QByteArray &bytes)
        : thread_([this, name = QFile::encodeName(path), bytes] {
              std::unique_lock lock(m_);
              while (!cv_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) {
                  // Opens only while a reader holds the fifo.
                  int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  // With O_NONBLOCK, open fails when no reader is present, so the worker itself
                  // never blocks and just tries again at the next wake.
                  if (fd >= 0) {
                      (void)!::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
                      ::close(fd);
                  }
              }
          })
    {
    }
    // Sets done_ and wakes the worker, then joins it, so the thread has stopped before the test
    // returns.
    ~FifoRescue()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Read and written only under m_.
    bool done_ = false;
    // Declared last, so m_, cv_ and done_ are built before the thread starts using them.
    std::thread thread_;
};

// What is no regular settings file is refused for loading and for saving,
// with the reason, and changes nothing; the window never waits on it.
TEST_F(SettingsFileTest, PathsThatAreNoRegularFileAreRefusedWithTheReason)
{
    const QString fifo = PathOf("fifo.cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Started before any load. Were a load to block on the fifo, this would release it and
    // TestRuns=77 would change Shown, which fails the comparison.
    FifoRescue rescue(fifo, "[Setup2]\nCFG_Version=1\nTestRuns=77\n");
    const QString folder = PathOf("folder.cfg");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString big = PathOf("big.cfg");
    QByteArray huge("[Setup2]\nCFG_Version=1\nTestRuns=9\n");
    // 2 << 20 is 2097152 bytes of padding, twice the 1048576-byte limit named in the expected
    // message.
    huge.append(QByteArray(2 << 20, 'x'));
    WriteFile(big, huge);
    const QString plain = PathOf("plain.cfg");
    WriteFile(plain, "[Setup2]\nCFG_Version=1\nTestRuns=9\n");

    struct Case {
        QString path;
        QString why;
        bool sameReasonOnSave = true;
    };
    std::vector<Case> cases = {
        {fifo, "Not a regular file"},
        {folder, "Not a regular file"},
        {big, "File is larger than 1048576 bytes"},
        {plain + "/inside.cfg", QString::fromLocal8Bit(std::strerror(ENOTDIR)), false},
    };
    // A device node of its own, where one can be made (root).
    const QString device = PathOf("device.cfg");
    // mknod of a character device succeeds only with root rights. Otherwise this case is left out.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        cases.push_back({device, "Not a regular file"});
    // Without read permission, where that holds (not for root).
    const QString locked = PathOf("locked.cfg");
    WriteFile(locked, "[Setup2]\nCFG_Version=1\nTestRuns=9\n");
    // Only the owner's write bit remains. Root can still read, so access() decides whether the
    // case applies.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (::access(QFile::encodeName(locked).constData(), R_OK) != 0)
        cases.push_back({locked, QString::fromLocal8Bit(std::strerror(EACCES))});

    const QStringList before = Shown();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompter.clear();
        Load(c.path);
        // The error is the last prompt, after the file dialog.
        EXPECT_EQ(PromptTexts(prompter).back(), "Invalid configuration file: " + c.why);
        EXPECT_EQ(prompter.recordsOf(kv::PromptKind::Error).size(), 1u);
        EXPECT_EQ(Shown(), before);

        prompter.clear();
        Save(c.path);
        auto errors = prompter.recordsOf(kv::PromptKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The save message names the full path before the reason.
        const QString refused = "Unable to write the settings file " + c.path + ": ";
        if (c.sameReasonOnSave)
            EXPECT_EQ(errors[0].text, refused + c.why);
        else
            EXPECT_TRUE(errors[0].text.startsWith(refused)) << errors[0].text.toStdString();
    }
    // Nothing was written in their place.
    struct stat st {};
    // After all the save attempts, the fifo is still a fifo, the folder a folder, and the big file
    // its original size.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(big).size(), huge.size());
}

TEST_F(SettingsFileTest, OutOfRangeValuesTakeDefaultsOrKeepTheCurrentChoice)
{
    // Lane 2 is preset to 7, so a value of 400 can show that it is kept.
    form->TimingSelection->SetLane2Index(7);
    // TestRuns appears twice. The count ends at 0, the spin box floor for -8, so the first key is
    // the one applied and the later TestRuns=5 is ignored.
    LoadBytes("[Setup2]\nCFG_Version=1\nFlags=99999999999999\nTestRuns=-8\nMPT_Index1=-2147483648\n"
              "MPT_Index2=400\nMPT_Index4=12x\nTestRuns=5\n[Colorimetry2]\nCount=1000000\nID_0=92\nPCD=7\n");
    EXPECT_TRUE(prompter.recordsOf(kv::PromptKind::Error).empty());
    EXPECT_FALSE(Caps().CH_FixedTiming->isChecked());
    EXPECT_EQ(form->TestListPage->UD_IterationCount->value(), 0); // the spin box's own bound
    EXPECT_EQ(form->TimingSelection->GetLane1Index(), 2);        // default 2 read in place of the bad value
    EXPECT_EQ(form->TimingSelection->GetLane2Index(), 7);        // 400 is outside: kept
    EXPECT_EQ(form->TimingSelection->GetLane4Index(), 12);
    EXPECT_EQ(form->ColorimetryEdit->GetSelectedCount(), 2);
    EXPECT_EQ(form->ColorimetryEdit->GetColorDepth(), 8);
}

TEST_F(SettingsFileTest, SavingAgainKeepsForeignKeysAndDropsStaleIds)
{
    QString path = PathOf("again.cfg");
    // The file holds a key the window does not use, a comment, blank lines, a section of another
    // program, and four colour ids.
    WriteFile(path, "[Setup2]\r\nCFG_Version=1\r\nOperator=kept\r\n; note\r\n\r\n[Colorimetry2]\r\nCount=4\r\n"
                    "ID_0=0\r\nID_1=32\r\nID_2=64\r\nID_3=92\r\n\r\n[Lab]\r\nBench=7\r\n");
    Save(path);
    QByteArray bytes = ReadFile(path);
    EXPECT_TRUE(bytes.contains("Operator=kept\r\n"));
    EXPECT_TRUE(bytes.contains("; note\r\n"));
    EXPECT_TRUE(bytes.contains("[Lab]\r\nBench=7\r\n"));
    // Count is rewritten from the current selection, and the ids above it are removed.
    EXPECT_TRUE(bytes.contains("Count=2\r\n"));
    // The leading \n anchors the match to the start of a line, so ID_2 inside another key would
    // not count.
    EXPECT_FALSE(bytes.contains("\nID_2="));
    EXPECT_FALSE(bytes.contains("\nID_3="));
}

TEST_F(SettingsFileTest, FoldersWithAnyNameAndTargetsThatCannotBeWritten)
{
    // A folder name outside Latin-1 still saves and loads.
    QString folder = PathOf("Прüfung 測試");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString path = folder + "/dut.cfg";
    form->TestListPage->UD_IterationCount->setValue(23);
    Save(path);
    form->TestListPage->UD_IterationCount->setValue(1);
    Load(path);
    EXPECT_EQ(form->TestListPage->UD_IterationCount->value(), 23);

    // A folder in the way of the file, and a folder that is not there.
    for (const QString &target : {folder, PathOf("missing/dut.cfg")}) {
        prompter.clear();
        Save(target);
        auto errors = prompter.recordsOf(kv::PromptKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].text.startsWith("Unable to write the settings file " + target + ": "))
            << errors[0].text.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The failed saves left the earlier file in place.
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(SettingsFileTest, CancelledDialogsDoNothing)
{
    const QStringList before = Shown();
    // No names are queued, so both file dialogs are cancelled. They leave only their own two
    // records and change nothing.
    form->SaveSettings1->trigger();
    form->LoadSettings1->trigger();
    EXPECT_EQ(prompter.records().size(), 2u);
    EXPECT_TRUE(prompter.recordsOf(kv::PromptKind::Error).empty());
    EXPECT_EQ(Shown(), before);
}

} // namespace
