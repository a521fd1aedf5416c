#pragma once
// Every message box and file dialog of the programs goes through a
// Prompter, so that tests can script the answers and nothing blocks when
// no one is there to click.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace kv {

// Plain is a message box without an icon.
enum class PromptKind { Info, Warning, Error, Question, OpenFile, SaveFile, Plain };

// Buttons of a message box, combined as a mask; the answer is one of them.
enum PromptButton : int {
    PB_Ok = 1,
    PB_Cancel = 2,
    PB_Yes = 4,
    PB_No = 8,
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a message box of the given kind (Info to Question, Plain) and returns
    // the button chosen. A box closed without a choice answers Cancel when
    // offered, otherwise No, otherwise Ok.
    virtual int message(PromptKind kind, const QString &title, const QString &text, int buttons) = 0;

    // File dialogs: the chosen path, or an empty text when cancelled.
    // filter is in Qt's form, e.g. "Reports (*.htm);;All files (*)".
    virtual QString openFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &dir, const QString &filter,
                                 const QString &defaultSuffix = QString()) = 0;

    // A save dialog whose default suffix follows the chosen filter:
    // suffixes[i] for filter i, none past the list's end.
    virtual QString saveFileNameBySuffix(const QString &title, const QString &dir, const QString &filter,
                                         const QStringList &suffixes)
    {
        return saveFileName(title, dir, filter, suffixes.value(0));
    }

    void info(const QString &text, const QString &title = QString()) { message(PromptKind::Info, title, text, PB_Ok); }
    void warning(const QString &text, const QString &title = QString()) { message(PromptKind::Warning, title, text, PB_Ok); }
    void error(const QString &text, const QString &title = QString()) { message(PromptKind::Error, title, text, PB_Ok); }
    void plain(const QString &text, const QString &title = QString()) { message(PromptKind::Plain, title, text, PB_Ok); }
    int question(const QString &text, int buttons, const QString &title = QString())
    {
        return message(PromptKind::Question, title, text, buttons);
    }

    // The default answer of a box closed without a choice.
    static int dismissAnswer(int buttons);
    // The caption used when a prompt names none.
    static QString defaultTitle(PromptKind kind);
};

// Answers from queues and records every prompt; an empty queue answers as
// if the box was closed (see Prompter::message) or the dialog cancelled.
class ScriptedPrompter : public Prompter {
public:
    struct Record {
        PromptKind kind;
        QString title;
        QString text;   // message text, or the file dialog's directory
        int buttons;    // 0 for file dialogs
        QString filter; // file dialogs only
        int answer;     // the button given, 0 for file dialogs
        QString path;   // the file name given, empty otherwise
        QStringList suffixes = {}; // save dialogs: the default suffix, or one per filter
    };

    void queueAnswer(int button) { answers_.push_back(button); }
    void queueFileName(const QString &path) { fileNames_.push_back(path); }

    int message(PromptKind kind, const QString &title, const QString &text, int buttons) override;
    QString openFileName(const QString &title, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &dir, const QString &filter,
                         const QString &defaultSuffix = QString()) override;
    QString saveFileNameBySuffix(const QString &title, const QString &dir, const QString &filter,
                                 const QStringList &suffixes) override;

    const std::vector<Record> &records() const { return records_; }
    // The prompts of one kind, in order.
    std::vector<Record> recordsOf(PromptKind kind) const;
    void clear() { records_.clear(); }

private:
    QString nextFileName();

    std::deque<int> answers_;
    std::deque<QString> fileNames_;
    std::vector<Record> records_;
};

} // namespace kv
