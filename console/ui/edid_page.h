#pragma once
// Solvard's "EDID" page: the EDID editor embedded in pnlEDIDContainer, and
// its Write EDID and Read EDID buttons carried over the command layer. Each
// block command blocks the user-interface thread until its reply.
#include <QString>

class ECPrimary;
class QWidget;
class TfrmMain;
namespace kv {
class Prompter;
}

class TEdidPage {
public:
    TEdidPage(TfrmMain &form, kv::Prompter &prompter);
    ~TEdidPage();
    TEdidPage(const TEdidPage &) = delete;
    TEdidPage &operator=(const TEdidPage &) = delete;

    ECPrimary *EdidEditor = nullptr;

    // The editor with its Write and Read buttons, embedded in container,
    // empty.
    void Create(QWidget *container);
    void Delete();

    // The editor's host callback; user is this page.
    static void EdidEditorNotify(void *user, int code, int arg, const wchar_t *text);
    // Sends blockCount blocks, two per segment.
    void WriteEdid(int blockCount);
    // Block 0, then as many blocks as its extension count names; stops at
    // the first failure and keeps what was read.
    void ReadEdid();

private:
    bool Confirm(const QString &text);

    TfrmMain &Form;
    kv::Prompter &Prompter;
};
