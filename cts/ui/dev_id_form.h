#pragma once
// "Device Identification information": the DUT's IEEE OUI, identification
// string and hardware and firmware revisions, sent to the instrument as a
// 12-byte block before every run. The edits never cut what is typed or
// loaded; leaving an over-long edit says so and takes the focus back.
#include "cts/dut_capabilities.h"

#include <QDialog>
#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
namespace kv {
class Prompter;
}

class TDevIDForm : public QDialog {
    Q_OBJECT
public:
    TDevIDForm(kv::Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *ED_OUI;
    QLineEdit *ED_HWMajor;
    QLineEdit *ED_HWMinor;
    QLineEdit *ED_ID;
    QLineEdit *ED_FWMajor;
    QLineEdit *ED_FWMinor;
    QPushButton *BitBtn1; // Cancel
    QPushButton *BitBtn2; // Ok

    // FW major, FW minor, HW major, HW minor, OUI, ID, as the edits held
    // them when the dialog opened.
    std::array<QString, 6> SavedTexts;
    cts::DeviceIdBlock IdBlock {};

    // Shows the dialog through exec (modal by default); Cancel puts the
    // texts back. The block is rebuilt in every case.
    int EditDeviceId(const std::function<int(QDialog &)> &exec = {});
    void BuildDeviceIdBlock();
    cts::DeviceIdTexts Texts() const;
    void SetTexts(const cts::DeviceIdTexts &texts);

    // Keys of the hex edits: control characters and hex digits pass, and
    // keys without text (arrows); anything else is dropped.
    static bool HexFilter(const QString &keyText);
    void BitBtn1Click();
    void BitBtn2Click();
    // Leave checks: 6, 1 and 2 characters at most.
    void ED_CharLimit6(QLineEdit *edit);
    void ED_CharLimit1(QLineEdit *edit);
    void ED_CharLimit2(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LeaveCheck(QLineEdit *edit, int limit, const QString &message);

    kv::Prompter &Prompter;
    bool CheckPending = false;
};
