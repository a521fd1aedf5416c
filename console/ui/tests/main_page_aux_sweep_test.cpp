// The AUX channel sensitivity sweep against the simulated instrument, whose
// threshold decides which levels pass: the levels on the wire, the progress
// window, the result list, refused inputs and the edits' key filter.
#include "console/ui/progress_form.h"
#include "console/ui/tests/main_page_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
// The two boxes a refused sweep can raise.
const char kRange[] = "Start and stop values must be positive integers between 30 and 1200.";
const char kOrder[] = "Start value must be greater than or equal to stop value.";

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
} // namespace

class AUXSweepTest : public MainPageTest {
protected:
    // The levels of the AUX test commands on the wire, in order.
    std::vector<int> LevelsSent() const
    {
        std::vector<int> levels;
        for (const auto &p : Payloads())
            if (p.size() == 4 && p[0] == 0x71 && p[1] == 0x38)
                levels.push_back(p[2] << 8 | p[3]);
        return levels;
    }
    // Fills both edits, picks the decrement by radio button and starts the sweep.
    void Run(const QString &start, const QString &stop, int decrementButton)
    {
        page->edtASTStart->setText(start);
        page->edtASTStop->setText(stop);
        page->rbASTDecrement[decrementButton]->click();
        page->btnAUXTest->click();
    }
};

TEST_F(AUXSweepTest, LevelsBarAndLines)
{
    struct Case {
        const char *start, *stop;
        int decrement; // button: 0 = 30, 1 = 50, 2 = 100
        uint16_t threshold;
        std::vector<int> levels;
        int steps;
        int failing; // the level that fails, 0 for none
    };
    // Levels fall by the decrement while above the stop and end at the stop itself: 200, 150, 100,
    // then 75. The bar's maximum is the whole quotient plus two, so 1000 to 100 by 100 gives 9 + 2
    // = 11 for ten levels. A level below the simulator's threshold fails and ends the sweep: with
    // 650, 600 is the last level sent.
    const Case cases[] = {
        {"1000", "50", 2, 0, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 50}, 11, 0},
        {"1000", "100", 2, 0, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 11, 0},
        {"300", "300", 1, 0, {300}, 2, 0},
        {"200", "75", 1, 0, {200, 150, 100, 75}, 4, 0},
        {"120", "30", 0, 0, {120, 90, 60, 30}, 5, 0},
        {"1000", "50", 2, 650, {1000, 900, 800, 700, 600}, 11, 600},
        {"1200", "30", 0, 1200, {1200, 1170}, 41, 1170},
        {"1000", "50", 2, 1001, {1000}, 11, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "/" << c.stop << " threshold " << c.threshold);
        Forget();
        inst.setAuxThreshold(c.threshold);
        Run(QLatin1String(c.start), QLatin1String(c.stop), c.decrement);

        EXPECT_EQ(LevelsSent(), c.levels);
        QStringList lines;
        for (int level : c.levels)
            lines << QStringLiteral("Testing %1 mVpp... %2").arg(level).arg(level == c.failing ? "FAILED" : "OK");
        const TProgressForm &progress = *form->ProgressForm;
        EXPECT_EQ(items(progress.lbProgress), lines);
        EXPECT_EQ(progress.pbProgress->minimum(), 0);
        // The maximum comes from start, stop and decrement, not from where the sweep stopped.
        EXPECT_EQ(progress.pbProgress->maximum(), c.steps);
        EXPECT_EQ(progress.pbProgress->value(), static_cast<int>(c.levels.size()));
        EXPECT_EQ(progress.lblProgress->text(), "AUX channel sensitivity test in progress. Please wait...");
        EXPECT_TRUE(progress.isHidden());
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(items(page->lbAUXTest), lines + QStringList {"Test finished."});
        EXPECT_EQ(Log(), QStringList({"Testing AUX channel sensitivity...", "Test finished."}));
        EXPECT_TRUE(prompter.records().empty());
    }

    // The list still holds the last case, threshold 1001, where 1000 failed at once.
    page->btnAUXCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Testing 1000 mVpp... FAILED\nTest finished.");
}

TEST_F(AUXSweepTest, ValuesThatAreRefusedSendNothing)
{
    struct Case {
        const char *start, *stop;
        const char *box;
    };
    // Both values must lie between 30 and 1200, overlong numbers count as out of range, and the
    // start must not be below the stop. An empty start is read as 1200, so only the stop of 1201
    // is wrong in the last row.
    const Case cases[] = {
        {"2000", "50", kRange},
        {"1000", "20", kRange},
        {"29", "29", kRange},
        {"1201", "1200", kRange},
        {"99999999999999999999", "50", kRange}, // too long for an int: out of range
        {"1000", "-99999999999999999999", kRange},
        {"100", "200", kOrder},
        {"", "1201", kRange}, // an empty start means 1200; the stop is out of range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "/" << c.stop);
        Forget();
        // The list must keep this entry last: a refused run neither clears the list nor adds to
        // it.
        page->lbAUXTest->addItem(QStringLiteral("earlier"));
        Run(QLatin1String(c.start), QLatin1String(c.stop), 2);
        EXPECT_TRUE(Payloads().empty());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].title, "Error");
        EXPECT_EQ(Errors()[0].text, c.box);
        EXPECT_EQ(Log(), QStringList({"Testing AUX channel sensitivity...", "Test couldn't be started."}));
        EXPECT_EQ(items(page->lbAUXTest).last(), "earlier");
        page->lbAUXTest->clear();
    }
}

TEST_F(AUXSweepTest, TextsThatAreNoNumbersTakeTheDefaults)
{
    // An empty start reads as 1200 and an unreadable stop as 30. Surrounding spaces and a plus
    // sign are still read as numbers.
    Run("", "1100", 2);
    EXPECT_EQ(LevelsSent(), (std::vector<int> {1200, 1100}));
    Forget();
    Run("60", "x", 0);
    EXPECT_EQ(LevelsSent(), (std::vector<int> {60, 30}));
    Forget();
    Run(" 45 ", "+40", 0);
    EXPECT_EQ(LevelsSent(), (std::vector<int> {45, 40}));
}

TEST_F(AUXSweepTest, TheEditsTakeDigitsAndControlKeysOnly)
{
    for (QLineEdit *edit : {page->edtASTStart, page->edtASTStop}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        edit->clear();
        // Only the digits 1 and 2 get through, while Backspace, Home and Delete still edit the
        // text.
        QTest::keyClicks(edit, "a1b.2 c-");
        EXPECT_EQ(edit->text(), "12");
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "1");
        QTest::keyClicks(edit, "50");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(edit->text(), "50");
    }
    // Character codes 27 passes and 28 does not. Of the digits, only ASCII ones are accepted.
    EXPECT_EQ(page->edtNumberFilter(QChar(27)), true);
    EXPECT_EQ(page->edtNumberFilter(QChar(28)), false);
    EXPECT_EQ(page->edtNumberFilter(QLatin1Char('9')), true);
    EXPECT_EQ(page->edtNumberFilter(QChar(0x0663)), false); // an Arabic-Indic three
}

TEST_F(AUXSweepTest, ARefusedCommandEndsTheSweepWithoutTestFinished)
{
    // The third AUX test command is answered with a NACK, so 800 is logged as FAILED and the sweep
    // stops there.
    inst.addFault(sim::Cmd::CMD_AUX_TEST, sim::Fault::nack(), 3);
    Run("1000", "50", 2);
    EXPECT_EQ(LevelsSent(), (std::vector<int> {1000, 900, 800}));
    const QStringList lines {"Testing 1000 mVpp... OK", "Testing 900 mVpp... OK", "Testing 800 mVpp... FAILED"};
    EXPECT_EQ(items(page->lbAUXTest), lines);
    EXPECT_EQ(items(form->ProgressForm->lbProgress), lines);
    // The log ends with the error, not with "Test finished.", yet the progress window still closes
    // and the main window is unlocked.
    EXPECT_EQ(Log(), QStringList({"Testing AUX channel sensitivity...",
                                  "Error: Device reported a corrupted or unknown packet (NACK)."}));
    EXPECT_TRUE(form->ProgressForm->isHidden());
    EXPECT_TRUE(form->isEnabled());
}

// The window is frozen during the sweep: a click it receives meanwhile is
// dropped, not carried out afterwards.
TEST_F(AUXSweepTest, ClicksDuringTheSweepAreDropped)
{
    QPushButton *target = page->btnSetAUXChannelOutputLevel;
    using Click = std::pair<QMouseEvent *, QMouseEvent *>;
    // Builds a press and release at the button's centre. postEvent takes ownership of each event,
    // so each click is posted once.
    auto makeClick = [target] {
        const QPointF at = QRectF(target->rect()).center();
        const QPointF global = target->mapToGlobal(at);
        return Click {new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                                      Qt::NoModifier),
                      new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                                      Qt::NoModifier)};
    };
    auto post = [target](Click c) {
        QCoreApplication::postEvent(target, c.first);
        QCoreApplication::postEvent(target, c.second);
    };
    // Outside a sweep the posted click sets the level.
    post(makeClick());
    // Outside a sweep the posted pair reaches the button and sends one set-level command.
    ASSERT_TRUE(kvtest::pumpUntil([&] { return inst.commandCount(sim::Cmd::CMD_SET_AUX_LEVEL) == 1; }));

    // During the sweep the instrument's thread posts the same click.
    std::atomic<bool> posted {false};
    const Click during = makeClick();
    // On the first AUX test command, the simulator's thread posts the click (postEvent may be
    // called from any thread) while the main window is frozen.
    inst.setHandler(sim::Cmd::CMD_AUX_TEST, [&](const sim::Request &r) {
        if (r.occurrence == 1) {
            post(during);
            posted = true;
        }
        return sim::Reply::useDefault();
    });
    Run("300", "100", 2);
    inst.clearHandler(sim::Cmd::CMD_AUX_TEST);
    EXPECT_TRUE(posted);
    EXPECT_EQ(LevelsSent(), (std::vector<int> {300, 200, 100}));
    // Gives any queued click time to be processed. The set-level count staying at 1 shows the
    // click was dropped.
    kvtest::pumpFor(200);
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_SET_AUX_LEVEL), 1u);
    EXPECT_TRUE(form->isEnabled());
    target->click(); // enabled again
    EXPECT_EQ(inst.commandCount(sim::Cmd::CMD_SET_AUX_LEVEL), 2u);
}

TEST_F(AUXSweepTest, TheProgressWindowIsATopLevelOverTheDisabledWindow)
{
    TProgressForm &progress = *form->ProgressForm;
    // A parentless, frameless top-level window, so it stays enabled while the main window it
    // covers is disabled.
    EXPECT_TRUE(progress.isWindow());
    EXPECT_EQ(progress.parentWidget(), nullptr);
    EXPECT_TRUE(progress.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(progress.size(), QSize(381, 176));
    EXPECT_TRUE(progress.isHidden());

    form->show();
    // Start disables the main window and shows the progress window centred over it.
    progress.Start(QStringLiteral("Working"), 3);
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.isEnabled());
    // Centred on the main window, give or take the window frames.
    EXPECT_LE((QRectF(progress.frameGeometry()).center() - QRectF(form->frameGeometry()).center()).manhattanLength(),
              8);
    progress.Step(QStringLiteral("one"));
    progress.Step(QStringLiteral("two"));
    // UpdateLast rewrites the last line instead of adding one, and the bar still counts only the
    // two steps.
    progress.UpdateLast(QStringLiteral("two, done"));
    EXPECT_EQ(items(progress.lbProgress), QStringList({"one", "two, done"}));
    EXPECT_EQ(progress.pbProgress->value(), 2);
    // Finish hides the progress window and enables the main window again.
    progress.Finish();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(progress.isHidden());
}
