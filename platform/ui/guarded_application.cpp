/*
 * Every event goes through RunGuarded once a prompter is set, so an exception from a handler
 * becomes an error box and false instead of ending the program.
 */
#include "platform/ui/guarded_application.h"

#include "platform/prompter.h"
#include "platform/ui/button_style.h"

#include <exception>

namespace kv {

bool RunGuarded(Prompter &prompter, const std::function<bool()> &fn)
{
    QString text;
    try {
        return fn();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // This is reached only after a catch. A non-standard exception leaves text empty, so the box
    // has a title but no message.
    prompter.message(PromptKind::Error, QStringLiteral("Error"), text, PB_Ok);
    return false;
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setStyle(new ButtonStyle);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *e)
{
    if (!prompter)
        return QApplication::notify(receiver, e);
    return RunGuarded(*prompter, [&] { return QApplication::notify(receiver, e); });
}

} // namespace kv
