// An instrument that hangs up is shown as lost within a second or two,
// whatever the window was doing, and Try Connection then reaches the
// instrument that is there now. Each instrument is reached through a
// stable link, as the start script announces one; the test time-out stays
// at its default of 30 s, which nothing here may wait for.
#include "main_form_fixture.h"

#include "cts/ui/main_form_widgets.h"
#include "cts/ui/test_list_page.h"
#include "sim/instrument.h"
#include "sim/program_files.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LostInstrumentTest : public MainFormTest {
protected:
    // A new instrument behind the stable link; the one before keeps its
    // hung-up terminal, so nothing else answers on the old path.
    sim::Instrument &Plug()
    {
        instruments.push_back(std::make_unique<sim::Instrument>());
        sim::Instrument &inst = *instruments.back();
        inst.setLegacyProbe(sim::LegacyProbe::Refuse);
        std::string error;
        EXPECT_TRUE(stable.create(folder.path().toStdString(), "instrument", inst.devicePath(), &error)) << error;
        return inst;
    }
    bool PagesShown() const { return form->TC_Pages->isVisible() && !form->PNL_NotConnected->isVisible(); }
    bool ShownLost(const QString &headline) const
    {
        return form->PNL_NotConnected->isVisible() && !form->TC_Pages->isVisible() &&
               form->BTN_TryConnection->isEnabled() && form->Headline() == headline;
    }
    QStringList Status() const
    {
        QStringList lines;
        for (int i = 0; i < form->LB_StatusLines->count(); ++i)
            lines << form->LB_StatusLines->item(i)->text();
        return lines;
    }
    QStringList Boxes() const
    {
        QStringList texts;
        for (const auto &r : prompter.records())
            texts << r.text;
        return texts;
    }

    QTemporaryDir folder;
    sim::DeviceLink stable;
    std::vector<std::unique_ptr<sim::Instrument>> instruments;
};

TEST_F(LostInstrumentTest, AHangUpIsShownAtOnceWhateverRanAndTryConnectionReachesTheNextInstrument)
{
    sim::Instrument *inst = &Plug();
    UseInstrument(QString::fromStdString(stable.path()));
    Start();
    ASSERT_TRUE(WaitFor([this] { return PagesShown(); }));
    int linkGone = 0;
    form->LinkGoneReactions.push_back([&linkGone] { ++linkGone; });
    TTestListPage &page = *form->TestListPage;

    const QString lost = "COM Port connection lost.";
    // A run's failure resets the port, which does not open again: the
    // window connects anew and shows that step's failure.
    const QString reconnectFailed = "Firmware check failed: No Response received";
    enum Moment { Idle, Pending, PendingAborted };
    const struct {
        const char *what;
        Moment moment;
        sim::Cmd silent; // the request pending at the hang-up
        const char *box;
        QString headline;
    } rows[] = {
        {"idle", Idle, sim::Cmd::ANY, nullptr, lost},
        {"test start pending", Pending, sim::Cmd::CMD_START_TEST,
         "Start test command or Operator response command Failed: 6", reconnectFailed},
        {"test result pending", Pending, sim::Cmd::QUERY_TEST_RESULT, "Query test result command failed: 6",
         reconnectFailed},
        {"test result pending, Abort clicked", PendingAborted, sim::Cmd::QUERY_TEST_RESULT,
         "Testing sequence Aborted", lost},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        prompter.clear();
        form->BTN_ClearStatusClick();
        linkGone = 0;
        if (r.moment != Idle) {
            inst->addFault(r.silent, sim::Fault::silence());
            page.LV_TestList->clearSelection();
            page.LV_TestList->topLevelItem(0)->setSelected(true);
            page.BTN_RunTests->click();
            ASSERT_TRUE(WaitFor([&] { return inst->commandCount(r.silent) > 0; }));
            if (r.moment == PendingAborted)
                page.BTN_Abort->click();
            ASSERT_TRUE(form->RunActive);
        }
        inst->hangUp();
        const auto hungUp = Clock::now();

        // The run ends with its box within a second or two, not at the
        // 30 s time-out; a lost view with its own headline comes as soon.
        ASSERT_TRUE(WaitFor([&] { return !form->RunActive && (!r.box || !prompter.records().empty()); }));
        if (r.headline == lost) {
            ASSERT_TRUE(WaitFor([&] { return ShownLost(lost); }));
        }
        EXPECT_LT(Clock::now() - hungUp, 3s);
        EXPECT_EQ(Boxes(), r.box ? QStringList {r.box} : QStringList {});
        if (r.moment == Pending) {
            EXPECT_EQ(page.FindRecord(1)->Log.end()[-3], "Unknown: Communications issues caused this test to abort.");
            EXPECT_TRUE(Status().contains("> Port Reset"));
            EXPECT_FALSE(Status().contains("> Port reset complete"));
        }
        ASSERT_TRUE(WaitFor([&] { return ShownLost(r.headline); })) << form->Headline().toStdString();
        EXPECT_EQ(form->Comm != nullptr, r.headline == reconnectFailed); // the new link's port is not open
        EXPECT_GE(linkGone, 1); // whatever waited on the old link was released

        // The instrument is back behind the same link: Try Connection reaches it.
        inst = &Plug();
        form->BTN_TryConnection->click();
        ASSERT_TRUE(WaitFor([this] { return PagesShown(); })) << form->Headline().toStdString();
        EXPECT_GT(inst->commandCount(sim::Cmd::QUERY_FW_VER1), 0u);
    }
}

} // namespace
