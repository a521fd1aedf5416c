#pragma once
// Tools, Options: the COM port, the test time-out and the delay between
// tests. The dialog never talks to the instrument; the main form puts the
// stored values in and reads the chosen ones after it closes.
#include "link/system_ser_ports.h"
#include "platform/ui/drop_down_combo.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QSpinBox;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget *parent = nullptr);
    ~TOptionsForm() override;

    // Refreshes the port list and selects the port with this device path
    // (none when it is not listed).
    void SelectComPort(const QString &devicePath);
    // The device path of the selected port; empty when none is selected.
    QString GetComPortName() const;

    int TimeoutSecs() const;
    void SetTimeoutSecs(int seconds);
    int TestDelaySecs() const;
    void SetTestDelaySecs(int seconds);

    // Refreshes the list as it opens, keeping the shown port when present.
    void CB_ComSelectDropDown();

    kv::DropDownComboBox *CB_ComSelect;
    QSpinBox *UD_TimeoutLen; // the time-out edit with its up-down
    QSpinBox *UD_TestDelay;
    QPushButton *BitBtn1; // Cancel
    QPushButton *BitBtn2; // Ok

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void done(int result) override;

private:
    void FormShow();
    void FillComboBox();

    std::unique_ptr<SystemSerPorts> Ports;
    int SavedPortIndex = -1;
    QString SavedPortName;
    int SavedTimeout = 30;
    int SavedTestDelay = 1;
};
