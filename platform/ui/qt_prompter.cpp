/*
 * Shows the Prompter's messages and file choices as Qt dialogs, modal over the window that
 * parentWidget picks. message maps the Prompter's button bits to Qt standard buttons, and the
 * clicked Qt button back, through one shared table, so both directions agree. A box closed without
 * a choice answers with dismissAnswer's value.
 */
#include "platform/ui/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace kv {

QWidget *QtPrompter::parentWidget() const
{
    // An open modal dialog is preferred, so a prompt raised from inside another dialog is parented
    // to that dialog.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    // parent_ is a QPointer, so once its window is destroyed it reads null and the active window
    // is used instead.
    if (parent_)
        return parent_.data();
    return QApplication::activeWindow();
}

int QtPrompter::message(PromptKind kind, const QString &title, const QString &text, int buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case PromptKind::Warning: icon = QMessageBox::Warning; break;
    case PromptKind::Error: icon = QMessageBox::Critical; break;
    case PromptKind::Question: icon = QMessageBox::Question; break;
    case PromptKind::Plain: icon = QMessageBox::NoIcon; break;
    default: break;
    }
    QMessageBox box(icon, title.isEmpty() ? defaultTitle(kind) : title, text, QMessageBox::NoButton,
                    parentWidget());
    struct Map {
        PromptButton ours;
        QMessageBox::StandardButton qt;
    };
    static const Map map[] = {{PB_Yes, QMessageBox::Yes},
                              {PB_No, QMessageBox::No},
                              {PB_Ok, QMessageBox::Ok},
                              {PB_Cancel, QMessageBox::Cancel}};
    // Asking for no buttons still gives the box an Ok button.
    if (buttons == 0)
        buttons = PB_Ok;
    for (const Map &m : map)
        if (buttons & m.ours)
            box.addButton(m.qt);
    // dismissAnswer picks the answer for Escape or closing the box. When that answer is one of the
    // table's buttons, it becomes the box's escape button.
    int dismiss = dismissAnswer(buttons);
    for (const Map &m : map)
        if (m.ours == dismiss)
            box.setEscapeButton(box.button(m.qt));
    int result = box.exec();
    // For a standard button, exec returns the clicked button's value. Any other result falls
    // through to the dismiss answer.
    for (const Map &m : map)
        if (result == m.qt)
            return m.ours;
    return dismiss;
}

QString QtPrompter::openFileName(const QString &title, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWidget(), title, dir, filter);
}

QString QtPrompter::saveFileName(const QString &title, const QString &dir, const QString &filter,
                                 const QString &defaultSuffix)
{
    QFileDialog dialog(parentWidget(), title, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPrompter::saveFileNameBySuffix(const QString &title, const QString &dir, const QString &filter,
                                         const QStringList &suffixes)
{
    QFileDialog dialog(parentWidget(), title, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffixes.value(0));
    const QStringList filters = filter.split(";;");
    // suffixes.value gives an empty string for an out-of-range index, so a filter not found (-1)
    // or without a matching suffix clears the default suffix. For example, with "A (*.a);;B (*.b)"
    // and {"a", "b"}, choosing B sets "b".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &chosen) {
        dialog.setDefaultSuffix(suffixes.value(static_cast<int>(filters.indexOf(chosen))));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace kv
