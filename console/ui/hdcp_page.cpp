#include "console/ui/hdcp_page.h"

#include "console/dp_protocol.h"
#include "console/dp_scheduler.h"
#include "console/ui/form_guimain.h"
#include "platform/ui/lamp.h"
#include "platform/gui_call.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

THdcpPage::THdcpPage(TfrmMain &form, QWidget *parent) : QWidget(parent), form_(form)
{
    setObjectName(QStringLiteral("tbsHDCP"));
    auto *outer = new QVBoxLayout(this);
    cbEnableHDCP = new QCheckBox(QStringLiteral("Enable HDCP"), this);
    cbEnableHDCP->setObjectName(QStringLiteral("cbEnableHDCP"));
    outer->addWidget(cbEnableHDCP);
    auto *group = new QGroupBox(QStringLiteral("HDCP status"), this);
    auto *grid = new QGridLayout(group);
    auto lamp = [&](int row, const char *name, const char *caption) {
        auto *l = new TLamp(group);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, 0);
        grid->addWidget(new QLabel(QLatin1String(caption), group), row, 1);
        return l;
    };
    shpCPRequired = lamp(0, "shpCPRequired", "CP required");
    shpReceiverSensed = lamp(1, "shpReceiverSensed", "Receiver sensed");
    shpHDCPCapability = lamp(2, "shpHDCPCapability", "HDCP capability");
    shpRepeater = lamp(3, "shpRepeater", "Repeater");
    shpAuthenticated = lamp(4, "shpAuthenticated", "Authenticated");
    shpGenericError = lamp(5, "shpGenericError", "Generic error");
    grid->setColumnStretch(1, 1);
    outer->addWidget(group);
    outer->addStretch(1);
    group->setMaximumWidth(300);

    // Every change of the box runs the handler, as the operator's click
    // does; code that unchecks it sets the form's guard first.
    connect(cbEnableHDCP, &QCheckBox::toggled, this, [this] { cbEnableHDCPClick(); });
}

void THdcpPage::UncheckQuietly()
{
    form_.HdcpGuard = true;
    cbEnableHDCP->setChecked(false);
    form_.HdcpGuard = false;
}

void THdcpPage::cbEnableHDCPClick()
{
    if (form_.HdcpGuard)
        return;
    if (!form_.Connected) {
        form_.CheckConnected();
        UncheckQuietly();
        return;
    }
    const bool on = cbEnableHDCP->isChecked();
    if (!form_.Protocol->set_hdcp(on)) {
        // The box never shows HDCP on while the instrument has it off.
        UncheckQuietly();
        return;
    }
    pgMainChange();
    form_.AddMessage(on ? QStringLiteral("HDCP enabled.") : QStringLiteral("HDCP disabled"));
}

void THdcpPage::pgMainChange()
{
    if (form_.Scheduler)
        form_.Scheduler->set_enabled(form_.pgMain->currentWidget() == this && cbEnableHDCP->isChecked());
}

void THdcpPage::HdcpStatusChanged()
{
    ShowStatus(HdcpStatus {form_.Scheduler ? form_.Scheduler->get_status() : uint16_t {0}});
}

void THdcpPage::ShowStatus(HdcpStatus status)
{
    const auto lit = [](TLamp *lamp, bool on, QRgb color = TLamp::Green) {
        lamp->setColor(QColor(on ? color : TLamp::Grey));
    };
    lit(shpCPRequired, status.cpRequired());
    lit(shpReceiverSensed, status.receiverSensed());
    lit(shpHDCPCapability, status.hdcpCapable());
    lit(shpRepeater, status.repeater());
    lit(shpAuthenticated, status.authenticated());
    lit(shpGenericError, status.genericError(), TLamp::Red);
}

void THdcpPage::CreatePoller()
{
    const unsigned generation = ++generation_;
    form_.Scheduler = std::make_unique<dpscheduler_t>(form_.Protocol.get(), [this, generation](uint16_t) {
        // Switching off notifies on this thread: the lamps grey at once.
        if (std::this_thread::get_id() == guiThread_) {
            HdcpStatusChanged();
            return;
        }
        // From the poller: queued, never waiting for the window. The page
        // reads the status when the call runs, so a notice overtaken by
        // switching off shows the 0 it left.
        kv::postToGui(this, [this, generation] {
            if (generation == generation_ && form_.Scheduler)
                HdcpStatusChanged();
        });
    });
}

bool THdcpPage::DeletePoller()
{
    if (!form_.Scheduler)
        return false;
    ++generation_;
    form_.Scheduler.reset();
    ShowStatus({});
    return true;
}
