// Every page and window of Solvard at its minimum size: each button's,
// label's and group's text fits its control, and every control of a page
// can be seen without scrolling; the Main page also with the widest values
// its statuses show.
#include "console/ui/dp_firmware_update.h"
#include "console/ui/progress_form.h"
#include "console/ui/tests/main_page_fixture.h"
#include "platform/ui/lamp.h"
#include "tests/layout_check.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include <functional>

namespace {
std::string joined(const QStringList &faults) { return faults.join(QStringLiteral("\n  ")).toStdString(); }

// Where each group, button, edit and list of the page sits, one line each.
QStringList placement(const QWidget *page)
{
    QStringList out;
    for (const QWidget *w : page->findChildren<QWidget *>()) {
        if (!qobject_cast<const QGroupBox *>(w) && !qobject_cast<const QAbstractButton *>(w) &&
            !qobject_cast<const QLineEdit *>(w) && !qobject_cast<const QListWidget *>(w))
            continue;
        QString name = w->objectName();
        if (auto *box = qobject_cast<const QGroupBox *>(w); box && name.isEmpty())
            name = box->title();
        const QPoint at = w->mapTo(page, QPoint());
        out << QStringLiteral("%1 at %2,%3 size %4x%5").arg(name).arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
    }
    return out;
}
} // namespace

class WindowLayoutTest : public MainPageTest {};

TEST_F(WindowLayoutTest, EveryPageFitsTheSmallestWindow)
{
    kvtest::showAtSize(form.get());
    ASSERT_EQ(form->size(), QSize(1190, 680));
    for (int i = 0; i < form->pgMain->count(); ++i) {
        const QString page = form->pgMain->tabText(i);
        form->pgMain->setCurrentIndex(i);
        kvtest::pumpFor(50);
        const QStringList faults = kvtest::layoutFaults(form.get());
        EXPECT_TRUE(faults.isEmpty()) << page.toStdString() << ":\n  " << joined(faults);
    }
}

TEST_F(WindowLayoutTest, TheOutputListsShowSixRowsAndEveryTiming)
{
    kvtest::showAtSize(form.get());
    for (QListWidget *list : {page->lbTiming, page->lbPattern}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_GT(list->viewport()->height(), 5 * list->visualItemRect(list->item(0)).height());
    }
    // The longest timing reads whole; the pattern names may scroll.
    EXPECT_FALSE(page->lbTiming->horizontalScrollBar()->isVisible());
}

TEST_F(WindowLayoutTest, TheAudioLampStandsApartFromItsText)
{
    kvtest::showAtSize(form.get());
    EXPECT_GE(page->lblASInState->x() - page->shpASInState->geometry().right(), 4);
}

TEST_F(WindowLayoutTest, TheFirmwareDialogAndTheProgressWindowFit)
{
    for (QWidget *window : {static_cast<QWidget *>(form->DPFirmwareUpdate),
                            static_cast<QWidget *>(form->ProgressForm.get())}) {
        kvtest::showAtSize(window);
        const QStringList faults = kvtest::layoutFaults(window);
        EXPECT_TRUE(faults.isEmpty()) << window->objectName().toStdString() << " at " << window->width() << "x"
                                      << window->height() << ":\n  " << joined(faults);
        window->hide();
    }
}

// The Main page at the smallest window through the states its displays
// take, each on top of the ones before: every control stays whole and in
// sight, and nothing moves or changes size when values replace "N/A".
TEST_F(WindowLayoutTest, TheMainPageFitsWhateverItsStatusesShow)
{
    kvtest::showAtSize(form.get());
    ASSERT_EQ(form->size(), QSize(1190, 680));
    const QStringList atStart = placement(page);
    auto linkStatus = [this](const sim::Bytes &block) {
        ASSERT_TRUE(inst.setLinkInfo(block));
        page->btnUpdateLinkStatus->click();
    };
    auto audioStatus = [this](const std::array<uint8_t, 13> &block) {
        inst.setAudioStatus(block);
        page->btnUpdateAudioStatus->click();
    };
    struct State {
        const char *name;
        std::function<void()> show;
        const char *sample; // a label that must read so, proving the state is shown
        const QLabel *label;
    };
    const State states[] = {
        {"start-up", [] {}, "N/A", page->lblScramblerReset},
        // Every lane at 1200 mVpp and 9.5 dB, a three-digit lane count,
        // "Disabled" and the eDP scrambler reset.
        {"widest link status",
         [&] { linkStatus({0x77, 0x77, 3, 3, 3, 3, 3, 3, 3, 3, 255, 6, 1, 0, 0, 1, 0}); },
         "FFFEh (eDP ASSR)", page->lblScramblerReset},
        {"link status enabled",
         [&] { linkStatus({0x77, 0x77, 2, 2, 2, 2, 1, 1, 1, 1, 4, 10, 3, 1, 1, 0, 1}); },
         "Enabled", page->lblEDPFramingChange},
        {"unlocked audio", [&] { audioStatus({1}); }, "Unlocked", page->lblASInState},
        // Professional and compressed: the longest standard.
        {"locked professional audio",
         [&] { audioStatus({2, 2, 24, 0x80, 0xBB, 0, 0, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); },
         "Professional", page->lblASValue[TMainPage::asUse]},
        // Every consumer value at its widest: 255 channels and bits, a
        // ten-digit frequency, copyright, mode 3, the clock not matched.
        {"locked audio, every field",
         [&] { audioStatus({2, 255, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0xFF, 0xFF, 0x30, 0xFF, 0xFF}); },
         "4294967295", page->lblASValue[TMainPage::asSampleFrequency]},
        {"AUX list full",
         [&] {
             inst.setAuxThreshold(30);
             page->edtASTStart->setText(QStringLiteral("1200"));
             page->edtASTStop->setText(QStringLiteral("30"));
             page->rbASTDecrement[0]->click();
             page->btnAUXTest->click();
         },
         nullptr, nullptr}, // its lines are counted below
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        state.show();
        kvtest::pumpFor(50);
        if (state.label) {
            EXPECT_EQ(state.label->text(), QLatin1String(state.sample));
        }
        const QStringList faults = kvtest::layoutFaults(form.get());
        EXPECT_TRUE(faults.isEmpty()) << joined(faults);
        const QStringList now = placement(page);
        QStringList moved;
        for (qsizetype i = 0; i < std::min(now.size(), atStart.size()); ++i)
            if (now[i] != atStart[i])
                moved << atStart[i] + QStringLiteral(" -> ") + now[i];
        EXPECT_EQ(now.size(), atStart.size());
        EXPECT_TRUE(moved.isEmpty()) << joined(moved);
    }
    EXPECT_EQ(page->lbAUXTest->count(), 41); // 40 steps and "Test finished."
}
