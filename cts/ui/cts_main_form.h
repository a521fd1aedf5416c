#pragma once
// Pendrik's main window: connection to the instrument, status list, layout
// and stored settings. Each page keeps its state and logic in a page object
// of its own (TestListPage, DutCapsPanel, ...); the form keeps the handler
// names as thin forwarders to them.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KV_Comm;
class USerIO;
class QAction;
class QDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class TCaptionPanel;
class TColorimetryEdit;
class TDevIDForm;
class DpcdPage;
class TDPCD_Access;
class TDpcdAccessLink;
class TDpcdLinkTransport;
class TFirmwareUpdate;
class TDutCapsPanel;
class TEdidPage;
class TLinkTrainingPage;
class TOperatorInput;
class TOptionsForm;
class TReportOptions;
class TSrcAboutForm;
class TTestListPage;
class TTestRunHost;
class TTimingSelection;
class TResizeHost;
class TSplitterBar;
namespace kv {
class Prompter;
}
namespace cts {
struct TestSettings;
class TestSequencer;
}

class TCTSMainForm : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line, program path first.
    TCTSMainForm(kv::Prompter &prompter, const QStringList &args, QWidget *parent = nullptr);
    ~TCTSMainForm() override;

    // Thrown by the constructor when an allocation fails: the error box has
    // been shown and nothing of the window is left; the program ends.
    struct InitFailure : std::exception {};
    // Tests make the build fail before a step ("layout", "pages", "menus",
    // "test run") as a failed allocation would; empty in the program.
    static inline std::function<void(const char *step)> BuildFault;

    // Set by the entry routine once the dialogs exist.
    TOperatorInput *OperatorInput = nullptr;
    TOptionsForm *OptionsForm = nullptr;
    TColorimetryEdit *ColorimetryEdit = nullptr;
    TTimingSelection *TimingSelection = nullptr;
    TDevIDForm *DevIDForm = nullptr;
    TFirmwareUpdate *FirmwareUpdate = nullptr;
    TSrcAboutForm *SrcAboutForm = nullptr;
    TReportOptions *ReportOptions = nullptr;
    TDPCD_Access *DPCD_Access = nullptr;

    // Pages.
    std::unique_ptr<TTestListPage> TestListPage; // the three test tabs
    std::unique_ptr<TDutCapsPanel> DutCapsPanel; // its capability boxes
    DpcdPage *DpcdPageWidget = nullptr;                  // in PNL_DPCD
    std::unique_ptr<TDpcdLinkTransport> DpcdLinkTransport; // its reads and writes
    std::unique_ptr<TLinkTrainingPage> LinkTrainingPage;   // in PNL_LinkTraining
    std::unique_ptr<TEdidPage> EdidPage;                   // the EDID editor in PNL_Edid
    std::unique_ptr<TDpcdAccessLink> DpcdAccessLink;       // the DPCD access dialog's requests
    // Run by DeleteLink once the link is destroyed: whatever waited for one
    // of its completions is released, since that completion never comes.
    std::vector<std::function<void()>> LinkGoneReactions;

    // Runs a modal dialog and returns its result; tests script it.
    std::function<int(QDialog &)> ExecDialog;
    // Ends the program; called when the first start is left without a port.
    std::function<void()> TerminateApplication;
    // Opens a saved report with the system's program for it; tests record
    // the call instead. Empty: the desktop's opener.
    std::function<void(const QString &absolutePath)> OpenReportFile;
    // The local time written into a report; empty: the system clock.
    std::function<std::tm()> ReportClock;
    bool TerminateRequested = false;
    // Makes the link's serial channel; empty for the real port.
    std::function<std::unique_ptr<USerIO>(const QString &path, bool ioLog)> LinkChannelFactory;

    // Core state.
    KV_Comm *Comm = nullptr; // owned; null while not connected
    int WindowLeft = 0;
    int WindowTop = 0;
    int WindowWidth = 1233;
    int WindowHeight = 792;
    int LinkReserved = 1280;
    int SavedUpperHeight = 0;
    int SerialDebug = 0;
    std::array<char, 3> InstrumentVersion {};
    int TestDelay = 0;
    bool RunActive = false;
    bool ReportSaved = true;
    // Installed by a run; the close question calls it to abort the run.
    std::function<void()> AbortHandler;
    // The operator chose to abort and close: the close goes on once the run
    // has ended and its last box is answered.
    bool CloseAfterRun = false;

    // Layout.
    TResizeHost *Host;
    QWidget *PNL_UpperContainer;
    TCaptionPanel *PNL_NotConnected;
    QLabel *LB_NotConnected;
    QPushButton *BTN_TryConnection;
    QWidget *TC_Pages;
    QTabBar *TC_PagesTabs;
    QWidget *PNL_TestListPage;
    QWidget *PNL_Edid;
    QWidget *PNL_LinkTraining;
    QWidget *PNL_DPCD;
    TSplitterBar *SPL_UpperLower;
    QWidget *PNL_LowerContainer;
    QLabel *LB_Status;
    QToolButton *BTN_ShowHideStatus;
    QPushButton *BTN_ClearStatus;
    QListWidget *LB_StatusLines;
    QMenu *PopupMenu1;
    QAction *Copy1;
    QAction *Showprintpackets1;
    QAction *MENU_SaveReport;
    QAction *LoadSettings1;
    QAction *SaveSettings1;
    QAction *MENU_Exit;
    QAction *MENU_Options;
    QAction *MENU_FirmwareUpdate;
    QAction *MENU_DPCDAccess;
    QAction *DisconnectCOM1;
    QAction *About1;

    int UpperContainerHeight() const { return UpperHeight; }
    void SetUpperContainerHeight(int height);
    static constexpr int SplitterHeight = 3;

    // Status list; 8-bit texts are Windows-1252.
    void AddStatusLine(const std::string &text);
    void AddStatusLine(const QString &text);

    // The not-connected panel's headline and detail line.
    void ShowNotConnected(const QString &headline, const QString &detail);
    QString Headline() const;

    // Command line helpers.
    static int ParseNumber(const QString &text, int defaultValue);
    void ApplyCommandLineArg(const QString &text);

    // Another copy of the program asked to be shown: bring this one forward.
    void HandleAppMessage();

    // Marks a run as started or ended and locks what must not change under
    // it (tab changes, Disconnect COM, Load Settings, Firmware Update).
    void SetRunActive(bool active);
    // Called after each box a run shows: a close that waits for the run's
    // end goes on, once the box's caller has returned.
    void CloseWhenRunEnded();

    // Deletes the link and connects again with the options' port and delay.
    // Never from inside one of the link's completions.
    void Reconnect();
    // The link's port hung up: the link goes and the window says so, with
    // Try Connection ready.
    void LinkLost();

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &canClose);
    void FormClose();
    void FormDestroy();
    void FormResize();
    void BTN_TryConnectionClick();
    void MENU_OptionsClick();
    void DisconnectCOM1Click();
    void BTN_ClearStatusClick();
    void BTN_ShowHideStatusClick();
    void SPL_UpperLowerCanResize(int &newSize, bool &accept);
    void PNL_NotConnectedResize();
    void Copy1Click();
    void PopupMenu1Popup();
    void Showprintpackets1Click();
    void TC_PagesChanging(bool &allowChange);
    void TC_PagesChange();
    // The test-group tabs, then EDID, Link Training and DPCD; each tab
    // knows its page by its data, not by its caption.
    void AddPageTabs();
    void About1Click();
    void MENU_ExitClick();
    void BTN_AbortClick();
    void MENU_SaveReportClick();
    void LoadSettings1Click();
    void SaveSettings1Click();
    void MENU_FirmwareUpdateClick();
    void MENU_DPCDAccessClick();

    // Test lists (TestListPage).
    void MarkRunningRow(int row);
    void RefreshResultsGrid();
    void BTN_ClearTestResultsClick();
    void LV_TestListClick();
    void LV_TestListSelectItem();
    int ConnectionImageIndex() const;
    // Test runs (cts_main_run.cpp): the sequencer holds the run's state.
    std::unique_ptr<TTestRunHost> RunHost;
    std::unique_ptr<cts::TestSequencer> Sequencer;
    void BTN_RunTestsClick();
    // The link's text messages to the status list while the link is current.
    std::function<void(const std::string &)> StatusLineSink();

    // The test settings file's values from the controls and dialogs, and
    // back into them.
    cts::TestSettings CollectTestSettings() const;
    void ApplyTestSettings(const cts::TestSettings &settings);

    // DUT capabilities (DutCapsPanel).
    void BTN_EditColorimetryClick();
    void BTN_MostPackedTimingsClick();
    void BTN_DeviceIdentClick();
    void CH_FixedTimingClick();
    void LB_DummyText1Click();

    // Connection chain.
    void Connect(const QString &devicePath);
    void ObsoleteFirmwareCheckDone(int status);
    void ConnectFirmwareVersionDone(int status);
    void ConnectionEstablished();

    // Link training (LinkTrainingPage).
    void BTN_StartTrainingClick();
    void BTN_UpdateLinkTrainingClick();
    void LinkTrainingDone(int status);
    void LinkStatusDone(int status);

    // EDID page (EdidPage); user is the form.
    static void EdidEditorNotify(void *user, int code, int arg, const wchar_t *text);
    void EdidWriteBlockDone(int status);
    void EdidReadBlockDone(int status);
    void PNL_EdidResize();

    // DPCD access dialog (cts_main_dpcd_access.cpp). A test run hides it.
    void HideDpcdAccess();

    // Names the link that is current now. A completion the link calls
    // needs no check of its own: a destroyed link never calls one. What the
    // link cannot cover is work that outlives it (a timer, a modal box, a
    // nested wait): such work takes a ticket before and asks Current() after.
    class LinkTicket {
    public:
        bool Current() const { return Form->LinkGeneration == Generation && Form->Comm; }

    private:
        friend class TCTSMainForm;
        LinkTicket(const TCTSMainForm &form, unsigned generation) : Form(&form), Generation(generation) {}
        const TCTSMainForm *Form;
        unsigned Generation;
    };
    LinkTicket CurrentLink() const { return LinkTicket(*this, LinkGeneration); }

    // A step of the form for a completion of the current link; through the
    // ticket, so a box shown before it cannot let it act on another link.
    std::function<void(int)> LinkCompletion(void (TCTSMainForm::*step)(int));

    // Firmware dialog glue (cts_main_firmware.cpp).
    void QueryUpgradeVersion(QString &text);
    void UpgradeVersionDone(int status);
    void StartUpgrade(const QString &hexFilePath);
    void BeginFirmwareProgress(int totalBytes);
    void StepFirmwareProgress(int bytesDone);
    void FirmwareUpdateDone(int status);
    void EndFirmwareProgress(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildLayout();
    void BuildTestRun();
    void BuildMenus();
    void LayoutPanes();
    void BuildDpcdPage();
    void BuildLinkTrainingPage();
    void BuildEdidPage();
    void OnTabBarChanged(int index);
    bool CreateLink(const QString &devicePath);
    void DeleteLink();
    // Deletes the link and shows the not-connected panel with Try Connection.
    void Disconnected(const QString &headline, const QString &detail);
    void AfterPause(int ms, void (TCTSMainForm::*step)());
    void ShowPages();
    void ShowStatusMenu(const QPoint &pos);

    kv::Prompter &Prompter;
    QStringList CommandLine;
    int UpperHeight = 385;
    int LastTabIndex = -1;
    bool FormShowPosted = false;
    // Changes whenever the link is created or deleted (LinkTicket).
    unsigned LinkGeneration = 0;
};
