// The capability boxes of the main window: their controls, the dialogs they
// open, and the identification block a connection builds.
#include "main_form_fixture.h"

#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/timing_selection.h"
#include "sim/instrument.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>

namespace {

TEST_F(MainFormTest, FixedTimingGovernsTheTimingButton)
{
    Create();
    // The panel belongs to the main window that Create builds. All its controls are reached
    // through this one reference.
    TDutCapsPanel &p = *form->DutCapsPanel;
    EXPECT_EQ(p.CH_FixedTiming->text(), "Fixed Timing");
    EXPECT_EQ(p.CB_MultipleEDIDSegments->text(), "More than 1 segment in EDID ");
    EXPECT_FALSE(p.CH_FixedTiming->isChecked());
    EXPECT_TRUE(p.BTN_MostPackedTimings->isEnabled());
    // Checking Fixed Timing disables the most-packed timings button, and unchecking it enables the
    // button again.
    p.CH_FixedTiming->click();
    EXPECT_FALSE(p.BTN_MostPackedTimings->isEnabled());
    p.CH_FixedTiming->click();
    EXPECT_TRUE(p.BTN_MostPackedTimings->isEnabled());
}

TEST_F(MainFormTest, TheRepeaterLabelTogglesItsBox)
{
    Create();
    TDutCapsPanel &p = *form->DutCapsPanel;
    // Sends a press and a release straight to the label. Each such click flips the repeater check
    // box, so the label behaves like that box's caption.
    auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p.LB_DummyText1, &press);
        QCoreApplication::sendEvent(p.LB_DummyText1, &release);
    };
    EXPECT_EQ(p.LB_DummyText1->text(), "Output to a repeater\nwith DEVICE_COUNT=0");
    EXPECT_EQ(p.CB_MoreRepeaterPorts->text(), "More than 1 output port");
    click();
    EXPECT_TRUE(p.CB_RepeaterNoDevs->isChecked());
    click();
    EXPECT_FALSE(p.CB_RepeaterNoDevs->isChecked());
}

TEST_F(MainFormTest, TheButtonsOpenTheirDialogs)
{
    Create();
    TDutCapsPanel &p = *form->DutCapsPanel;
    // The fixture calls this for each dialog it shows. The script picks its action by comparing
    // the dialog with the form's three dialog members.
    onDialog = [this](QDialog &d) {
        if (&d == form->DevIDForm) {
            form->DevIDForm->ED_OUI->setText("C0FFEE");
            form->DevIDForm->BitBtn2->click();
        } else if (&d == form->ColorimetryEdit) {
            // Checking row 12 on top of the two mandatory rows makes the count 3 after accepting.
            form->ColorimetryEdit->SetChecked(12, true);
            form->ColorimetryEdit->BTN_AcceptClick();
        } else if (&d == form->TimingSelection) {
            // The timing dialog is cancelled, so only two of the three dialogs change any state.
            form->TimingSelection->BTN_Cancel->click();
        }
    };
    p.BTN_EditColorimetry->click();
    p.BTN_MostPackedTimings->click();
    p.BTN_DeviceIdent->click();
    // Each button opened its own dialog exactly once, in the order they were clicked.
    EXPECT_EQ(dialogsShown, QStringList({"ColorimetryEdit", "TimingSelection", "DevIDForm"}));
    EXPECT_EQ(form->ColorimetryEdit->GetSelectedCount(), 3);
    // The OUI text "C0FFEE" accepted through the button gives bytes 0 and 2 of 0xC0 and 0xEE.
    EXPECT_EQ(form->DevIDForm->IdBlock[0], 0xC0);
    EXPECT_EQ(form->DevIDForm->IdBlock[2], 0xEE);
}

TEST_F(MainFormTest, ConnectingBuildsTheIdentificationBlock)
{
    sim::Instrument instrument;
    // The simulated instrument refuses the legacy probe, and the connection must still come up.
    instrument.setLegacyProbe(sim::LegacyProbe::Refuse);
    UseInstrument(QString::fromStdString(instrument.devicePath()));
    Start();
    // Visible pages mark a finished connection; the wait fails the test if that never happens.
    ASSERT_TRUE(WaitFor([this] { return form->TC_Pages->isVisible(); }));
    // Nothing here calls BuildDeviceIdBlock. The block still equals the one built from the
    // dialog's initial texts, so connecting must have built it.
    EXPECT_EQ(form->DevIDForm->IdBlock,
              (cts::DeviceIdBlock {0x12, 0x34, 0x56, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0, 0, 0}));
}

} // namespace
