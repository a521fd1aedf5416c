// The HDCP page and its poller, offscreen against the simulated instrument.
#include "console/ui/tests/solvard_fixture.h"

#include "console/dp_scheduler.h"
#include "console/ui/hdcp_page.h"
#include "platform/ui/lamp.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTabWidget>

using namespace std::chrono_literals;
using kvtest::pumpFor;
using kvtest::pumpUntil;

namespace {
// Green and red are the lit colours; O is grey, meaning off.
const QRgb G = TLamp::Green, O = TLamp::Grey, R = TLamp::Red;

// CP required, receiver sensed, capability, repeater, authenticated, error.
std::vector<QRgb> lamps(const THdcpPage &page)
{
    std::vector<QRgb> out;
    for (const TLamp *l : {page.shpCPRequired, page.shpReceiverSensed, page.shpHDCPCapability, page.shpRepeater,
                           page.shpAuthenticated, page.shpGenericError})
        out.push_back(l->color().rgb() & 0xFFFFFF);
    return out;
}
const std::vector<QRgb> kAllGrey = {O, O, O, O, O, O};

// Connect leaves the window connected, with a poller, and with the HDCP page current, because
// polling depends on the page being shown.
class HdcpPageTest : public SolvardTest {
protected:
    // Connected to the instrument with the HDCP page shown.
    void Connect()
    {
        Offer({{"Simulated instrument", &inst}});
        Create();
        ASSERT_TRUE(form->Connected);
        ASSERT_NE(form->Scheduler, nullptr);
        form->pgMain->setCurrentWidget(form->HdcpPage);
    }
    THdcpPage &Page() { return *form->HdcpPage; }
    std::vector<QString> Log() const
    {
        std::vector<QString> out;
        for (int i = 0; i < form->lbTextOut->count(); ++i)
            out.push_back(form->lbTextOut->item(i)->text());
        return out;
    }
    // Each status poll sends one QUERY_HDCP_STATUS, so this counts polls.
    unsigned Queries() const { return inst.commandCount(sim::Cmd::QUERY_HDCP_STATUS); }

    sim::Instrument inst;
};
} // namespace

// ShowStatus is fed directly, without a connection, so only the word decides the lamps.
TEST_F(HdcpPageTest, StatusWordsLightTheirLamps)
{
    Create();
    // From the rows: bits 8 to 11 light the first four lamps in order, any non-zero low byte
    // lights "authenticated", and bit 12 turns the error lamp red. For example, 0x1F01 lights all
    // six.
    const struct {
        uint16_t word;
        std::vector<QRgb> lamps;
    } rows[] = {
        {0x0000, kAllGrey},
        {0x0100, {G, O, O, O, O, O}},
        {0x0200, {O, G, O, O, O, O}},
        {0x0400, {O, O, G, O, O, O}},
        {0x0800, {O, O, O, G, O, O}},
        {0x0001, {O, O, O, O, G, O}},
        {0x0080, {O, O, O, O, G, O}}, // any non-zero low byte
        {0x1000, {O, O, O, O, O, R}},
        {0x1F01, {G, G, G, G, G, R}},
        {0xE000, kAllGrey}, // bits the page does not show
    };
    for (const auto &r : rows) {
        Page().ShowStatus({r.word});
        EXPECT_EQ(lamps(Page()), r.lamps) << std::hex << r.word;
    }
}

TEST_F(HdcpPageTest, EnablingPollsOnlyWhileThePageIsShown)
{
    // 0x0701 sets bits 8, 9 and 10 and a non-zero low byte, which gives {G, G, G, O, G, O} once
    // polled.
    inst.setHdcpStatus(0x0701);
    Connect();
    EXPECT_FALSE(form->Scheduler->get_enabled()); // created switched off

    // Enabling sends argument 1, logs, and switches the poller on.
    Page().cbEnableHDCP->click();
    EXPECT_EQ(inst.commandArgs(sim::Cmd::CMD_SET_HDCP), (std::vector<sim::Bytes> {{1}}));
    EXPECT_EQ(Log().back(), "HDCP enabled.");
    EXPECT_TRUE(form->Scheduler->get_enabled());
    const std::vector<QRgb> lit = {G, G, G, O, G, O};
    ASSERT_TRUE(pumpUntil([&] { return lamps(Page()) == lit; }));

    // Leaving the page greys the lamps and stops the poller immediately.
    form->pgMain->setCurrentIndex(0);
    EXPECT_EQ(lamps(Page()), kAllGrey); // at once
    EXPECT_FALSE(form->Scheduler->get_enabled());
    const unsigned asked = Queries();
    // One query may already be in flight when the page is left. Its answer must not relight the
    // lamps, and at most that one extra query may be counted.
    pumpFor(1600); // a notice still on its way must not light them again
    EXPECT_EQ(lamps(Page()), kAllGrey);
    EXPECT_LE(Queries(), asked + 1);

    form->pgMain->setCurrentWidget(form->HdcpPage);
    EXPECT_TRUE(pumpUntil([&] { return lamps(Page()) == lit; }));

    // Unchecking sends argument 0 and greys the lamps without waiting for a poll.
    Page().cbEnableHDCP->click();
    EXPECT_EQ(inst.commandArgs(sim::Cmd::CMD_SET_HDCP), (std::vector<sim::Bytes> {{1}, {0}}));
    EXPECT_EQ(Log().back(), "HDCP disabled");
    EXPECT_EQ(lamps(Page()), kAllGrey);
    EXPECT_FALSE(form->Scheduler->get_enabled());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(HdcpPageTest, ChangingPortsUnchecksQuietlyAndReplacesThePoller)
{
    sim::Instrument other;
    inst.setHdcpStatus(0x0100);
    Offer({{"First", &inst}, {"Second", &other}});
    Create();
    form->pgMain->setCurrentWidget(form->HdcpPage);
    Page().cbEnableHDCP->click();
    ASSERT_TRUE(pumpUntil([&] { return lamps(Page())[0] == G; }));
    ASSERT_GE(form->Scheduler->polls_done(), 1u);

    // Picking the second port unchecks the box silently: no prompt and no disable command to
    // either instrument.
    Pick(1);
    EXPECT_TRUE(form->Connected);
    EXPECT_FALSE(Page().cbEnableHDCP->isChecked());
    EXPECT_TRUE(prompter.records().empty());
    EXPECT_EQ(inst.commandArgs(sim::Cmd::CMD_SET_HDCP).size(), 1u); // unchecking sent nothing
    EXPECT_EQ(other.commandCount(sim::Cmd::CMD_SET_HDCP), 0u);
    ASSERT_NE(form->Scheduler, nullptr);
    // A count of zero after at least one poll on the old port shows that the scheduler was
    // replaced.
    EXPECT_EQ(form->Scheduler->polls_done(), 0u); // a new one
    EXPECT_FALSE(form->Scheduler->get_enabled());
    EXPECT_EQ(lamps(Page()), kAllGrey);
}

// A refusal unchecks the box under its guard: one command, no polling.
TEST_F(HdcpPageTest, RefusedEnableUnchecksTheBoxAgain)
{
    Connect();
    // The instrument answers the enable command with a NACK.
    inst.addFault(sim::Cmd::CMD_SET_HDCP, sim::Fault::nack());
    Page().cbEnableHDCP->click();
    EXPECT_FALSE(Page().cbEnableHDCP->isChecked());
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_SET_HDCP), 1u);
    EXPECT_EQ(Log().back(), "Error: Device reported a corrupted or unknown packet (NACK).");
    EXPECT_FALSE(form->Scheduler->get_enabled());
    // A full second of events passes with no status query and no retry of the enable command.
    pumpFor(1000);
    EXPECT_EQ(Queries(), 0u);
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_SET_HDCP), 1u);
}

TEST_F(HdcpPageTest, NotConnectedShowsTheBoxAndUnchecks)
{
    // Never connected, so no scheduler exists and the click only raises the box.
    Create();
    ASSERT_FALSE(form->Connected);
    form->pgMain->setCurrentWidget(form->HdcpPage);
    Page().cbEnableHDCP->click();
    EXPECT_FALSE(Page().cbEnableHDCP->isChecked());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "No device connection.\nPlease select a COM port to connect to a source device.");
    EXPECT_EQ(form->Scheduler, nullptr);
}
