#pragma once
// Pendrik's application object: an exception that escapes an event handler
// is shown in an error box with its text, and the program goes on.
#include <QApplication>
#include <functional>

namespace kv {
class Prompter;
}

class TPendrikApplication : public QApplication {
public:
    TPendrikApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    // Boxes go here once it exists; before that an escaping exception ends
    // the program as usual.
    kv::Prompter *Prompter = nullptr;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs deliver; an exception it throws becomes an error box with its text
// (empty for anything that is not a standard exception) and false.
bool DeliverShowingExceptions(kv::Prompter &prompter, const std::function<bool()> &deliver);
