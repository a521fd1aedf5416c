#pragma once
// Pieces the capability dialogs share: a read-only report-style list, the
// "Accept"/"Cancel" row whose keys the dialog handles itself, and what
// counts as Enter.
#include <QStringList>
#include <functional>

class QBoxLayout;
class QDialog;
class QKeyEvent;
class QPushButton;
class QString;
class QWidget;
class QTreeWidget;

// Whole rows, no tree decoration, no editing.
void SetUpReportList(QTreeWidget *list, const QStringList &headers);

struct AcceptCancelRow {
    QPushButton *Accept;
    QPushButton *Cancel;
};
// Right-aligned, neither button takes Enter on its own.
AcceptCancelRow AddAcceptCancelRow(QDialog *dialog, QBoxLayout *layout);

// Enter, Return or a line feed.
bool IsEnterKey(const QKeyEvent *event);

// The keys of an Accept/Cancel dialog: Enter accepts, Escape cancels. True
// when the key was one of them.
bool HandleAcceptCancelKey(const QKeyEvent *event, const std::function<void()> &accept,
                           const std::function<void()> &cancel);

// A dialog with a fixed border: a title and a close box, no resizing.
void SetFixedDialogBorder(QDialog *dialog);

// A push button with its object name that never takes Enter on its own.
QPushButton *MakeDialogButton(QWidget *parent, const char *name, const QString &caption);
