/*
 * Implements Prompter's shared defaults (the answer of a dismissed box, the caption for each kind)
 * and ScriptedPrompter, which takes its answers from two queues and appends one Record for each
 * prompt to records_, so a test can check afterwards what was asked. Message boxes draw only from
 * answers_ and file dialogs only from fileNames_, so queued answers and file names never mix.
 */
#include "platform/prompter.h"

#include <QCoreApplication>

namespace kv {

// The mask is checked in a fixed order: Cancel, then No, then Ok. For example, PB_Yes|PB_No gives
// PB_No, and PB_Yes alone gives PB_Ok even though Ok was not in the mask.
int Prompter::dismissAnswer(int buttons)
{
    if (buttons & PB_Cancel)
        return PB_Cancel;
    if (buttons & PB_No)
        return PB_No;
    return PB_Ok;
}

QString Prompter::defaultTitle(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Info: return QStringLiteral("Information");
    case PromptKind::Warning: return QStringLiteral("Warning");
    case PromptKind::Error: return QStringLiteral("Error");
    case PromptKind::Question: return QStringLiteral("Confirm");
    case PromptKind::OpenFile: return QStringLiteral("Open");
    case PromptKind::SaveFile: return QStringLiteral("Save As");
    case PromptKind::Plain: return QCoreApplication::applicationName();
    }
    // Reached only for a value outside the enumerators, since the switch returns for each of them.
    return QString();
}

int ScriptedPrompter::message(PromptKind kind, const QString &title, const QString &text, int buttons)
{
    // The dismissal answer is computed first, so an empty answers_ queue acts like a box closed
    // without a choice; a queued answer is returned as given, even when that button was not in the
    // mask.
    int answer = dismissAnswer(buttons);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // The title is recorded as passed, not replaced by defaultTitle.
    records_.push_back({kind, title, text, buttons, QString(), answer, QString()});
    return answer;
}

QString ScriptedPrompter::nextFileName()
{
    // An empty queue gives an empty path, the same result as a cancelled dialog.
    if (fileNames_.empty())
        return QString();
    QString path = fileNames_.front();
    fileNames_.pop_front();
    return path;
}

QString ScriptedPrompter::openFileName(const QString &title, const QString &dir, const QString &filter)
{
    QString path = nextFileName();
    records_.push_back({PromptKind::OpenFile, title, dir, 0, filter, 0, path});
    return path;
}

QString ScriptedPrompter::saveFileName(const QString &title, const QString &dir, const QString &filter,
                                       const QString &defaultSuffix)
{
    QString path = nextFileName();
    QStringList suffixes;
    // An empty default suffix is recorded as an empty list rather than a list holding one empty
    // entry.
    if (!defaultSuffix.isEmpty())
        suffixes << defaultSuffix;
    records_.push_back({PromptKind::SaveFile, title, dir, 0, filter, 0, path, suffixes});
    return path;
}

QString ScriptedPrompter::saveFileNameBySuffix(const QString &title, const QString &dir, const QString &filter,
                                               const QStringList &suffixes)
{
    // The whole list is recorded, whereas the base class's default form passes on only the first
    // suffix.
    QString path = nextFileName();
    records_.push_back({PromptKind::SaveFile, title, dir, 0, filter, 0, path, suffixes});
    return path;
}

std::vector<ScriptedPrompter::Record> ScriptedPrompter::recordsOf(PromptKind kind) const
{
    std::vector<Record> out;
    for (const Record &r : records_)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

} // namespace kv
