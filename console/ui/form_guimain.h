#pragma once
// Solvard's main window: what its pages share (the port, the port list, the
// command layer, the connection state, the message log and the stored
// settings), the connection sequence, and thin handlers that forward to the
// pages. Each page keeps its own controls and state.
#include <QMainWindow>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DpcdPage;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class TDPFirmwareUpdate;
class TDpcdCommandTransport;
class TEdidPage;
class THdcpPage;
class TMainPage;
class TProgressForm;
class dpprotocol_t;
class dpscheduler_t;
class serialport_t;
class serialportenum_t;
namespace kv {
class DropDownComboBox;
class Prompter;
struct PortInfo;
}

class TfrmMain : public QMainWindow {
public:
    using PortSource = std::function<std::vector<kv::PortInfo>()>;

    // args: the command line, program path first. ports: where the port list
    // comes from (the platform's enumeration unless a test gives its own).
    TfrmMain(kv::Prompter &prompter, const QStringList &args, PortSource ports = {}, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Shared state.
    bool Creating = true;
    bool Connected = false;
    bool HdcpGuard = false;
    bool ActiveVideo = true;
    std::unique_ptr<serialport_t> Port;
    std::unique_ptr<serialportenum_t> PortList;
    std::unique_ptr<dpprotocol_t> Protocol;
    std::unique_ptr<TEdidPage> EdidPage;                 // the editor in pnlEDIDContainer
    DpcdPage *DpcdPageWidget = nullptr;                  // in tbsVarious
    std::unique_ptr<TDpcdCommandTransport> DpcdTransport; // its reads and writes
    std::unique_ptr<dpscheduler_t> Scheduler; // the HDCP poller, one per connection
    // The progress window, a top-level of its own (CreateSolvardForms).
    std::unique_ptr<TProgressForm> ProgressForm;
    TDPFirmwareUpdate *DPFirmwareUpdate = nullptr; // created second, a child of the window

    // Layout.
    QTabWidget *pgMain;
    TMainPage *MainPage;
    THdcpPage *HdcpPage;
    QWidget *tbsEDID;
    QWidget *pnlEDIDContainer;
    QWidget *tbsVarious;
    QSplitter *Splitter;
    QWidget *pnlMsgWnd;
    QListWidget *lbTextOut;
    QPushButton *btnMessageCopy;
    QPushButton *btnMessageClear;
    QLabel *sbStatusPanels[2];
    // The Main page's controls the core uses.
    kv::DropDownComboBox *cbComPort;
    QLabel *lblFWVersion;
    QPushButton *btnRefreshVersion;
    QPushButton *btnUpdateFirmware;
    QCheckBox *cbEnableHDCP;

    // Handlers.
    void FormCreate();
    void FormDestroy();
    void cbComPortChange();
    void cbComPortDropDown();
    void btnRefreshVersionClick();
    void btnMessageClearClick();
    void btnMessageCopyClick();
    void btnUpdateFirmwareClick();
    void cbEnableHDCPClick();
    void pgMainChange();
    void HdcpStatusChanged();

    // The Main page's handlers (form_guimain_mainpage.cpp forwards them).
    void rbActiveVideoClick();
    void rbPredefOutputClick();
    void btnSetOutputClick();
    void btnLinkTrainingClick();
    void btnUpdateLinkStatusClick();
    void btnSetOutputLevelsClick();
    void btnSetAUXChannelOutputLevelClick();
    void btnFLTPowerSaveEntryClick();
    void btnFLTPowerSaveExitClick();
    void btnFLTFastLinkTrainingClick();
    void rbFramingNormalClick();
    void rbFramingEnhancedClick();
    void rbFramingChangeAutoClick();
    void UpdateLinkStatus();
    void btnUpdateAudioStatusClick();
    void btnAUXTestClick();
    void btnAUXCopyClick();
    bool edtNumberFilter(QChar key) const;

    void AddMessage(const QString &text);
    void LogText(const std::string &text); // Windows-1252
    bool CheckConnected();
    QString StatusText(int panel) const;
    bool FWVersionIsRed() const;

private:
    void BuildLayout();
    void BuildEdidDpcdPages();
    void FillPortBox();
    std::unique_ptr<serialportenum_t> Enumerate() const;
    void ReadSettings();
    void WriteSettings();
    void SetFWVersion(const QString &text, bool red);
    // The version in the label and the status bar, in the normal colour.
    void ShowFirmware(const char version[3]);
    QString FirmwareText(const char version[3]) const;
    void Error(const QString &text);
    // The port hung up or could not be written: the window shows the
    // instrument as lost; picking the port again reconnects.
    void LinkLost();
    void PostTextEvent(); // any thread
    void ShowWaitingTexts();
    void ScrollToLast();

    kv::Prompter &prompter_;
    QStringList args_;
    PortSource ports_;
    bool destroyed_ = false;
    unsigned linkGeneration_ = 0; // a lost notice of an earlier connection is dropped
    std::atomic<bool> textEventPosted_ {false};
    bool holdScroll_ = false; // texts are being shown in a batch
};
