// An exception that escapes an event handler becomes an error box with its
// text, and the program goes on.
#include "platform/prompter.h"
#include "platform/ui/guarded_application.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(GuardedApplication, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn)
{
    kv::ScriptedPrompter prompter;
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        ++clicks;
        if (clicks == 1)
            throw std::runtime_error("List index out of bounds (3)");
        if (clicks == 2)
            throw 42;
    });
    auto click = [&button] {
        button.click();
        return true;
    };
    EXPECT_FALSE(kv::RunGuarded(prompter, click));
    EXPECT_FALSE(kv::RunGuarded(prompter, click));
    EXPECT_TRUE(kv::RunGuarded(prompter, click));
    auto errors = prompter.recordsOf(kv::PromptKind::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_EQ(errors[0].text, "List index out of bounds (3)");
    EXPECT_EQ(errors[1].text, "");
    EXPECT_EQ(clicks, 3);
}

} // namespace
