#pragma once
// "Varnhalt - Korvane": Solvard's firmware-update dialog. Solvard does not
// flash the instrument itself: the dialog starts the instrument maker's
// updater `varnhalt` (beside Solvard) with the chosen port and Intel HEX
// file, shows what the updater reports and judges its exit code.
//
// The updater's interface:
//   varnhalt -m VARNHALT.<H> <H> -d <device path> -f <file path>
// with H a token of 8 upper-case hex digits unique to this run. The updater
// connects to the local socket named VARNHALT.<H> in the temporary folder
// (QDir::tempPath(): $TMPDIR or /tmp) and sends messages of 8 bytes: kind
// and value as two little-endian int32. Its exit code is read as a signed
// 8-bit value: 0 success, -10 out of resources, -11 failed to initialise.
#include <QDialog>
#include <QLabel>
#include <functional>
#include <memory>
#include <vector>

class QListWidget;
class QLocalServer;
class QLocalSocket;
class QProgressBar;
class QPushButton;
class serialportenum_t;
namespace kv {
class DropDownComboBox;
class Prompter;
struct PortInfo;
}

// A path shown whole when it fits, else with its middle elided.
class TPathLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setPath(const QString &path);
    const QString &path() const { return path_; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateText();
    QString path_;
};

class TDPFirmwareUpdate : public QDialog {
public:
    using PortSource = std::function<std::vector<kv::PortInfo>()>;

    // ports: where the port list comes from (the platform's enumeration
    // unless a test gives its own).
    TDPFirmwareUpdate(kv::Prompter &prompter, PortSource ports = {}, QWidget *parent = nullptr);
    ~TDPFirmwareUpdate() override;

    std::unique_ptr<serialportenum_t> PortList;
    QString MessageName;
    QString UpdaterPath; // `varnhalt` beside Solvard
    // Shows the dialog modally; tests drive it here instead.
    std::function<int(TDPFirmwareUpdate &)> ExecModal;

    kv::DropDownComboBox *cbComPort;
    TPathLabel *lblFirmwareFile;
    QPushButton *btnExplore;
    QListWidget *lbTextOut;
    QProgressBar *pbUpdate;
    QPushButton *btnUpdateFirmware;
    QPushButton *btnClose;

    // Prepares the dialog for the port portName (none when empty), asks for
    // the firmware file and, unless that is cancelled, shows the dialog.
    void Run(const QString &portName);
    void ResetState();
    bool SelectFile();
    void cbComPortDropDown();
    void cbComPortChange();
    void btnExploreClick();
    void btnUpdateFirmwareClick();
    void UpdaterMessage(int kind, int value);
    void AddMessage(const QString &text);

    // The 8 upper-case hex digits handed to the updater.
    const QString &Token() const { return token_; }

    void reject() override; // refused while the updater runs

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void BuildLayout();
    bool Listen();
    void StopListening();
    void AcceptConnections();
    void ReadMessages(QLocalSocket *socket);
    void DrainMessages();
    void SetRunning(bool running);
    void Error(const QString &text);

    kv::Prompter &prompter_;
    PortSource ports_;
    QString token_;
    QString initialDir_;
    bool running_ = false;
    std::unique_ptr<QLocalServer> server_;
};
