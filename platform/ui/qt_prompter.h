#pragma once
// The Prompter of the running programs: Qt message boxes and file dialogs,
// modal over the given window (or the active one).
#include "platform/prompter.h"

#include <QPointer>
#include <QWidget>

namespace kv {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    int message(PromptKind kind, const QString &title, const QString &text, int buttons) override;
    QString openFileName(const QString &title, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &dir, const QString &filter,
                         const QString &defaultSuffix = QString()) override;
    QString saveFileNameBySuffix(const QString &title, const QString &dir, const QString &filter,
                                 const QStringList &suffixes) override;

private:
    QWidget *parentWidget() const;

    QPointer<QWidget> parent_;
};

} // namespace kv
