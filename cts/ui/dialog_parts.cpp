/*
 * Provides free functions that set up parts the capability dialogs share: a read-only report list,
 * a right-aligned Accept/Cancel row, a fixed dialog border and named buttons that never become
 * default. HandleAcceptCancelKey lets the dialog route Enter and Escape itself, since none of
 * these buttons takes Enter on its own. None of the functions keeps any state.
 */
#include "cts/ui/dialog_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

void SetUpReportList(QTreeWidget *list, const QStringList &headers)
{
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

AcceptCancelRow AddAcceptCancelRow(QDialog *dialog, QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    // Both buttons are parented to the dialog, and the row goes into the layout the caller passes.
    AcceptCancelRow out {new QPushButton(QStringLiteral("Accept"), dialog),
                         new QPushButton(QStringLiteral("Cancel"), dialog)};
    out.Accept->setObjectName(QStringLiteral("BTN_Accept"));
    out.Cancel->setObjectName(QStringLiteral("BTN_Cancel"));
    // With autoDefault off, focusing a button does not make it take Enter, so the dialog's own key
    // handler decides.
    out.Accept->setAutoDefault(false);
    out.Cancel->setAutoDefault(false);
    row->addStretch(1);
    row->addWidget(out.Accept);
    row->addWidget(out.Cancel);
    layout->addLayout(row);
    return out;
}

bool IsEnterKey(const QKeyEvent *event)
{
    // A key whose text is a line feed counts as Enter as well, whatever its key code.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->text() == QLatin1String("\n");
}

bool HandleAcceptCancelKey(const QKeyEvent *event, const std::function<void()> &accept,
                           const std::function<void()> &cancel)
{
    // Enter is tested before Escape. Any other key returns false, so the caller can pass it on.
    if (IsEnterKey(event)) {
        accept();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return false;
}

void SetFixedDialogBorder(QDialog *dialog)
{
    // The flags are replaced outright, so any window flags set before are lost.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
}

QPushButton *MakeDialogButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
