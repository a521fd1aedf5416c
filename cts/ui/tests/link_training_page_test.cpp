// The link-training page of a main window connected to the simulated
// instrument: the parameters and the status query on the wire, the lamps
// and level texts, the boxes, and the buttons after every end of a chain.
#include "connected_form_fixture.h"

#include "cts/ui/link_training_page.h"
#include "cts/ui/status_lamp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

using sim::Bytes;
using Status = std::array<uint8_t, 28>;

TEST(LinkTrainingLevels, TextsByLevel)
{
    struct Case {
        int level;
        const char *swing, *preEmphasis;
    } cases[] = {{0, "400", "0"}, {1, "600", "3.5"}, {2, "800", "6"}, {3, "1200", "9.5"},
                 {4, "N/A", "N/A"}, {5, "N/A", "N/A"}, {255, "N/A", "N/A"}, {-1, "N/A", "N/A"}};
    for (const Case &c : cases) {
        EXPECT_EQ(TLinkTrainingPage::SwingText(c.level), QLatin1String(c.swing)) << c.level;
        EXPECT_EQ(TLinkTrainingPage::PreEmphasisText(c.level), QLatin1String(c.preEmphasis)) << c.level;
    }
}

class LinkTrainingTest : public ConnectedFormTest {
protected:
    void SetUp() override
    {
        StartConnected();
        ShowTab("Link Training");
        page = form->LinkTrainingPage.get();
    }
    bool Idle() const { return page->BTN_StartTraining->isEnabled() && page->BTN_UpdateLinkTraining->isEnabled(); }
    // Clicks and waits until the chain has ended.
    void Run(QPushButton *button)
    {
        button->click();
        ASSERT_TRUE(WaitFor([this] { return Idle(); }));
    }
    std::vector<bool> Lamps(const std::array<TStatusLamp *, 4> &row) const
    {
        std::vector<bool> lit;
        for (TStatusLamp *l : row)
            lit.push_back(l->IsLit());
        return lit;
    }
    QStringList Texts(const std::array<QLabel *, 4> &row) const
    {
        QStringList texts;
        for (QLabel *l : row)
            texts << l->text();
        return texts;
    }
    // Lamp rows then label rows, one string per row.
    QStringList Display() const
    {
        QStringList rows;
        for (const auto *lamps : {&page->SH_CR, &page->SH_SL, &page->SH_CE}) {
            QString row;
            for (bool lit : Lamps(*lamps))
                row += lit ? QLatin1Char('*') : QLatin1Char('-');
            rows << row;
        }
        for (const auto *labels : {&page->LB_CD, &page->LB_PE, &page->LB_ACD, &page->LB_APE})
            rows << Texts(*labels).join(QLatin1Char(' '));
        return rows;
    }

    TLinkTrainingPage *page = nullptr;
};

TEST_F(LinkTrainingTest, TheStartShowsGreyLampsAndNotAvailable)
{
    EXPECT_TRUE(page->BTN_StartTraining->parentWidget()->isVisible());
    EXPECT_EQ(Display(), (QStringList {"----", "----", "----", "N/A N/A N/A N/A", "N/A N/A N/A N/A",
                                      "N/A N/A N/A N/A", "N/A N/A N/A N/A"}));
    EXPECT_EQ(page->SH_CR[0]->color(), QColor(Qt::gray));
    EXPECT_EQ(page->SH_CR[0]->objectName(), "SH_CR_L1");
    EXPECT_EQ(page->LB_APE[3]->objectName(), "LB_APE_L4");
    EXPECT_EQ(page->CB_Rate->currentText(), "Low (1.62)");
    EXPECT_TRUE(page->CH_Scramble->isChecked() && page->CH_Skew->isChecked());
}

// Two lanes at the high rate, asynchronous, skew and scrambling: the five
// bytes, then the status query, whose answer the lamps show.
TEST_F(LinkTrainingTest, TrainingSendsTheParametersThenQueriesTheStatus)
{
    page->CB_Lanes->setCurrentIndex(1);
    page->CB_Rate->setCurrentIndex(1);
    Run(page->BTN_StartTraining);
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {{0x71, 0x18, 10, 2, 1, 1, 0}, {0x71, 0x19}}));
    ASSERT_EQ(inst.linkTrainings().size(), 1u);
    EXPECT_EQ(inst.linkTrainings()[0].params, (std::array<uint8_t, 5> {10, 2, 1, 1, 0}));
    const Status s = inst.linkStatus();
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(page->SH_CR[k]->IsLit(), s[k] != 0) << k;
        EXPECT_EQ(page->LB_CD[k]->text(), TLinkTrainingPage::SwingText(s[20 + k])) << k;
    }
    EXPECT_EQ(page->SH_CR[0]->color(), QColor(0x00, 0xFF, 0x00));
    EXPECT_TRUE(Boxes().empty());

    // One lane, low rate, synchronous, neither skew nor scrambling.
    inst.clearTranscript();
    page->CB_Lanes->setCurrentIndex(0);
    page->CB_Rate->setCurrentIndex(0);
    page->CB_SymbolClock->setCurrentIndex(1);
    page->CH_Skew->setChecked(false);
    page->CH_Scramble->setChecked(false);
    Run(page->BTN_StartTraining);
    EXPECT_EQ(inst.hostFrames().at(0), (Bytes {0x71, 0x18, 6, 1, 0, 0, 1}));
}

// Each row from its byte positions; a level outside the table is "N/A".
TEST_F(LinkTrainingTest, UpdateStatusShowsEachRowFromItsBytes)
{
    inst.setLinkStatus({1, 1, 0, 0, /*symbol lock*/ 0, 1, 0, 1, /*equalization*/ 0, 0, 0, 9,
                        /*swing asked*/ 3, 2, 1, 0, /*pre-emphasis asked*/ 0, 1, 2, 3,
                        /*swing*/ 5, 0, 1, 2, /*pre-emphasis*/ 2, 3, 4, 0});
    Run(page->BTN_UpdateLinkTraining);
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {{0x71, 0x19}}));
    EXPECT_EQ(Display(), (QStringList {"**--", "-*-*", "---*", "N/A 400 600 800", "6 9.5 N/A 0",
                                      "1200 800 600 400", "0 3.5 6 9.5"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LinkTrainingTest, FailuresShowTheirBoxAndKeepTheDisplay)
{
    Run(page->BTN_UpdateLinkTraining);
    const QStringList shown = Display();
    struct Case {
        sim::Cmd cmd;
        sim::Fault fault;
        const char *box;
        size_t frames; // sent by the chain
    } cases[] = {
        {sim::Cmd::CMD_PERFORM_LT, sim::Fault::nack(), "Link training command refused", 1},
        {sim::Cmd::CMD_PERFORM_LT, sim::Fault::wrongCode(0x18), "Link training failed", 1},
        {sim::Cmd::QUERY_LINK_STATUS, sim::Fault::nack(), "Link status query was refused", 2},
        {sim::Cmd::QUERY_LINK_STATUS, sim::Fault::wrongCode(), "Link status query failed", 2},
    };
    // The next answer would change every row.
    Status other {};
    other.fill(1);
    inst.setLinkStatus(other);
    inst.setLinkTrainingSucceeds(false);
    for (const Case &c : cases) {
        prompter.clear();
        inst.clearTranscript();
        inst.addFault(c.cmd, c.fault);
        Run(page->BTN_StartTraining);
        ASSERT_TRUE(WaitFor([this] { return !Boxes().empty(); })) << c.box;
        EXPECT_EQ(Boxes(), std::vector<QString> {c.box});
        EXPECT_EQ(prompter.records()[0].kind, kv::PromptKind::Plain);
        EXPECT_EQ(inst.hostFrameCount(), c.frames) << c.box;
        EXPECT_EQ(Display(), shown) << c.box;
        EXPECT_TRUE(Idle()) << c.box;
    }
}

// No choice in a list (index -1): its box, nothing sent, buttons usable.
TEST_F(LinkTrainingTest, AListWithoutAChoiceStopsBeforeSending)
{
    struct Case {
        QComboBox *TLinkTrainingPage::*list;
        const char *box;
    } cases[] = {
        {&TLinkTrainingPage::CB_Rate, "Choose bit-rate first."},
        {&TLinkTrainingPage::CB_Lanes, "Choose number lanes first."},
        {&TLinkTrainingPage::CB_SymbolClock, "Choose symbol clock mode first."},
    };
    for (const Case &c : cases) {
        prompter.clear();
        QComboBox *list = page->*c.list;
        list->setCurrentIndex(-1);
        page->BTN_StartTraining->click();
        EXPECT_EQ(Boxes(), std::vector<QString> {c.box});
        EXPECT_TRUE(Idle());
        list->setCurrentIndex(0);
    }
    Pump(100);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
}

// The link goes away while the chain waits: the buttons come back at once
// and the dropped completion shows nothing later.
TEST_F(LinkTrainingTest, ALinkDeletedDuringTheChainEnablesTheButtons)
{
    for (sim::Cmd waiting : {sim::Cmd::CMD_PERFORM_LT, sim::Cmd::QUERY_LINK_STATUS}) {
        inst.addFault(waiting, sim::Fault::delay(400));
        const unsigned before = inst.commandCount(waiting);
        page->BTN_StartTraining->click();
        EXPECT_FALSE(page->BTN_StartTraining->isEnabled());
        EXPECT_FALSE(page->BTN_UpdateLinkTraining->isEnabled());
        // The status query follows the training's completion on this thread.
        ASSERT_TRUE(WaitFor([&] { return inst.commandCount(waiting) > before; }));
        Disconnect();
        EXPECT_TRUE(Idle());
        Pump(600);
        EXPECT_TRUE(Boxes().empty());
        // Back for the next round.
        form->BTN_TryConnection->click();
        ASSERT_TRUE(WaitFor([this] { return form->TC_Pages->isVisible(); }));
        ShowTab("Link Training");
    }
}

} // namespace
