// Every page and window of Solvard at its minimum size: each button's,
// label's and group's text fits its control, and every control of a page
// can be seen without scrolling.
#include "console/ui/dp_firmware_update.h"
#include "console/ui/progress_form.h"
#include "console/ui/tests/main_page_fixture.h"
#include "platform/ui/lamp.h"
#include "tests/layout_check.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>

namespace {
std::string joined(const QStringList &faults) { return faults.join(QStringLiteral("\n  ")).toStdString(); }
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
