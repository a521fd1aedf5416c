#pragma once
// "Additional Data for Report": the DUT and test-equipment texts, the
// operator's comments and the report's file name. Created once at start,
// so the texts persist between reports; the comments are replaced by
// PresetComments at every showing.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace kv {
class Prompter;
}

class TReportOptions : public QDialog {
    Q_OBJECT
public:
    explicit TReportOptions(kv::Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *ED_DUT_DeviceName;
    QLineEdit *ED_DUT_CustomerModel;
    QLineEdit *ED_DUT_Serial;
    QLineEdit *ED_DUT_Driver;
    QLineEdit *ED_REF_CustomerModel;
    QLineEdit *ED_REF_Serial;
    QLineEdit *ED_REF_Driver;
    QPlainTextEdit *MEMO_Comments;
    QLineEdit *ED_SaveFile;
    QPushButton *Button1; // "..."
    QPushButton *BTN_Save;
    QPushButton *BTN_Cancel;

    QString PresetComments;

    void FormShow();
    void ED_SaveFileChange();
    void Button1Click();
    // File names stay QString up to the file call.
    QString GetReportFileName() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    kv::Prompter &Prompter;
};
