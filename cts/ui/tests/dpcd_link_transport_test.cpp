// Pendrik's DPCD page over a real link to the simulated instrument: the
// frames on the wire, the DPCD image, the view and the prompts.
#include "cts/ui/dpcd_link_transport.h"

#include "dpcd/ui/dpcd_page.h"
#include "dpcd/ui/hex_edit.h"
#include "main_form_fixture.h"
#include "sim/instrument.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using sim::Bytes;

class DpcdLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Connect();
        page.SetTransport(&transport);
        page.resize(900, 500);
        page.show();
    }
    void Connect()
    {
        comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);
        ASSERT_TRUE(inst.waitForClientOpen(true, 5s));
    }
    void SetRange(const QString &start, const QString &length)
    {
        page.ED_DPCD_RangeStartA->setText(start);
        page.RangeChange(page.ED_DPCD_RangeStartA);
        page.ED_DPCD_RangeEndA->setText(length);
        page.RangeLen(page.ED_DPCD_RangeEndA);
    }
    void Click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    bool Idle() const { return transport.DpcdState() == TDpcdLinkTransport::State::Idle; }
    // Refresh of side A, run to its completion.
    void RefreshA()
    {
        Click(page.BTN_DPCD_RefreshA);
        ASSERT_TRUE(WaitFor([this] { return Idle(); }));
    }
    Bytes ShownA() const { return page.DpcdViewA->Model().CurrentData; }
    // Types bytes into view A from byte offset on (two nibbles a byte);
    // for ranges of up to eight rows, starting on a row boundary.
    void TypeAt(int offset, const char *hex)
    {
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(page.DpcdViewA, Qt::Key_Up);
        QTest::keyClick(page.DpcdViewA, Qt::Key_Home);
        for (int i = 0; i < 2 * offset; ++i)
            QTest::keyClick(page.DpcdViewA, Qt::Key_Right);
        QTest::keyClicks(page.DpcdViewA, hex);
    }
    bool Enabled() const { return page.BTN_DPCD_RefreshA->isEnabled() && page.BTN_DPCD_RefreshB->isEnabled(); }
    std::vector<QString> Boxes() const { return PromptTexts(prompter); }

    sim::Instrument inst;
    std::unique_ptr<KV_Comm> comm;
    kv::ScriptedPrompter prompter;
    DpcdPage page {prompter, 0};
    TDpcdLinkTransport transport {page, [this] { return comm.get(); }};
};

Bytes Series(uint8_t first, size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(first + i);
    return b;
}

// Ranges are typed in hex; the link reads in frames of at most 16 bytes,
// the address low byte first.
TEST_F(DpcdLinkTest, RefreshReadsTheRangeInChunksIntoTheView)
{
    struct Case {
        const char *start, *length;
        uint32_t address;
        std::vector<Bytes> frames;
    } cases[] = {
        {"200", "10", 0x200, {{0x71, 0x41, 0x00, 0x02, 0x00, 0x10}}},
        {"2000", "28", 0x2000,
         {{0x71, 0x41, 0x00, 0x20, 0x00, 0x10}, {0x71, 0x41, 0x10, 0x20, 0x00, 0x10}, {0x71, 0x41, 0x20, 0x20, 0x00, 0x08}}},
    };
    for (const Case &c : cases) {
        size_t total = 0;
        for (const Bytes &f : c.frames)
            total += f[5];
        inst.setDpcd(c.address, Series(0x40, total));
        inst.clearTranscript();
        SetRange(c.start, c.length);
        RefreshA();
        EXPECT_EQ(inst.hostFrames(), c.frames) << c.start;
        EXPECT_EQ(ShownA(), Series(0x40, total)) << c.start;
        EXPECT_EQ(page.DpcdViewA->BaseAddress(), int32_t(c.address));
        EXPECT_TRUE(Enabled());
    }
    EXPECT_TRUE(Boxes().empty());
}

// A quick click right behind the typing (press and release back to back,
// before anything queued runs) reads the range the fields show.
TEST_F(DpcdLinkTest, AQuickClickAfterTypingReadsTheTypedRange)
{
    inst.setDpcd(0x200, Series(0x40, 8));
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    for (auto [edit, text] : {std::pair {page.ED_DPCD_RangeStartA, "200"}, {page.ED_DPCD_RangeEndA, "8"}}) {
        edit->setFocus();
        Pump(10);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    inst.clearTranscript();
    QTest::mouseClick(page.BTN_DPCD_RefreshA, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return Idle() && !ShownA().empty(); }));
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {{0x71, 0x41, 0x00, 0x02, 0x00, 0x08}}));
    EXPECT_EQ(ShownA(), Series(0x40, 8));
    EXPECT_EQ(page.DpcdViewA->BaseAddress(), 0x200);
}

TEST_F(DpcdLinkTest, SameRangeKeepsTheReferenceAndANewStartClearsIt)
{
    inst.setDpcd(0x100, {1, 2, 3, 4});
    SetRange("100", "4");
    RefreshA();
    page.DPCD_ReferenceLock(page.BTN_LockDPCD_RefA);
    inst.setDpcd(0x101, {9});
    RefreshA();
    EXPECT_EQ(ShownA(), (Bytes {1, 9, 3, 4}));
    EXPECT_EQ(page.DpcdViewA->Model().ReferenceData, (Bytes {1, 2, 3, 4}));
    SetRange("101", "3");
    RefreshA();
    EXPECT_EQ(ShownA(), (Bytes {9, 3, 4}));
    EXPECT_EQ(page.DpcdViewA->Model().ReferenceData, ShownA());
}

TEST_F(DpcdLinkTest, WriteChangesSendsOneRecordPerRunAndReadsBack)
{
    inst.setDpcd(0x100, Bytes(8, 0));
    SetRange("100", "8");
    RefreshA();
    TypeAt(0, "1122");
    TypeAt(3, "33");
    inst.clearTranscript();
    Click(page.BTN_DPCD_WriteA);
    ASSERT_TRUE(WaitFor([this] { return inst.hostFrameCount() == 3 && Idle(); }));
    std::vector<Bytes> frames {{0x71, 0x42, 0x00, 0x01, 0x00, 0x02, 0x11, 0x22},
                               {0x71, 0x42, 0x03, 0x01, 0x00, 0x01, 0x33},
                               {0x71, 0x41, 0x00, 0x01, 0x00, 0x08}};
    EXPECT_EQ(inst.hostFrames(), frames);
    EXPECT_EQ(inst.dpcd(0x100, 8), (Bytes {0x11, 0x22, 0, 0x33, 0, 0, 0, 0}));
    EXPECT_EQ(ShownA(), inst.dpcd(0x100, 8));
    EXPECT_EQ(page.DpcdViewA->Model().ReadData, ShownA()); // nothing stays red

    inst.clearTranscript();
    Click(page.BTN_DPCD_WriteA); // no edits
    Pump(100);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    EXPECT_TRUE(Boxes().empty());
}

// More changed blocks than one batch holds: the rest go out in further
// batches before the read-back, so no edit is lost.
TEST_F(DpcdLinkTest, EditsBeyondOneBatchGoOutInAFurtherBatch)
{
    const int blocks = TDpcdLinkTransport::BatchCapacity + 2;
    SetRange("0", QString::number(blocks * 2, 16));
    RefreshA();
    QTest::keyClick(page.DpcdViewA, Qt::Key_Home);
    for (int i = 0; i < blocks; ++i) {
        QTest::keyClicks(page.DpcdViewA, "5a");
        QTest::keyClick(page.DpcdViewA, Qt::Key_Right);
        QTest::keyClick(page.DpcdViewA, Qt::Key_Right);
    }
    const unsigned chunks = (blocks * 2 + 15) / 16;
    Click(page.BTN_DPCD_WriteA);
    ASSERT_TRUE(WaitFor([&] { return inst.commandCount(sim::Cmd::CMD_DPCD_BLOCK_READ) == 2 * chunks && Idle(); },
                        120000));
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_DPCD_BLOCK_WRITE), unsigned(blocks));
    EXPECT_EQ(inst.dpcdByte(2 * (blocks - 1)), 0x5A);
    EXPECT_EQ(page.DpcdViewA->Model().ReadData, ShownA());
}

// A refusal or a failure clears nothing more than the read did and
// leaves the page ready for the next try.
TEST_F(DpcdLinkTest, ReadFailuresShowTheirBox)
{
    struct Case {
        sim::Fault fault;
        const char *box;
    } cases[] = {
        {sim::Fault::nack(), "DPCD Block read command refused"},
        {sim::Fault::silence(), "DPCD Block read command failed"},
        {sim::Fault::wrongCode(), "DPCD Block read command failed"},
    };
    inst.setDpcd(0x10, {7, 7});
    SetRange("10", "2");
    for (Case &c : cases) {
        RefreshA();
        prompter.clear();
        inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_READ, c.fault);
        Click(page.BTN_DPCD_RefreshA);
        ASSERT_TRUE(WaitFor([this] { return Idle(); }));
        ASSERT_EQ(Boxes(), std::vector<QString> {c.box});
        EXPECT_EQ(prompter.records()[0].kind, kv::PromptKind::Plain);
        EXPECT_TRUE(ShownA().empty()) << c.box;
        EXPECT_TRUE(Enabled()) << c.box;
    }
}

TEST_F(DpcdLinkTest, ARefusedRecordEndsTheBatchAndKeepsTheEdits)
{
    SetRange("0", "30");
    RefreshA();
    TypeAt(0, "01");
    TypeAt(0x10, "02");
    TypeAt(0x20, "03");
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_WRITE, sim::Fault::nack(), 2);
    inst.clearTranscript();
    Click(page.BTN_DPCD_WriteA);
    ASSERT_TRUE(WaitFor([this] { return !Boxes().empty(); }));
    Pump(100);
    EXPECT_EQ(Boxes(), std::vector<QString> {"DPCD write batch command refused"});
    EXPECT_EQ(inst.hostFrameCount(), 2u);
    EXPECT_EQ(inst.hostFrames()[1][1], 0x42); // no read-back
    EXPECT_EQ(ShownA()[0x20], 0x03);
    EXPECT_EQ(page.DpcdViewA->Model().ReadData[0x20], 0x00);
}

// A slow reply keeps the request pending while the page is used.
TEST_F(DpcdLinkTest, WhileARequestIsPending)
{
    inst.setDpcd(0, Series(1, 0x20));
    SetRange("0", "4");
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_READ, sim::Fault::delay(500));
    Click(page.BTN_DPCD_RefreshA);
    ASSERT_EQ(transport.DpcdState(), TDpcdLinkTransport::State::ReadPending);
    EXPECT_FALSE(page.BTN_DPCD_RefreshB->isEnabled());
    SetRange("0", "8");                                   // the read keeps its count
    QTest::keyClick(page.ED_DPCD_RangeEndA, Qt::Key_Return); // a second refresh does nothing
    ASSERT_TRUE(WaitFor([this] { return Idle(); }));
    Pump(100);
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_DPCD_BLOCK_READ), 1u);
    EXPECT_EQ(ShownA(), Series(1, 4));

    // Write Changes during a batch sends nothing; a Refresh meets a busy link.
    TypeAt(0, "ff");
    // Long enough to outlast the few clicks below, which run unpumped.
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_WRITE, sim::Fault::delay(3000));
    Click(page.BTN_DPCD_WriteA);
    ASSERT_EQ(transport.DpcdState(), TDpcdLinkTransport::State::BatchPending);
    TypeAt(1, "ee");
    Click(page.BTN_DPCD_WriteA);
    Click(page.BTN_DPCD_RefreshB);
    EXPECT_EQ(Boxes(), std::vector<QString> {"DPCD Block read command failed"});
    EXPECT_EQ(transport.DpcdState(), TDpcdLinkTransport::State::BatchPending);
    EXPECT_TRUE(Enabled());
    prompter.clear();
    ASSERT_TRUE(WaitFor([this] { return inst.commandCount(sim::Cmd::CMD_DPCD_BLOCK_READ) == 2 && Idle(); }));
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_DPCD_BLOCK_WRITE), 1u);
    EXPECT_EQ(inst.dpcd(0, 2), (Bytes {0xFF, 2}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DpcdLinkTest, LengthZeroSendsNothing)
{
    SetRange("0", "4");
    RefreshA();
    inst.clearTranscript();
    SetRange("0", "0");
    Click(page.BTN_DPCD_RefreshA);
    Pump(100);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    EXPECT_TRUE(ShownA().empty());
    EXPECT_TRUE(Enabled());
    EXPECT_TRUE(Boxes().empty());
}

// The link goes away under a read: its completion never comes, the page
// is idle at once, and the next link reads again.
TEST_F(DpcdLinkTest, LinkGoneDuringAReadResetsThePage)
{
    inst.setDpcd(0, {5, 6});
    SetRange("0", "2");
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_READ, sim::Fault::delay(300));
    Click(page.BTN_DPCD_RefreshA);
    ASSERT_TRUE(inst.waitForCommand(sim::Cmd::CMD_DPCD_BLOCK_READ, 1, 5s));
    comm.reset();
    transport.LinkGone();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(transport.DpcdReadBuffer, nullptr);
    Pump(600);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(ShownA().empty());

    ASSERT_TRUE(inst.waitForClientOpen(false, 5s));
    Connect();
    RefreshA();
    EXPECT_EQ(ShownA(), (Bytes {5, 6}));
}

class DpcdMainFormTest : public MainFormTest {};

TEST_F(DpcdMainFormTest, TheDpcdPageStartsOnDpcd11AndIsResetWhenTheLinkGoes)
{
    Create();
    ASSERT_NE(form->DpcdPageWidget, nullptr);
    EXPECT_EQ(form->DpcdPageWidget->parentWidget(), form->PNL_DPCD);
    EXPECT_EQ(form->DpcdPageWidget->CB_DPCD_DecoderMode->currentText(), "1.1");
    EXPECT_EQ(form->DpcdPageWidget->DpcdDecoder.DecoderMode, DPCD_Registers::ModeDpcd11);
    EXPECT_FALSE(form->LinkGoneReactions.empty());
}

} // namespace
