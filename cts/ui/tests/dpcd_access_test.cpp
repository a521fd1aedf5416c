// The DPCD access dialog: hex parsing, colours and buttons, the key
// filter; its reads and writes over a real link to the simulated
// instrument; and its glue in a connected main window.
#include "cts/ui/dpcd_access.h"
#include "cts/ui/dpcd_access_link.h"

#include "connected_form_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using sim::Bytes;

// Tests whether the edit's Base colour is exactly Qt::red, which the dialog uses to mark invalid
// text.
bool IsRed(const QLineEdit *edit) { return edit->palette().color(QPalette::Base) == QColor(Qt::red); }

TEST(DpcdAccessHex, ParseHexText)
{
    struct Case {
        const char *text;
        uint32_t value;
    } cases[] = {
        {"", 0},           {"0", 0},          {"1aF", 0x1AF},          {"FFFFF", 0xFFFFF},
        {"FFFFFFFF", 0xFFFFFFFF}, {"0000000012", 0x12}, {"100000000", 0xFFFFFFFF}, {"123456789", 0xFFFFFFFF},
        {"3g", 0xFFFFFFFF}, {" 1", 0xFFFFFFFF}, {"-1", 0xFFFFFFFF}, {"+1", 0xFFFFFFFF}, {"1\xC3\xA4", 0xFFFFFFFF},
    };
    // Empty text gives 0. Up to eight hex digits are accepted in either case, and extra leading
    // zeros are allowed. Anything beyond 32 bits, any non-hex character, a space, a sign or a
    // non-ASCII letter gives 0xFFFFFFFF.
    for (const Case &c : cases)
        EXPECT_EQ(TDPCD_Access::ParseHexText(QString::fromUtf8(c.text)), c.value) << c.text;
}

class DpcdAccessDialogTest : public ::testing::Test {
protected:
    void Type(QLineEdit *edit, const QString &text) { edit->setText(text); }
    // Constructed without being shown; the edits' signals still update the state.
    TDPCD_Access dialog;
};

TEST_F(DpcdAccessDialogTest, StartsWithItsDesignTexts)
{
    EXPECT_EQ(dialog.windowTitle(), "DPCD Read / Write");
    EXPECT_EQ(dialog.LBL_Status->text(), "Previous Op: None");
    EXPECT_EQ(dialog.ED_Address->toolTip(), "Hexadecimal values");
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // The window type bits alone must equal Qt::Tool; the stays-on-top flag is checked separately.
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
}

// Every change of either edit sets both values, colours and buttons.
TEST_F(DpcdAccessDialogTest, EditsDecideColoursAndButtons)
{
    struct Case {
        const char *address, *data;
        bool addressOk, dataOk;
    } cases[] = {
        {"", "", true, true},
        {"FFFFF", "ff", true, true},
        {"100000", "0", false, true},
        {"000000010", "1", true, true},   // nine digits, leading zeros
        {"123456789", "1", false, true},  // nine digits, beyond 32 bits
        {"2", "3g", true, false},         // pasted
        {"2", "100", true, false},
        {"x", "zz", false, false},
    };
    // Addresses up to 0xFFFFF are valid, and "100000" is not. Data is valid up to two hex digits'
    // worth, so "100" is not. Read needs a valid address, and Write needs both. Address and Value
    // hold the parsed result even when it is invalid.
    for (const Case &c : cases) {
        dialog.ED_Address->setText(QLatin1String(c.address));
        dialog.ED_Data->setText(QLatin1String(c.data));
        EXPECT_EQ(IsRed(dialog.ED_Address), !c.addressOk) << c.address;
        EXPECT_EQ(IsRed(dialog.ED_Data), !c.dataOk) << c.data;
        EXPECT_EQ(dialog.BTN_Read->isEnabled(), c.addressOk) << c.address;
        EXPECT_EQ(dialog.BTN_Write->isEnabled(), c.addressOk && c.dataOk) << c.address << " " << c.data;
        EXPECT_EQ(dialog.Address, TDPCD_Access::ParseHexText(QLatin1String(c.address)));
        EXPECT_EQ(dialog.Value, TDPCD_Access::ParseHexText(QLatin1String(c.data)));
    }
}

TEST_F(DpcdAccessDialogTest, TypedNonHexIsDroppedAndEnterMovesTheFocus)
{
    int reads = 0, writes = 0;
    dialog.OnDpcdRead = [&](uint32_t) { ++reads; };
    dialog.OnDpcdWrite = [&](uint32_t, uint8_t) { ++writes; };
    dialog.ShowDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.ED_Address->setFocus();
    // The typed "g", space, "h", "-" and "x" are dropped. The letter case of kept digits is
    // preserved, so the edit reads "2F".
    QTest::keyClicks(dialog.ED_Address, "2g h-Fx");
    EXPECT_EQ(dialog.ED_Address->text(), "2F");
    QTest::keyClicks(dialog.ED_Data, "3g");
    EXPECT_EQ(dialog.ED_Data->text(), "3");
    // Editing keys pass.
    QTest::keyClick(dialog.ED_Address, Qt::Key_Backspace);
    EXPECT_EQ(dialog.ED_Address->text(), "2");

    // Return in the address edit moves the focus to Read, and Enter in the data edit moves it to
    // Write. Neither fires an operation, as the zero counters and unchanged status show at the
    // end.
    QTest::keyClick(dialog.ED_Address, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.BTN_Read);
    QTest::keyClick(dialog.ED_Data, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dialog.BTN_Write);
    // A disabled button does not take the focus.
    dialog.ED_Data->setText("1ff");
    dialog.ED_Data->setFocus();
    QTest::keyClick(dialog.ED_Data, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.ED_Data);
    EXPECT_EQ(reads + writes, 0);
    EXPECT_EQ(dialog.LBL_Status->text(), "Previous Op: None");
}

// Reads and writes over a link to the simulator, without a main window.
class DpcdAccessLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A real serial link is opened on the simulator, and the test waits for the simulator to
        // see it open before any click.
        comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);
        ASSERT_TRUE(inst.waitForClientOpen(true, 5s));
        // Clicks reach the link only through the glue, which also tracks the pending operation.
        dialog.OnDpcdRead = [this](uint32_t a) { glue.DpcdAccessRead(a); };
        dialog.OnDpcdWrite = [this](uint32_t a, uint8_t v) { glue.DpcdAccessWrite(a, v); };
    }
    QString Status() const { return dialog.LBL_Status->text(); }
    bool Idle() const { return glue.Pending() == TDpcdAccessLink::Op::None; }
    // Fills the edits, clicks, and waits for the result.
    void Do(QPushButton *button, const char *address, const char *data = "")
    {
        dialog.ED_Address->setText(QLatin1String(address));
        dialog.ED_Data->setText(QLatin1String(data));
        // Asserting that the button is enabled makes a rejected input fail the test, instead of
        // silently skipping the operation.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(WaitFor([this] { return Idle(); }));
    }

    sim::Instrument inst;
    std::unique_ptr<KV_Comm> comm;
    TDPCD_Access dialog;
    // Declared after dialog and comm, so both exist when the glue is built. The getter reads comm
    // on each call, so a reset link is seen.
    TDpcdAccessLink glue {dialog, [this] { return comm.get(); }};
};

TEST_F(DpcdAccessLinkTest, ReadsAndWritesByAddress)
{
    inst.setDpcd(0x0, {0x12});
    inst.setDpcd(0xFFFFF, {0x9A});
    Do(dialog.BTN_Read, "0");
    EXPECT_EQ(Status(), "Previous Op: Read $0000 (=$12)");
    Do(dialog.BTN_Write, "1234", "56");
    EXPECT_EQ(Status(), "Previous Op: Write $56 -> $1234 - OK");
    EXPECT_EQ(inst.dpcdByte(0x1234), 0x56);
    // Above 0xFFFF: one-byte block commands with the full address.
    Do(dialog.BTN_Read, "FFFFF");
    EXPECT_EQ(Status(), "Previous Op: Read $fffff (=$9a)");
    Do(dialog.BTN_Write, "12345", "7");
    EXPECT_EQ(Status(), "Previous Op: Write $07 -> $12345 - OK");
    EXPECT_EQ(inst.dpcdByte(0x12345), 0x07);
    // Zero here shows the block write was not truncated to a 16-bit address.
    EXPECT_EQ(inst.dpcdByte(0x2345), 0x00);
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {
                                     {0x71, 0x1A, 0x00, 0x00},
                                     {0x71, 0x1B, 0x12, 0x34, 0x56},
                                     {0x71, 0x41, 0xFF, 0xFF, 0x0F, 0x01},
                                     {0x71, 0x42, 0x45, 0x23, 0x01, 0x01, 0x07},
                                 }));
}

TEST_F(DpcdAccessLinkTest, RefusedOrFailedRequestsAppendFailed)
{
    struct Case {
        sim::Cmd cmd;
        sim::Fault fault;
        bool read;
        const char *address;
        const char *status;
    } cases[] = {
        {sim::Cmd::CMD_DPCD_READ, sim::Fault::nack(), true, "10", "Previous Op: Read $0010 - Failed"},
        {sim::Cmd::CMD_DPCD_READ, sim::Fault::wrongCode(), true, "10", "Previous Op: Read $0010 - Failed"},
        {sim::Cmd::CMD_DPCD_WRITE, sim::Fault::nack(), false, "10", "Previous Op: Write $01 -> $0010 - Failed"},
        {sim::Cmd::CMD_DPCD_BLOCK_READ, sim::Fault::nack(), true, "10000", "Previous Op: Read $10000 - Failed"},
        {sim::Cmd::CMD_DPCD_BLOCK_WRITE, sim::Fault::nack(), false, "10000",
         "Previous Op: Write $01 -> $10000 - Failed"},
    };
    // The address "10" exercises the single-byte commands and "10000" the block ones. A failed
    // read shows no value, only " - Failed".
    for (Case &c : cases) {
        inst.addFault(c.cmd, c.fault);
        Do(c.read ? dialog.BTN_Read : dialog.BTN_Write, c.address, "1");
        EXPECT_EQ(Status(), c.status);
    }
}

// One request at a time: a second while the first waits fails at once and
// sends nothing; the first one's late result is not appended to it.
TEST_F(DpcdAccessLinkTest, ASecondOperationWhileOneWaitsFails)
{
    inst.setDpcd(0x20, {0x44});
    // The read is delayed 300 ms so the write click lands while it waits. The single host frame at
    // the end shows the write never went out.
    inst.addFault(sim::Cmd::CMD_DPCD_READ, sim::Fault::delay(300));
    dialog.ED_Address->setText("20");
    dialog.BTN_Read->click();
    EXPECT_EQ(glue.Pending(), TDpcdAccessLink::Op::Read);
    dialog.ED_Data->setText("1");
    dialog.BTN_Write->click();
    EXPECT_EQ(Status(), "Previous Op: Write $01 -> $0020 - Failed");
    ASSERT_TRUE(WaitFor([this] { return Idle(); }));
    Pump(50);
    EXPECT_EQ(Status(), "Previous Op: Write $01 -> $0020 - Failed");
    EXPECT_EQ(inst.hostFrameCount(), 1u);
    // The link is free again.
    Do(dialog.BTN_Read, "20");
    EXPECT_EQ(Status(), "Previous Op: Read $0020 (=$44)");
}

// The dialog's glue in the main window.
class DpcdAccessFormTest : public ConnectedFormTest {
protected:
    void SetUp() override
    {
        StartConnected();
        form->MENU_DPCDAccess->trigger();
        // The menu creates and shows the dialog, and the form keeps the pointer used by every test
        // here.
        dialog = form->DPCD_Access;
    }
    QString Status() const { return dialog->LBL_Status->text(); }
    TDPCD_Access *dialog = nullptr;
};

TEST_F(DpcdAccessFormTest, TheMenuShowsTheDialogAndTheRunHidesIt)
{
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), form.get());
    inst.setDpcd(0x5, {0xA5});
    dialog->ED_Address->setText("5");
    dialog->BTN_Read->click();
    // A successful read ends with "(=$..)", so the closing parenthesis marks its completion.
    ASSERT_TRUE(WaitFor([this] { return Status().endsWith(")"); }));
    EXPECT_EQ(Status(), "Previous Op: Read $0005 (=$a5)");
    form->HideDpcdAccess();
    EXPECT_FALSE(dialog->isVisible());
    // Texts are kept between uses.
    form->MENU_DPCDAccess->trigger();
    EXPECT_EQ(Status(), "Previous Op: Read $0005 (=$a5)");
    EXPECT_EQ(dialog->ED_Address->text(), "5");
}

// The dialog stays open after Disconnect: its operations fail at once and
// nothing goes out.
TEST_F(DpcdAccessFormTest, AfterDisconnectOperationsFailWithoutSending)
{
    Disconnect();
    EXPECT_FALSE(form->MENU_DPCDAccess->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    dialog->ED_Address->setText("100");
    dialog->ED_Data->setText("1");
    // Both clicks fail synchronously with the link gone. After a 100 ms pump, the simulator has
    // received no frame.
    dialog->BTN_Read->click();
    EXPECT_EQ(Status(), "Previous Op: Read $0100 - Failed");
    dialog->BTN_Write->click();
    EXPECT_EQ(Status(), "Previous Op: Write $01 -> $0100 - Failed");
    Pump(100);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
}

// The link goes away under a pending access: its line ends as failed at
// once, and the dropped completion appends nothing later.
TEST_F(DpcdAccessFormTest, ALinkDeletedDuringAnAccessEndsItAsFailed)
{
    // The write is delayed 300 ms, and the test waits until the simulator has it, so the
    // disconnect falls inside the pending access. The 600 ms pump then outlasts the delay.
    inst.addFault(sim::Cmd::CMD_DPCD_WRITE, sim::Fault::delay(300));
    dialog->ED_Address->setText("200");
    dialog->ED_Data->setText("3");
    dialog->BTN_Write->click();
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::CMD_DPCD_WRITE, 1, 5s));
    Disconnect();
    EXPECT_EQ(Status(), "Previous Op: Write $03 -> $0200 - Failed");
    Pump(600);
    EXPECT_EQ(Status(), "Previous Op: Write $03 -> $0200 - Failed");
}

} // namespace
