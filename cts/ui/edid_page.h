#pragma once
// The "EDID" page: the EDID editor embedded in PNL_Edid, whose Read EDID
// and Write EDID buttons transfer the sink's EDID one 128-byte block per
// link request. Each transfer waits for its completion in a local event
// loop, so the window stays alive meanwhile; a second transfer, a close
// and a lost link are handled here. The main form keeps the handler names
// and forwards to this object; the completions come back through the
// form's link guard.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class ECPrimary;
class QEventLoop;
class QObject;
class QWidget;
class TCTSMainForm;
namespace kv {
class Prompter;
}

class TEdidPage {
public:
    // Wait cell values of EdidTransferResult.
    enum { TransferPending = 0, TransferDone = 1, TransferRefused = 2, TransferFailed = 3 };

    TEdidPage(TCTSMainForm &form, kv::Prompter &prompter, QWidget *panel);
    ~TEdidPage();

    // The library instance with its editor; null until SetUp.
    ECPrimary *EdidEditor = nullptr;
    int EdidTransferResult = TransferPending;
    // The block on its way; the link owns it while a transfer waits.
    std::array<uint8_t, 128> EdidBlock {};

    // At the form's first show: the editor, bound to the form and embedded
    // in the panel with both host buttons.
    void SetUp();
    // Before the panel goes: the editor goes with the form.
    void DeleteEditor();

    // The library's callback, dispatched on bits 8-10 of code.
    void EdidEditorNotify(int code, int arg, const wchar_t *text);
    void EdidWriteBlockDone(int status);
    void EdidReadBlockDone(int status);
    void PNL_EdidResize();

    // A Read or Write is running (its wait may be in progress).
    bool TransferActive() const { return Active; }
    // The form's link was deleted: a waiting transfer ends as failed.
    void LinkGone();

private:
    void WriteEdid(int blocks);
    void ReadEdid();
    // Reads block b into EdidBlock and waits; the wait cell's final value.
    int ReadBlock(int b);
    int WriteBlock(int b);
    void Wait();
    void BlockDone(int status);

    TCTSMainForm &Form;
    kv::Prompter &Prompter;
    QWidget *Panel;
    std::unique_ptr<QObject> ResizeWatch;
    bool Active = false;
    QEventLoop *WaitLoop = nullptr;
};
