// TfrmMain: the connection sequence, the port box and the version texts.
#include "console/ui/form_guimain.h"

#include "console/dp_protocol.h"
#include "console/serial_port.h"
#include "console/serial_port_enum.h"
#include "console/ui/dp_firmware_update.h"
#include "console/ui/hdcp_page.h"
#include "platform/cp1252.h"
#include "platform/gui_call.h"
#include "platform/port_guard.h"
#include "platform/prompter.h"
#include "platform/ui/drop_down_combo.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

void TfrmMain::SetFWVersion(const QString &text, bool red)
{
    lblFWVersion->setText(text);
    QPalette p = QApplication::palette(lblFWVersion);
    if (red)
        p.setColor(QPalette::WindowText, Qt::red);
    lblFWVersion->setPalette(p);
}

bool TfrmMain::FWVersionIsRed() const { return lblFWVersion->palette().color(QPalette::WindowText) == QColor(Qt::red); }

QString TfrmMain::FirmwareText(const char version[3]) const
{
    return QStringLiteral("Firmware version: ") + kv::fromCp1252(std::string_view(version, 1)) + QLatin1Char('.') +
           kv::fromCp1252(std::string_view(version + 1, 1)) + QLatin1Char('.') +
           kv::fromCp1252(std::string_view(version + 2, 1));
}

bool TfrmMain::CheckConnected()
{
    if (Connected)
        return true;
    Error(QStringLiteral("No device connection.\nPlease select a COM port to connect to a source device."));
    return false;
}

void TfrmMain::cbComPortChange()
{
    const unsigned link = ++linkGeneration_;
    HdcpPage->DeletePoller();
    if (Port) {
        Protocol->disconnect();
        Port.reset(); // closes it
    }

    Connected = false;
    btnRefreshVersion->hide();
    SetFWVersion(QStringLiteral("NOT CONNECTED."), false);
    for (QLabel *panel : sbStatusPanels)
        panel->clear();
    HdcpPage->UncheckQuietly();

    const int index = cbComPort->currentIndex();
    const SERIAL_PORT_INFO *info =
        index >= 0 && PortList ? PortList->get(static_cast<unsigned>(cbComPort->itemData(index).toInt())) : nullptr;
    if (!info)
        return;

    // A stored pseudo-terminal may now be someone's shell: only offered
    // ones are opened, and nothing is written to a refused one.
    const QString refusal = kv::portRefusal(QString::fromStdString(info->device_path));
    if (!refusal.isEmpty()) {
        Error(QStringLiteral("Failed to open the port. ") + refusal + QStringLiteral("."));
        return;
    }
    Port = std::make_unique<serialport_t>(info->friendly_name, info->device_path);
    if (!Port->open()) {
        Error(QStringLiteral("Failed to open the port. Be sure that the port is not in use by another application."));
        Port.reset();
        return;
    }
    // Nothing runs on the command layer here: no poller, no transport.
    Protocol->on_lost = [this, link] {
        kv::postToGui(this, [this, link] {
            if (link == linkGeneration_)
                LinkLost();
        });
    };
    if (!Protocol->connect(Port.get())) {
        Error(QStringLiteral("Failed to initialize DP communication."));
        Port.reset();
        return;
    }
    sbStatusPanels[1]->setText(QString::fromStdString(info->friendly_name));

    char version[3] = {};
    if (!Protocol->get_fw_version(version)) {
        SetFWVersion(lblFWVersion->text(), true);
        if (!Creating)
            Error(QStringLiteral("Can't communicate with the DP device."));
        return;
    }
    // A failed device-type query counts as a source-type device.
    uint8_t type = 0;
    if (Protocol->get_device_type(&type) && type == 1) {
        SetFWVersion(QStringLiteral("CONNECTED TO A DP-SINK!"), true);
        Error(QStringLiteral("Trying to use Solvard with a sink-type DP device!"));
        return;
    }
    HdcpPage->CreatePoller(); // switched off
    ShowFirmware(version);
    btnRefreshVersion->show();
    Connected = true;
}

void TfrmMain::LinkLost()
{
    HdcpPage->DeletePoller();
    HdcpPage->UncheckQuietly();
    Connected = false;
    btnRefreshVersion->hide();
    SetFWVersion(QStringLiteral("NOT CONNECTED."), true);
    sbStatusPanels[0]->clear();
}

void TfrmMain::ShowFirmware(const char version[3])
{
    const QString text = FirmwareText(version);
    SetFWVersion(text, false);
    sbStatusPanels[0]->setText(text);
}

void TfrmMain::cbComPortDropDown()
{
    PortList = Enumerate();
    FillPortBox();
    const QSignalBlocker block(cbComPort);
    cbComPort->setCurrentIndex(-1);
}

void TfrmMain::btnRefreshVersionClick()
{
    if (!CheckConnected())
        return;
    char version[3] = {};
    if (!Protocol->get_fw_version(version)) {
        SetFWVersion(lblFWVersion->text(), true);
        Error(QStringLiteral("Can't communicate with the DP device."));
        return;
    }
    // A success after a failure shows the version in the normal colour again.
    ShowFirmware(version);
}

// The updater needs the port: the poller stops and the port closes while
// the dialog is open (the transport stays), then the port is reopened.
void TfrmMain::btnUpdateFirmwareClick()
{
    const bool hadPoller = HdcpPage->DeletePoller();
    QString name;
    if (Port) {
        name = QString::fromStdString(Port->get_name());
        Port->close();
    }
    DPFirmwareUpdate->Run(name);
    if (!Port)
        return;
    if (!Port->open()) {
        // The instrument is lost as after a hang-up; picking the port again
        // reconnects.
        ++linkGeneration_; // the box below says it
        Protocol->disconnect();
        Port.reset();
        LinkLost();
        Error(QStringLiteral("Failed to restore communications."));
        return;
    }
    if (hadPoller)
        HdcpPage->CreatePoller();
}
