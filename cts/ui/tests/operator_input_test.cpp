// The operator-feedback dialog offscreen: buttons and answers per mode, the
// close box, its size for short, long and four-line messages, and the
// internal error of an unknown mode.
#include "cts/ui/operator_input.h"
#include "platform/prompter.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a new dialog. Its internal-error boxes go to a scripted prompter, and the
// program's termination is replaced by a counter.
class OperatorInputTest : public ::testing::Test {
protected:
    kv::ScriptedPrompter prompter;
    // Declared after prompter because members are built in declaration order, so the prompter
    // already exists when the dialog takes a reference to it.
    TOperatorInput dialog {prompter};
    int terminated = 0;
    // Terminate is replaced before any SetUp call, so an unknown mode only raises terminated
    // instead of ending the test process.
    void SetUp() override { dialog.Terminate = [this] { ++terminated; }; }
    // Measures with the dialog's own font, so the expected widths follow whatever font the
    // offscreen platform gives rather than fixed pixel counts.
    int Width(const QString &text) const { return QFontMetrics(dialog.font()).horizontalAdvance(text); }
};

TEST_F(OperatorInputTest, ModesShowTheirButtonsAndAnswers)
{
    struct Case {
        int mode;
        bool right;
        const char *center;
    } cases[] = {{4, true, "Pass"}, {7, true, "Pass"}, {6, false, "Proceed"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(dialog.SetUp(c.mode, "3 - Sink Count", "Check it"));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Operator feedback required");
        EXPECT_EQ(dialog.LB_Test->text(), "Test '3 - Sink Count'");
        EXPECT_EQ(dialog.LB_Requires->text(), "Requires operator feedback with message:");
        EXPECT_EQ(dialog.LB_Mark->text(), "?");
        EXPECT_FALSE(dialog.BTN_Left->isVisible()) << c.mode;
        EXPECT_TRUE(dialog.BTN_Center->isVisible()) << c.mode;
        EXPECT_EQ(dialog.BTN_Center->text(), c.center);
        EXPECT_EQ(dialog.BTN_Right->isVisible(), c.right) << c.mode;
        EXPECT_EQ(dialog.BTN_Center->size(), QSize(100, 27));
        // Right-aligned: the last shown button ends at the right margin.
        QPushButton *last = c.right ? dialog.BTN_Right : dialog.BTN_Center;
        // geometry().right() is the last pixel column, so +1 gives the edge. With the 8-pixel
        // margin, a 330-wide dialog puts that edge at 322.
        EXPECT_EQ(last->geometry().right() + 1, dialog.width() - 8);
        dialog.BTN_Center->click();
        EXPECT_EQ(dialog.result(), TOperatorInput::mrYes) << c.mode;
        EXPECT_FALSE(dialog.isVisible());
        // Clicking Center hid the dialog, so it is shown again before the second answer is tried.
        // Only modes with a Right button can answer No by button.
        if (c.right) {
            dialog.show();
            dialog.BTN_Right->click();
            EXPECT_EQ(dialog.result(), TOperatorInput::mrNo) << c.mode;
        }
    }
    // Left's tag is checked once, after the loop, because none of the modes shows that button.
    EXPECT_EQ(TOperatorInput::Tag(dialog.BTN_Left), TOperatorInput::mrNo);
}

TEST_F(OperatorInputTest, ClosingOrEscapeAnswersNo)
{
    ASSERT_TRUE(dialog.SetUp(6, "1 - A", "Plug in"));
    dialog.show();
    // The close box gives the same answer as Escape, so a dialog dismissed without a button never
    // counts as Yes.
    dialog.close();
    EXPECT_EQ(dialog.result(), TOperatorInput::mrNo);
    dialog.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), TOperatorInput::mrNo);
}

TEST_F(OperatorInputTest, SizesToItsTexts)
{
    // A short message keeps the smallest width.
    ASSERT_TRUE(dialog.SetUp(4, "1 - A", "Ok?"));
    dialog.show();
    EXPECT_EQ(dialog.width(), 330);
    // One message line is 21 pixels plus 8 of padding, giving a panel of 29. The rest of the
    // dialog adds 93, so the dialog is 122 high.
    EXPECT_EQ(dialog.Panel4->height(), 21 + 8);
    EXPECT_EQ(dialog.height(), 29 + 93);
    dialog.hide();

    // A long line widens it by its text plus 120.
    const std::string longLine(70, 'W');
    ASSERT_TRUE(dialog.SetUp(4, "1 - A", "short\r\n" + longLine));
    dialog.show();
    // Only the widest line sets the width: "short" is narrower than the 70 W's. The second line
    // lands in LB_Message2.
    EXPECT_EQ(dialog.width(), Width(QString::fromStdString(longLine)) + 120);
    EXPECT_EQ(dialog.LB_Message2->text(), QString::fromStdString(longLine));
    EXPECT_EQ(dialog.LB_Message3->text(), "");
    dialog.hide();

    // Four lines: the panel counts them all, three are shown.
    ASSERT_TRUE(dialog.SetUp(7, "1 - A", "one\rtwo\r\nthree\nfour"));
    dialog.show();
    EXPECT_EQ(dialog.Panel4->height(), 4 * 21 + 8);
    EXPECT_EQ(dialog.height(), 4 * 21 + 8 + 93);
    EXPECT_EQ(dialog.LB_Message->text(), "one");
    EXPECT_EQ(dialog.LB_Message2->text(), "two");
    EXPECT_EQ(dialog.LB_Message3->text(), "three");
    dialog.hide();

    // A long test name widens it by its text plus 100.
    const std::string name(90, 'M');
    ASSERT_TRUE(dialog.SetUp(6, name, "x"));
    dialog.show();
    EXPECT_EQ(dialog.width(), Width("Test '" + QString::fromStdString(name) + "'") + 100);
    dialog.hide();
    // None of the valid modes above reached Terminate.
    EXPECT_EQ(terminated, 0);
}

TEST_F(OperatorInputTest, AnUnknownModeIsAnInternalErrorThatEndsTheProgram)
{
    // The modes lie below, between and above the modes 4, 6 and 7 used above. Each one is refused.
    for (int mode : {0, 5, 8, -1}) {
        // Cleared so that each mode's single error box is counted on its own.
        prompter.clear();
        EXPECT_FALSE(dialog.SetUp(mode, "1 - A", "x"));
        auto errors = prompter.recordsOf(kv::PromptKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, QStringLiteral("Internal error: Invalid operator input mode (%1).").arg(mode));
    }
    // Terminate ran once for each of the four refused modes.
    EXPECT_EQ(terminated, 4);
}

} // namespace
