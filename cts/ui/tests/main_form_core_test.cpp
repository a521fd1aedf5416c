// The main window without an instrument: start-up, stored settings, the
// command line, layout, the status list and closing.
#include "main_form_fixture.h"

#include "cts/ui/main_form_widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <new>
#include <string>

namespace {

TEST_F(MainFormTest, FirstStartWithoutAPortOpensTheOptionsAndCancelEndsTheProgram)
{
    // No port is stored and none is offered, so the options dialog opens once. Cancelling it asks
    // the program to end and leaves no link.
    Start();
    EXPECT_EQ(optionsShown, 1);
    EXPECT_TRUE(form->TerminateRequested);
    EXPECT_EQ(form->Comm, nullptr);
    EXPECT_EQ(form->Headline(), "No COM communications port selected.");
    EXPECT_EQ(form->LB_NotConnected->text(), "Please, Use \"Tools->Options\" to select a communications port");
    // Reading back the default shows that no port was written.
    EXPECT_EQ(kv::pendrikSettings()->ReadString("CTS", "Varnel_COM_Device", "none"), "none");
}

TEST_F(MainFormTest, FirstStartStoresTheChosenPortAndTakesTheChosenDelay)
{
    OfferPorts("Bench=/dev/pts/9911");
    onOptions = [](TOptionsForm &f) {
        // Ports are offered as name=device. Choosing the name stores the device path, not the
        // name.
        f.CB_ComSelect->setCurrentIndex(f.CB_ComSelect->findText("Bench"));
        f.UD_TestDelay->setValue(7);
        return int(QDialog::Accepted);
    };
    Start();
    EXPECT_FALSE(form->TerminateRequested);
    EXPECT_EQ(kv::pendrikSettings()->ReadString("CTS", "Varnel_COM_Device", ""), "/dev/pts/9911");
    EXPECT_EQ(form->TestDelay, 7);
}

TEST_F(MainFormTest, CommandLineSetsTheBoundsWithinTheMinimum)
{
    // Options take decimal, $-hex or 0x-hex values, and -Y works like -y. Top is $20 = 32. Width
    // 0x300 = 768 is raised to the minimum of 780, and height 10 to 530; the real height may be
    // larger.
    Create({"/opt/pendrik", "-x100", "-Y$20", "-w0x300", "-h10"});
    EXPECT_EQ(form->WindowLeft, 100);
    EXPECT_EQ(form->WindowTop, 32);
    EXPECT_EQ(form->WindowWidth, 780);
    EXPECT_EQ(form->WindowHeight, 530);
    EXPECT_EQ(form->pos(), QPoint(100, 32));
    EXPECT_EQ(form->width(), 780);
    EXPECT_GE(form->height(), 530);
}

TEST_F(MainFormTest, TheCommandLineOverridesStoredBounds)
{
    Store("Varnel_Left", "40");
    Store("Varnel_Top", "50");
    Store("Varnel_Width", "1000");
    Store("Varnel_Height", "700");
    // Only the top is given, 0x40 = 64; left and size come from the stored values.
    Create({"pendrik", "-y0x40"});
    EXPECT_EQ(form->pos(), QPoint(40, 64));
    EXPECT_EQ(form->size(), QSize(1000, 700));
}

TEST_F(MainFormTest, SettingsWrittenOnCloseAreReadAtTheNextStart)
{
    Store("Varnel_COM_Device", "/dev/pts/9912");
    Store("Varnel_Timeout", "12");
    Store("Varnel_TestDelay", "4");
    Store("SerialDebug", "1");
    Start();
    // Stored settings feed both the options dialog and the form's own fields.
    EXPECT_EQ(form->OptionsForm->TimeoutSecs(), 12);
    EXPECT_EQ(form->OptionsForm->TestDelaySecs(), 4);
    EXPECT_EQ(form->TestDelay, 4);
    EXPECT_EQ(form->SerialDebug, 1);

    form->move(70, 80);
    form->resize(900, 640);
    form->SetUpperContainerHeight(400);
    form->OptionsForm->SetTimeoutSecs(25);
    form->TestDelay = 3;
    EXPECT_TRUE(form->close());
    // Destroying the form after the close leaves only the stored settings for the next start.
    form.reset();

    auto s = kv::pendrikSettings();
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_Left", 0), 70);
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_Width", 0), 900);
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_WindowDiv", 0), 400);
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_Timeout", 0), 25);
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_TestDelay", 0), 3);
    // Only read, never written back.
    EXPECT_EQ(s->ReadInteger("CTS", "SerialDebug", 0), 1);

    // A fresh window reads back what the close stored.
    Create();
    EXPECT_EQ(form->pos(), QPoint(70, 80));
    EXPECT_EQ(form->size(), QSize(900, 640));
    EXPECT_EQ(form->UpperContainerHeight(), 400);
}

TEST_F(MainFormTest, AStoredDivisionBelowTheLimitIsRaised)
{
    Store("Varnel_WindowDiv", "200");
    Create();
    // The stored 200 is below the limit and is raised to 360.
    EXPECT_EQ(form->UpperContainerHeight(), 360);
}

TEST_F(MainFormTest, TheDivisionIsNotStoredWhileTheStatusPaneIsHidden)
{
    Store("Varnel_WindowDiv", "420");
    Create();
    // Hiding shrinks the upper pane's share, but the close stores nothing, so the stored 420
    // survives.
    form->BTN_ShowHideStatus->click();
    ASSERT_EQ(form->BTN_ShowHideStatus->text(), "Show Status");
    form->close();
    EXPECT_EQ(kv::pendrikSettings()->ReadInteger("CTS", "Varnel_WindowDiv", 0), 420);
}

TEST_F(MainFormTest, HidingTheStatusPaneAndShowingItAgainRestoresTheHeight)
{
    Create();
    form->show();
    form->resize(1000, 800);
    form->SetUpperContainerHeight(450);
    // The host's height is taken before the resize, so the wait below can tell when the resize has
    // reached it.
    const int client = form->Host->height();
    // Hidden, the status pane keeps a 36-pixel strip under the splitter,
    // which itself stays between the two panes.
    const auto hiddenLayout = [&](const char *when) {
        SCOPED_TRACE(when);
        const QRect splitter = form->SPL_UpperLower->geometry();
        EXPECT_GT(splitter.height(), 0);
        EXPECT_EQ(splitter.top(), form->UpperContainerHeight());
        EXPECT_EQ(form->PNL_LowerContainer->y(), splitter.bottom() + 1);
        EXPECT_EQ(form->PNL_LowerContainer->height(), 36);
        EXPECT_EQ(form->PNL_LowerContainer->geometry().bottom() + 1, form->Host->height());
    };

    form->BTN_ShowHideStatus->click();
    hiddenLayout("hidden");
    // The splitter cannot be dragged while the status pane is hidden.
    EXPECT_FALSE(form->SPL_UpperLower->isEnabled());
    form->resize(1000, 900);
    // The resize reaches the host later, so the test waits before checking the layout again.
    ASSERT_TRUE(WaitFor([&] { return form->Host->height() != client; }));
    hiddenLayout("hidden, then resized");

    form->BTN_ShowHideStatus->click();
    EXPECT_EQ(form->BTN_ShowHideStatus->text(), "Hide Status");
    // Showing the pane again restores the 450 set before it was hidden.
    EXPECT_EQ(form->UpperContainerHeight(), 450);
    EXPECT_TRUE(form->SPL_UpperLower->isEnabled());
}

TEST_F(MainFormTest, TheSplitterKeepsBothPanesUsable)
{
    Create();
    form->show();
    form->resize(1000, 800);
    int client = form->Host->height();
    struct Case {
        int proposed;
        int size;
        bool accept;
    } cases[] = {
        {300, 390, true},
        {500, 500, true},
        {client - 104, client - 104, true},
        {client - 103, client - 103, false},
    };
    for (const Case &c : cases) {
        int size = c.proposed;
        bool accept = true;
        form->SPL_UpperLowerCanResize(size, accept);
        EXPECT_EQ(size, c.size) << c.proposed;
        EXPECT_EQ(accept, c.accept) << c.proposed;
    }
}

TEST_F(MainFormTest, StatusLinesScrollCopyAndClear)
{
    Create();
    // The std::string overload maps single bytes to characters, as the expected text shows.
    form->AddStatusLine(std::string("caf\xE9 \x80"));
    form->AddStatusLine(QStringLiteral("second"));
    form->AddStatusLine(QStringLiteral("third"));
    EXPECT_EQ(form->LB_StatusLines->item(0)->text(), QString::fromUtf8("café €"));

    // Selected in reverse order, but copied in list order, with CR LF after every line including
    // the last.
    form->LB_StatusLines->item(2)->setSelected(true);
    form->LB_StatusLines->item(0)->setSelected(true);
    form->Copy1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("café €\r\nthird\r\n"));

    form->BTN_ClearStatus->click();
    EXPECT_EQ(form->LB_StatusLines->count(), 0);
}

TEST_F(MainFormTest, ShowPrintPacketsIsHiddenAndCannotBeTickedWithoutALink)
{
    Create();
    form->PopupMenu1Popup();
    EXPECT_FALSE(form->Showprintpackets1->isVisible());
    // Triggering the hidden entry without a link does not tick it.
    form->Showprintpackets1->trigger();
    EXPECT_FALSE(form->Showprintpackets1->isChecked());
}

TEST_F(MainFormTest, ClosingDuringARunAsksFirst)
{
    Create();
    int aborted = 0;
    form->SetRunActive(true);
    form->AbortHandler = [&] { ++aborted; };
    // A running test disables disconnecting and loading settings.
    EXPECT_FALSE(form->DisconnectCOM1->isEnabled());
    EXPECT_FALSE(form->LoadSettings1->isEnabled());

    prompter.queueAnswer(kv::PB_No);
    // Answering No refuses the close and aborts nothing.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(aborted, 0);
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].text, "A test process is still running.\r\n\r\nAbort the test process and close?");

    // Yes aborts; the close goes on once the run has ended and its box is
    // answered, and only then asks about the report.
    form->ReportSaved = false;
    prompter.queueAnswer(kv::PB_Yes);
    // Yes calls the abort handler but still refuses the close until the run has ended.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(prompter.records().size(), 2u);
    form->SetRunActive(false);
    prompter.queueAnswer(kv::PB_No);
    // With the run over, the close continues and only now asks about the unsaved report, as a
    // third box.
    form->CloseWhenRunEnded();
    ASSERT_TRUE(WaitFor([this] { return prompter.records().size() == 3; }));
    EXPECT_EQ(prompter.records()[2].text,
              "Report not saved.\r\n\r\nWould you like to save the report of the test run before closing program?");
    EXPECT_FALSE(form->CloseAfterRun);
}

// An allocation that fails while the window is built: the error box, then
// nothing of the window is left and the program ends (no half-built window).
TEST_F(MainFormTest, AFailedAllocationWhileBuildingShowsTheBoxAndLeavesNoWindow)
{
    for (const char *step : {"layout", "pages", "menus", "test run"}) {
        SCOPED_TRACE(step);
        prompter.clear();
        // The seam throws bad_alloc at the named build step. The failure surfaces as InitFailure
        // after one error box, and no form is kept.
        TCTSMainForm::BuildFault = [step](const char *at) {
            if (std::string(at) == step)
                throw std::bad_alloc();
        };
        EXPECT_THROW(Create(), TCTSMainForm::InitFailure);
        // Reset before the asserts, so that a failing ASSERT cannot leave the static seam set for
        // later steps or tests.
        TCTSMainForm::BuildFault = nullptr;
        ASSERT_EQ(prompter.records().size(), 1u);
        const auto &box = prompter.records()[0];
        EXPECT_EQ(box.kind, kv::PromptKind::Error);
        EXPECT_EQ(box.text, "Critical failure (Code 1) during program initialization");
        EXPECT_EQ(box.buttons, kv::PB_Ok);
        EXPECT_EQ(form, nullptr);
        // Events are pumped first, so widgets deleted later have gone before the search for a
        // leftover window.
        Pump(20);
        for (QWidget *w : QApplication::allWidgets())
            EXPECT_NE(w->objectName(), "CTSMainForm");
    }
    // The seam gone, the window builds.
    Create();
    EXPECT_NE(form, nullptr);
}

TEST_F(MainFormTest, AnUnsavedReportHoldsTheCloseUnlessReallySaved)
{
    Create();
    form->ReportSaved = false;
    // Cancel on the report question holds the window open.
    prompter.queueAnswer(kv::PB_Cancel);
    EXPECT_FALSE(form->close());
    // Yes, but the save did not happen: the window stays.
    prompter.queueAnswer(kv::PB_Yes);
    EXPECT_FALSE(form->close());
    prompter.queueAnswer(kv::PB_No);
    // No closes without saving.
    EXPECT_TRUE(form->close());
}

} // namespace
