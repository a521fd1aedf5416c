#pragma once
// Solvard's "Main" page: the "Device connection" group, and the places of
// the output, link, audio and AUX groups that later pages fill.
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
namespace kv {
class DropDownComboBox;
}

class TMainPage : public QWidget {
public:
    explicit TMainPage(QWidget *parent = nullptr);

    kv::DropDownComboBox *cbComPort;
    QLabel *lblFWVersion;
    QPushButton *btnUpdateFirmware;
    QPushButton *btnRefreshVersion;
    // Where the other groups of the page go.
    QGridLayout *groups;
};
