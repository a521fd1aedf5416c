/*
 * Builds the DUT capability controls inside two group boxes and wires them to the main form. The
 * panel is not a QObject, so every click goes to a handler slot of the form, and the form calls
 * back into the Edit, FixedTimingChanged and LabelClicked methods. The repeater box has no text of
 * its own. Its caption is a separate ClickLabel whose click reaches the form, and the form then
 * asks LabelClicked to toggle the box. Values and SetValues carry the four box states as one Boxes
 * struct.
 */
#include "cts/ui/dut_caps_panel.h"

#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/cts_main_form.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/timing_selection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A label that tells when it is clicked, standing in as a check box's caption.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // If this is left empty, a click does nothing.
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        // The base handler runs first. Only a left-button release inside the label counts, so a
        // press that is dragged off the label and released outside does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
    }
};

// Returns the same pointer, so a widget can be created and named in one expression.
template <class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TDutCapsPanel::TDutCapsPanel(TCTSMainForm &form, QGroupBox *linkLayerBox, QGroupBox *repeaterBox) : Form(form)
{
    auto *caps = new QVBoxLayout(linkLayerBox);
    CH_FixedTiming = Named(new QCheckBox(QStringLiteral("Fixed Timing"), linkLayerBox), "CH_FixedTiming");
    BTN_EditColorimetry =
        Named(new QPushButton(QStringLiteral("DUT Colorimetry support ..."), linkLayerBox), "BTN_EditColorimetry");
    BTN_MostPackedTimings =
        Named(new QPushButton(QStringLiteral("Most packet timings..."), linkLayerBox), "BTN_MostPackedTimings");
    BTN_DeviceIdent =
        Named(new QPushButton(QStringLiteral("Device Identification data ..."), linkLayerBox), "BTN_DeviceIdent");
    CB_MultipleEDIDSegments = Named(new QCheckBox(QStringLiteral("More than 1 segment in EDID "), linkLayerBox),
                                    "CB_MultipleEDIDSegments");
    // The order of this list sets the top-to-bottom order in the group box.
    for (QWidget *w : std::initializer_list<QWidget *> {CH_FixedTiming, BTN_EditColorimetry, BTN_MostPackedTimings,
                                                        BTN_DeviceIdent, CB_MultipleEDIDSegments})
        caps->addWidget(w);
    // CB_MultipleEDIDSegments gets no handler; in this file it is only read through Values.
    QObject::connect(CH_FixedTiming, &QCheckBox::clicked, &form, &TCTSMainForm::CH_FixedTimingClick);
    QObject::connect(BTN_EditColorimetry, &QPushButton::clicked, &form, &TCTSMainForm::BTN_EditColorimetryClick);
    QObject::connect(BTN_MostPackedTimings, &QPushButton::clicked, &form, &TCTSMainForm::BTN_MostPackedTimingsClick);
    QObject::connect(BTN_DeviceIdent, &QPushButton::clicked, &form, &TCTSMainForm::BTN_DeviceIdentClick);

    auto *caps2 = new QGridLayout(repeaterBox);
    CB_RepeaterNoDevs = Named(new QCheckBox(repeaterBox), "CB_RepeaterNoDevs");
    // The text breaks over two lines, which is why the box beside it is aligned to the top.
    auto *label = new ClickLabel(QStringLiteral("Output to a repeater\nwith DEVICE_COUNT=0"), repeaterBox);
    LB_DummyText1 = Named(label, "LB_DummyText1");
    // The form is captured by reference, so the form must outlive the label.
    label->OnClick = [&form] { form.LB_DummyText1Click(); };
    CB_MoreRepeaterPorts =
        Named(new QCheckBox(QStringLiteral("More than 1 output port"), repeaterBox), "CB_MoreRepeaterPorts");
    caps2->addWidget(CB_RepeaterNoDevs, 0, 0, Qt::AlignTop);
    caps2->addWidget(LB_DummyText1, 0, 1);
    // This box spans both columns, under the box and its label.
    caps2->addWidget(CB_MoreRepeaterPorts, 1, 0, 1, 2);
    // The label column takes all extra width, which keeps the box column narrow.
    caps2->setColumnStretch(1, 1);
}

void TDutCapsPanel::EditColorimetry() { Form.ExecDialog(*Form.ColorimetryEdit); }

void TDutCapsPanel::EditMostPackedTimings() { Form.ExecDialog(*Form.TimingSelection); }

// The identification form opens itself, using the form's ExecDialog.
void TDutCapsPanel::EditDeviceIdent() { Form.DevIDForm->EditDeviceId(Form.ExecDialog); }

// For example, checking "Fixed Timing" disables "Most packet timings...", and unchecking it
// enables the button again.
void TDutCapsPanel::FixedTimingChanged() { BTN_MostPackedTimings->setEnabled(!CH_FixedTiming->isChecked()); }

void TDutCapsPanel::LabelClicked()
{
    // Only while the box itself may be changed (not during a run).
    if (CB_RepeaterNoDevs->isEnabled())
        CB_RepeaterNoDevs->toggle();
}

TDutCapsPanel::Boxes TDutCapsPanel::Values() const
{
    return {CH_FixedTiming->isChecked(), CB_MultipleEDIDSegments->isChecked(), CB_RepeaterNoDevs->isChecked(),
            CB_MoreRepeaterPorts->isChecked()};
}

// setChecked emits no clicked signal, so the form's handler does not run for these changes.
void TDutCapsPanel::SetValues(const Boxes &values)
{
    CH_FixedTiming->setChecked(values.FixedTiming);
    CB_MultipleEDIDSegments->setChecked(values.MultipleEdidSegments);
    CB_RepeaterNoDevs->setChecked(values.RepeaterNoDevs);
    CB_MoreRepeaterPorts->setChecked(values.MoreRepeaterPorts);
    FixedTimingChanged();
}

// BTN_DeviceIdent is not in this list, so it stays usable during a run.
void TDutCapsPanel::SetRunLocked(bool locked)
{
    for (QWidget *w : std::initializer_list<QWidget *> {CB_RepeaterNoDevs, LB_DummyText1, CB_MoreRepeaterPorts,
                                                        CH_FixedTiming, CB_MultipleEDIDSegments, BTN_EditColorimetry,
                                                        BTN_MostPackedTimings})
        w->setEnabled(!locked);
}
