#pragma once
// The DUT capability controls of the test page: on the link-layer tab the
// "Fixed Timing" and EDID-segment boxes and the buttons that open the
// colour-format, timing and identification dialogs; on the repeater tab the
// two repeater boxes. The main form keeps the handler names and forwards
// here; a run reads the boxes when it builds its capability block.
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCTSMainForm;

class TDutCapsPanel {
public:
    // What the four boxes say.
    struct Boxes {
        bool FixedTiming = false;
        bool MultipleEdidSegments = false;
        bool RepeaterNoDevs = false;
        bool MoreRepeaterPorts = false;
    };

    // Fills the two group boxes and binds their controls to the form.
    TDutCapsPanel(TCTSMainForm &form, QGroupBox *linkLayerBox, QGroupBox *repeaterBox);

    QCheckBox *CH_FixedTiming;
    QPushButton *BTN_EditColorimetry;
    QPushButton *BTN_MostPackedTimings;
    QPushButton *BTN_DeviceIdent;
    QCheckBox *CB_MultipleEDIDSegments;
    QCheckBox *CB_RepeaterNoDevs; // its caption is the label beside it
    QLabel *LB_DummyText1;
    QCheckBox *CB_MoreRepeaterPorts;

    void EditColorimetry();
    void EditMostPackedTimings();
    void EditDeviceIdent();
    // The timing button is for DUTs without a fixed timing.
    void FixedTimingChanged();
    Boxes Values() const;
    // Not a click: the timing button follows the fixed-timing box here.
    void SetValues(const Boxes &values);
    // A run locks the boxes and the dialogs whose choices it sends.
    void SetRunLocked(bool locked);
    void LabelClicked();

private:
    TCTSMainForm &Form;
};
