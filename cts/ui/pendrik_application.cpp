/*
 * Runs Qt event delivery so that an exception thrown by a handler is caught and shown through the
 * prompter; notify then returns false for that event.
 */
#include "cts/ui/pendrik_application.h"

#include "platform/prompter.h"

#include <exception>

bool DeliverShowingExceptions(kv::Prompter &prompter, const std::function<bool()> &deliver)
{
    QString text;
    try {
        return deliver();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    prompter.error(text);
    return false;
}

bool TPendrikApplication::notify(QObject *receiver, QEvent *event)
{
    if (!Prompter)
        return QApplication::notify(receiver, event);
    return DeliverShowingExceptions(*Prompter, [&] { return QApplication::notify(receiver, event); });
}
