#pragma once
// "DPCD Read / Write": reads or writes one DPCD byte of the sink. A
// modeless tool window that stays on top and keeps its texts between uses.
// It never talks to the instrument: the main window binds OnDpcdRead and
// OnDpcdWrite and feeds the results back through ShowReadResult and
// ShowWriteResult, which extend the status line of the operation shown.
#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TDPCD_Access : public QDialog {
    Q_OBJECT
public:
    explicit TDPCD_Access(QWidget *parent = nullptr);

    QLineEdit *ED_Address;
    QLineEdit *ED_Data;
    QLabel *LBL_Status;
    QPushButton *BTN_Read;
    QPushButton *BTN_Write;
    QPushButton *BTN_Close;

    // From the edits at every change; 0xFFFFFFFF for text that is no
    // 32-bit hex number.
    uint32_t Address = 0;
    uint32_t Value = 0;
    std::function<void(uint32_t address)> OnDpcdRead;
    std::function<void(uint32_t address, uint8_t value)> OnDpcdWrite;

    // The highest DPCD address.
    static constexpr uint32_t MaxAddress = 0xFFFFF;

    // Hex digits of either case; "" gives 0, any other character or a
    // value beyond 32 bits gives 0xFFFFFFFF (leading zeros are fine).
    static uint32_t ParseHexText(const QString &text);

    void ShowReadResult(bool ok, uint8_t value);
    void ShowWriteResult(bool ok);
    // Shown (or brought forward when it is), centred on the parent when
    // it was hidden.
    void ShowDialog();

    void ED_AddressChange();
    void BTN_ReadClick();
    void BTN_WriteClick();
    void BTN_CloseClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void SetValid(QLineEdit *edit, bool valid);
};
