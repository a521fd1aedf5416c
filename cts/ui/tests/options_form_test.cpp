/*
 * Checks the port choice and the two time settings of the options dialog against simulated ports
 * taken from the extra-ports environment variable, which the guard sets for each test and restores
 * afterwards. A port is chosen by its device path and reported by that path. Edits made while the
 * dialog is shown are rolled back unless it closes with Accepted. Opening the list reads the ports
 * again, and SetPorts changes the variable mid-test to make ports appear or vanish.
 */
#include "cts/ui/options_form.h"
#include "tests/test_support.h"

#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class OptionsFormTest : public ::testing::Test {
protected:
    // spec is "name=path;..." pairs. It takes effect the next time the dialog reads its list.
    void SetPorts(const char *spec) { ports_.set(QByteArray(spec)); }

    // By name: the system's own serial ports come first in the list.
    static void Choose(TOptionsForm &f, const char *name)
    {
        // findText gives -1 for an unknown name, and that leaves nothing selected.
        f.CB_ComSelect->setCurrentIndex(f.CB_ComSelect->findText(name));
    }

    kvtest::EnvGuard ports_ {"KORVANE_EXTRA_PORTS", QByteArray("Sim A=/dev/pts/901;Sim B=/dev/pts/902;Sim C=/dev/pts/903")};
};

TEST_F(OptionsFormTest, SelectsByDevicePathAndHandsOutThePath)
{
    TOptionsForm f;
    f.SelectComPort("/dev/pts/902");
    EXPECT_EQ(f.CB_ComSelect->currentText(), "Sim B");
    EXPECT_EQ(f.GetComPortName(), "/dev/pts/902");
    // An unknown path clears the selection rather than keeping the old one, so the reported path
    // becomes empty.
    f.SelectComPort("/dev/pts/999");
    EXPECT_EQ(f.CB_ComSelect->currentIndex(), -1);
    EXPECT_EQ(f.GetComPortName(), "");
}

TEST_F(OptionsFormTest, AnythingButOkPutsBackWhatWasShown)
{
    TOptionsForm f;
    f.SelectComPort("/dev/pts/901");
    f.SetTimeoutSecs(30);
    f.SetTestDelaySecs(2);
    // 7 is neither Accepted nor Rejected, which shows that any result other than Accepted rolls
    // back all three values.
    for (int result : {int(QDialog::Rejected), 7}) {
        f.show();
        Choose(f, "Sim C");
        f.UD_TimeoutLen->setValue(45);
        f.UD_TestDelay->setValue(9);
        f.done(result);
        EXPECT_EQ(f.GetComPortName(), "/dev/pts/901");
        EXPECT_EQ(f.TimeoutSecs(), 30);
        EXPECT_EQ(f.TestDelaySecs(), 2);
    }
    f.show();
    Choose(f, "Sim C");
    f.UD_TimeoutLen->setValue(45);
    f.done(QDialog::Accepted);
    EXPECT_EQ(f.GetComPortName(), "/dev/pts/903");
    EXPECT_EQ(f.TimeoutSecs(), 45);
}

TEST_F(OptionsFormTest, RangesOfTheTwoTimes)
{
    TOptionsForm f;
    f.SetTimeoutSecs(0);
    // The timeout is clamped into 1..60 and the delay into 0..60. For example, 0 gives 1 and 99
    // gives 60.
    EXPECT_EQ(f.TimeoutSecs(), 1);
    f.SetTimeoutSecs(99);
    EXPECT_EQ(f.TimeoutSecs(), 60);
    f.SetTestDelaySecs(-1);
    EXPECT_EQ(f.TestDelaySecs(), 0);
    f.SetTestDelaySecs(61);
    EXPECT_EQ(f.TestDelaySecs(), 60);
}

TEST_F(OptionsFormTest, OpeningTheListRefreshesItAndKeepsTheShownPort)
{
    TOptionsForm f;
    f.SelectComPort("/dev/pts/902");
    SetPorts("Sim New=/dev/pts/904;Sim B=/dev/pts/902");
    f.CB_ComSelectDropDown();
    // The refresh replaces the list rather than merging it: Sim A is gone even though it was there
    // at creation.
    EXPECT_EQ(f.CB_ComSelect->findText("Sim A"), -1);
    EXPECT_NE(f.CB_ComSelect->findText("Sim New"), -1);
    EXPECT_EQ(f.GetComPortName(), "/dev/pts/902");

    // The shown port unplugged: gone from the list, nothing selected.
    SetPorts("Sim New=/dev/pts/904");
    f.CB_ComSelectDropDown();
    EXPECT_EQ(f.CB_ComSelect->findText("Sim B"), -1);
    EXPECT_EQ(f.CB_ComSelect->currentIndex(), -1);
    EXPECT_EQ(f.GetComPortName(), "");
}

TEST_F(OptionsFormTest, CancelAfterARefreshRestoresThePortNotTheIndex)
{
    TOptionsForm f;
    f.SelectComPort("/dev/pts/902");
    f.show();
    SetPorts("Sim B=/dev/pts/902;Sim C=/dev/pts/903");
    f.CB_ComSelectDropDown();
    // Sim C now stands where Sim B stood.
    int oldIndex = f.CB_ComSelect->findText("Sim B") + 1;
    ASSERT_EQ(f.CB_ComSelect->itemText(oldIndex), "Sim C");
    Choose(f, "Sim C");
    f.done(QDialog::Rejected);
    // Rejection restores by path, not by index, so it finds Sim B even in the rebuilt list.
    EXPECT_EQ(f.GetComPortName(), "/dev/pts/902");
}

} // namespace
