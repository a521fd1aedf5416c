#pragma once
// "Colorimetry": the colour formats the DUT supports and its bits per
// primary colour. The operator edits check marks; only "Accept" makes them
// the accepted formats that a run sends and a settings file stores.
#include "cts/dut_capabilities.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;

class TColorimetryEdit : public QDialog {
    Q_OBJECT
public:
    explicit TColorimetryEdit(QWidget *parent = nullptr);

    cts::ColorimetrySelection Selection; // holds Accepted

    int GetSelectedCount() const { return Selection.GetSelectedCount(); }
    uint8_t GetFormatID(int n) const { return Selection.GetFormatID(n); }
    void ResetToDefaults();
    void SelectFormatID(int id);
    int GetColorDepth();
    void SetColorDepth(int bits);

    // The check mark of a row as shown.
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

    QTreeWidget *LV_Cols;
    QComboBox *CB_PrimaryColorDepth;
    QPushButton *BTN_Accept;
    QPushButton *BTN_Cancel;

    void BTN_AcceptClick();
    void BTN_CancelClick();
    void LV_ColsClick();

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowAccepted();
};
