#pragma once
// The programs' application object: an exception that escapes an event
// handler is shown in an "Error" box with its text (empty for anything
// that is not a standard exception), and the program goes on.
#include <QApplication>
#include <functional>

namespace kv {

class Prompter;

// Runs fn; an escaping exception becomes the "Error" box and false.
bool RunGuarded(Prompter &prompter, const std::function<bool()> &fn);

class GuardedApplication : public QApplication {
public:
    // Installs the programs' style (platform/ui/button_style.h).
    GuardedApplication(int &argc, char **argv);
    // Until it is set, an escaping exception ends the program as usual.
    Prompter *prompter = nullptr;
    bool notify(QObject *receiver, QEvent *e) override;
};

} // namespace kv
