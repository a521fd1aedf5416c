/*
 * Drives real message boxes from QtPrompter by scheduling a click or a reject before the box
 * opens. Each test then checks that the answer maps back to the Prompter's buttons.
 */
#include "platform/ui/qt_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses the given button of the message box once it is shown, or closes
// the box with Escape when there is none.
void pressWhenShown(QMessageBox::StandardButton button)
{
    // A zero timer runs from the event loop that the box's exec starts, which is why the press is
    // scheduled before question is called.
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
    });
}

TEST(QtPrompter, ReturnsTheButtonPressed)
{
    kv::QtPrompter p;
    struct Case {
        int buttons;
        QMessageBox::StandardButton press;
        int expected;
    } cases[] = {
        {kv::PB_Yes | kv::PB_No, QMessageBox::No, kv::PB_No},
        {kv::PB_Yes | kv::PB_No, QMessageBox::Yes, kv::PB_Yes},
        {kv::PB_Yes | kv::PB_No | kv::PB_Cancel, QMessageBox::Cancel, kv::PB_Cancel},
        {kv::PB_Ok, QMessageBox::Ok, kv::PB_Ok},
    };
    for (const Case &c : cases) {
        pressWhenShown(c.press);
        EXPECT_EQ(p.question("Abort?", c.buttons), c.expected);
    }
}

TEST(QtPrompter, ABoxClosedWithoutAChoiceGivesTheDismissAnswer)
{
    kv::QtPrompter p;
    pressWhenShown(QMessageBox::NoButton);
    // A box closed with reject gives Cancel when Cancel is offered and No otherwise, as
    // dismissAnswer chooses.
    EXPECT_EQ(p.question("Save?", kv::PB_Yes | kv::PB_No | kv::PB_Cancel), kv::PB_Cancel);
    pressWhenShown(QMessageBox::NoButton);
    EXPECT_EQ(p.question("Abort?", kv::PB_Yes | kv::PB_No), kv::PB_No);
}

} // namespace
