#pragma once
// "Firmware Upgrade": shows the running firmware version and writes a new
// firmware from an Intel HEX file. It never talks to the instrument: the
// main window binds OnQueryVersion and OnStartUpgrade to the link and
// feeds the results back through ShowFirmwareVersion, SetUpgradeBusy and
// ShowUpgradeResult. While a download runs the dialog cannot be closed.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace kv {
class Prompter;
}

class TFirmwareUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFirmwareUpdate(kv::Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *ED_VersionInfo;
    QPushButton *BTN_CheckVer;
    QLineEdit *ED_HexFile;
    QPushButton *BTN_BrowseHex;
    QProgressBar *PB_UpdateProcess;
    QPushButton *BTN_Upgrade;
    QPushButton *BTN_Cancel;
    QPushButton *BTN_Close; // "Ok"

    bool Busy = false;
    // The text starts as "<Not set>"; the binding may change it.
    std::function<void(QString &text)> OnQueryVersion;
    std::function<void(const QString &hexFilePath)> OnStartUpgrade;
    // The progress bar's scale: bytes per step, so its maximum stays below
    // 32768 whatever the image's size.
    int ProgressDivisor = 1;
    static int ProgressDivisorFor(int totalBytes) { return (totalBytes >> 15) + 1; }

    void ShowFirmwareVersion(const QString &text);
    void SetUpgradeBusy(bool busy);
    void ShowUpgradeResult(bool ok);

    void FormShow();
    void FormCloseQuery(bool &canClose);
    void BTN_CheckVerClick();
    void BTN_BrowseHexClick();
    void ED_HexFileChange();
    void BTN_UpgradeClick();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    kv::Prompter &Prompter;
};
