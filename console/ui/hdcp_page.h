#pragma once
// Solvard's "HDCP" page: "Enable HDCP" and the six status lamps.
#include <QWidget>

class QCheckBox;
class TLamp;

class THdcpPage : public QWidget {
public:
    explicit THdcpPage(QWidget *parent = nullptr);

    QCheckBox *cbEnableHDCP;
    TLamp *shpCPRequired;
    TLamp *shpReceiverSensed;
    TLamp *shpHDCPCapability;
    TLamp *shpRepeater;
    TLamp *shpAuthenticated;
    TLamp *shpGenericError;
};
