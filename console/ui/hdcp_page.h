#pragma once
// Solvard's "HDCP" page: "Enable HDCP", the six status lamps, and the HDCP
// poller's life (created per connection, switched on only while this page
// is shown with HDCP enabled). The poller's notices reach the page through
// queued calls; a notice of a poller that has been deleted or replaced is
// dropped by its generation number.
#include "console/dp_types.h"

#include <QWidget>
#include <thread>

class QCheckBox;
class TLamp;
class TfrmMain;

class THdcpPage : public QWidget {
public:
    THdcpPage(TfrmMain &form, QWidget *parent = nullptr);

    QCheckBox *cbEnableHDCP;
    TLamp *shpCPRequired;
    TLamp *shpReceiverSensed;
    TLamp *shpHDCPCapability;
    TLamp *shpRepeater;
    TLamp *shpAuthenticated;
    TLamp *shpGenericError;

    void cbEnableHDCPClick();
    // The shown page changed: the poller runs exactly while this page is
    // shown and the box is checked.
    void pgMainChange();
    // The poller's notice: the lamps show its current status.
    void HdcpStatusChanged();
    void ShowStatus(HdcpStatus status);
    // Unchecks the box without sending anything.
    void UncheckQuietly();

    // A new poller on the form's command layer, switched off.
    void CreatePoller();
    // Deletes the poller (waiting for its thread) and greys the lamps;
    // true when there was one.
    bool DeletePoller();

private:
    TfrmMain &form_;
    unsigned generation_ = 0; // of the current poller
    const std::thread::id guiThread_ = std::this_thread::get_id();
};
