#include "console/ui/main_page.h"

#include "platform/ui/drop_down_combo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TMainPage::TMainPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsMain"));
    auto *outer = new QVBoxLayout(this);
    auto *connection = new QGroupBox(QStringLiteral("Device connection"), this);
    connection->setObjectName(QStringLiteral("gbDeviceConnection"));
    auto *row = new QHBoxLayout(connection);
    row->addWidget(new QLabel(QStringLiteral("Serial port"), connection));
    cbComPort = new kv::DropDownComboBox(connection);
    cbComPort->setObjectName(QStringLiteral("cbComPort"));
    cbComPort->setMinimumWidth(260);
    row->addWidget(cbComPort);
    row->addSpacing(16);
    lblFWVersion = new QLabel(QStringLiteral("Firmware version: "), connection);
    lblFWVersion->setObjectName(QStringLiteral("lblFWVersion"));
    lblFWVersion->setMinimumWidth(220);
    row->addWidget(lblFWVersion);
    btnRefreshVersion = new QPushButton(connection);
    btnRefreshVersion->setObjectName(QStringLiteral("btnRefreshVersion"));
    btnRefreshVersion->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnRefreshVersion->setToolTip(QStringLiteral("Refresh version number"));
    btnRefreshVersion->hide();
    row->addWidget(btnRefreshVersion);
    row->addStretch(1);
    btnUpdateFirmware = new QPushButton(QStringLiteral("Update firmware..."), connection);
    btnUpdateFirmware->setObjectName(QStringLiteral("btnUpdateFirmware"));
    row->addWidget(btnUpdateFirmware);
    outer->addWidget(connection);

    groups = new QGridLayout;
    outer->addLayout(groups);
    outer->addStretch(1);
}
