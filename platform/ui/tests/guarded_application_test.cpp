// An exception that escapes an event handler becomes an error box with its
// text, and the program goes on.
#include "platform/prompter.h"
#include "platform/ui/guarded_application.h"

#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A handler that throws as a program's handler might.
class Throwing : public QObject {
public:
    int events = 0;
    bool event(QEvent *) override
    {
        ++events;
        if (events == 1)
            throw std::runtime_error("List index out of bounds (3)");
        if (events == 2)
            throw 42;
        return true;
    }
};

TEST(GuardedApplication, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn)
{
    kv::ScriptedPrompter prompter;
    Throwing handler;
    QEvent event(QEvent::User);
    auto deliver = [&] { return handler.event(&event); };
    EXPECT_FALSE(kv::RunGuarded(prompter, deliver));
    EXPECT_FALSE(kv::RunGuarded(prompter, deliver));
    EXPECT_TRUE(kv::RunGuarded(prompter, deliver));
    auto errors = prompter.recordsOf(kv::PromptKind::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_EQ(errors[0].text, "List index out of bounds (3)");
    EXPECT_EQ(errors[1].text, "");
    EXPECT_EQ(handler.events, 3);
}

} // namespace
