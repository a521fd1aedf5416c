#pragma once
// The small borderless window that shows a long sequence's progress while
// the user-interface thread runs it. The main window is disabled meanwhile;
// this window is a top-level of its own (a child would be disabled with its
// parent) and stays above the main window. Nothing runs the event loop
// during such a sequence, so every change is painted at once.
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;

class TProgressForm : public QWidget {
public:
    explicit TProgressForm(QWidget &mainWindow);

    QLabel *lblProgress;
    QProgressBar *pbProgress;
    QListWidget *lbProgress;

    // Range 0 to steps, the text, an empty list; disables the main window
    // and shows this one centred on it.
    void Start(const QString &text, int steps);
    // Appends a line and advances the bar by one.
    void Step(const QString &line);
    // Replaces the last line.
    void UpdateLast(const QString &line);
    // Hides this window and enables the main window again; what the operator
    // gave the frozen main window meanwhile is dropped, not replayed.
    void Finish();

private:
    void Refresh();

    QWidget &Main;
};
