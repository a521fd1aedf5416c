#pragma once
// The About box: the program's name and version.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

class TSrcAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TSrcAboutForm(QWidget *parent = nullptr);

    QLabel *LBL_AppVer;
    QPushButton *Button1; // "Close"

    // "x.y.z" from the build, "Vx.x.x" without one.
    static std::string GetProgramVersion();

    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
};
