#pragma once
// "Operator feedback required": the question a running test asks the
// operator (pass or fail, or proceed). The sequencer calls SetUp and shows
// the dialog modally; the answer is its modal result, 6 (yes) from Pass or
// Proceed and 7 (no) from Fail or from closing the window.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QFrame;
namespace kv {
class Prompter;
}

class TOperatorInput : public QDialog {
    Q_OBJECT
public:
    TOperatorInput(kv::Prompter &prompter, QWidget *parent = nullptr);

    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;
    static constexpr int kLineHeight = 21;

    // Texts are Windows-1252. A mode other than 4, 6 and 7 is an internal
    // error: a box, then Terminate; false then, and the dialog is not to be
    // shown.
    bool SetUp(int mode, const std::string &testName, const std::string &message);
    // Sizes the dialog to its texts (on every show).
    void FormShow();
    void ResultClick(QPushButton *button);
    // Ends the program; set by whoever creates the dialog.
    std::function<void()> Terminate;

    static int Tag(const QPushButton *button);

    QLabel *LB_Mark;
    QLabel *LB_Test;
    QLabel *LB_Requires;
    QFrame *Panel4;
    QLabel *LB_Message;
    QLabel *LB_Message2;
    QLabel *LB_Message3;
    QPushButton *BTN_Left;
    QPushButton *BTN_Center;
    QPushButton *BTN_Right;

public slots:
    // Closing without an answer (result 0) answers No.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LayOut(int clientWidth);

    kv::Prompter &Prompter;
};
