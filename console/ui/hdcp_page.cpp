#include "console/ui/hdcp_page.h"

#include "console/ui/lamp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

THdcpPage::THdcpPage(QWidget *parent) : QWidget(parent)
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
}
