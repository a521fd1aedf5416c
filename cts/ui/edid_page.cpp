/*
 * Hosts the embedded EDID editor and turns its Read and Write notifications into block-by-block
 * link transfers that block the caller. Each block sets EdidTransferResult to pending and sends
 * one link request, whose completion reaches BlockDone through the form. Wait runs a local event
 * loop until that value changes, and LinkGone can end the wait as failed. Active stops a second
 * transfer from starting inside the nested loop. Outcomes are reported through the Prompter.
 */
#include "cts/ui/edid_page.h"

#include "cts/ui/cts_main_form.h"
#include "edid/ec_host.h"
#include "edid/ui/ec_form_editor.h"
#include "link/kv_comm.h"
#include "platform/prompter.h"

#include <QEvent>
#include <QEventLoop>
#include <QWidget>

namespace {

// Calls fn whenever the watched widget is resized.
class ResizeFilter : public QObject {
public:
    // Returning false below lets the resize still reach the watched widget.
    explicit ResizeFilter(std::function<void()> fn) : Fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            Fn();
        return false;
    }

private:
    std::function<void()> Fn;
};

// For example, StatusLine("Read", 2) gives "> Read E-EDID Block #2".
QString StatusLine(const char *what, int block) { return QStringLiteral("> %1 E-EDID Block #%2").arg(what).arg(block); }

} // namespace

TEdidPage::TEdidPage(TCTSMainForm &form, kv::Prompter &prompter, QWidget *panel)
    : Form(form), Prompter(prompter), Panel(panel)
{
    // The filter has no Qt parent; the unique_ptr owns it. A resize goes through the form, which
    // forwards back to PNL_EdidResize.
    ResizeWatch = std::make_unique<ResizeFilter>([this] { Form.PNL_EdidResize(); });
    Panel->installEventFilter(ResizeWatch.get());
}

TEdidPage::~TEdidPage() { DeleteEditor(); }

void TEdidPage::SetUp()
{
    // A second call does nothing, so the editor is created once.
    if (EdidEditor)
        return;
    ECInstallEditorFactory(Prompter);
    // Pendrik's mode word: the editor, and two low bits the library leaves
    // to its host.
    EdidEditor = EC_Create(static_cast<int>(EC_MODE_EDITOR | 3u));
    // Notifications go to the form, which forwards them to EdidEditorNotify.
    EC_SetCallback(EdidEditor, &Form, &TCTSMainForm::EdidEditorNotify);
    EC_SetOptions(EdidEditor, EC_OPT_WRITE_BUTTON | EC_OPT_READ_BUTTON);
    EC_AttachToWindow(EdidEditor, Panel);
}

void TEdidPage::DeleteEditor()
{
    // The member is nulled before EC_Delete, so a resize arriving during deletion finds no editor.
    ECPrimary *editor = EdidEditor;
    EdidEditor = nullptr;
    EC_Delete(editor);
}

void TEdidPage::PNL_EdidResize()
{
    if (EdidEditor)
        EC_Resize(EdidEditor);
}

void TEdidPage::EdidEditorNotify(int code, int arg, const wchar_t *text)
{
    switch (code & 0x700) {
    case ECN_MESSAGE:
        // Messages below ECN_MSG_FILE_ERROR, and messages without text, are not shown.
        if (arg >= ECN_MSG_FILE_ERROR && text)
            Prompter.plain(QString::fromWCharArray(text));
        break;
    case ECN_WRITE_EDID: WriteEdid(arg); break;
    case ECN_READ_EDID: ReadEdid(); break;
    default: break;
    }
}

void TEdidPage::Wait()
{
    // A busy link or a rejected parameter has completed inside the call.
    if (EdidTransferResult != TransferPending)
        return;
    // The nested loop keeps handling events, including the completion, whose BlockDone quits the
    // loop.
    QEventLoop loop;
    WaitLoop = &loop;
    loop.exec();
    WaitLoop = nullptr;
}

void TEdidPage::BlockDone(int status)
{
    EdidTransferResult = status == COMM_OK ? TransferDone : status == COMM_REFUSED ? TransferRefused : TransferFailed;
    // A completion that runs inside the call finds no loop yet; Wait then sees the final value and
    // returns at once.
    if (WaitLoop)
        WaitLoop->quit();
}

void TEdidPage::EdidWriteBlockDone(int status) { BlockDone(status); }
void TEdidPage::EdidReadBlockDone(int status) { BlockDone(status); }

void TEdidPage::LinkGone()
{
    // Only a transfer still waiting is changed; a result already stored stays as it is.
    if (!Active || EdidTransferResult != TransferPending)
        return;
    // Whatever the deleted link still owed is never delivered.
    EdidTransferResult = TransferFailed;
    if (WaitLoop)
        WaitLoop->quit();
}

int TEdidPage::WriteBlock(int b)
{
    EdidTransferResult = TransferPending;
    Form.AddStatusLine(StatusLine("Write", b));
    KV_Comm *link = Form.Comm;
    // A block the editor cannot supply in full fails without sending anything.
    if (!link || EC_GetBlock(EdidEditor, b, EdidBlock.data(), int(EdidBlock.size())) != int(EdidBlock.size()))
        return EdidTransferResult = TransferFailed;
    link->WriteEdid(EdidBlock.data(), EC_BlockSegment(b), EC_BlockOffset(b),
                    Form.LinkCompletion(&TCTSMainForm::EdidWriteBlockDone));
    Wait();
    return EdidTransferResult;
}

// Unlike WriteBlock, this adds no status line; ReadEdid writes one for each block.
int TEdidPage::ReadBlock(int b)
{
    EdidTransferResult = TransferPending;
    KV_Comm *link = Form.Comm;
    if (!link)
        return EdidTransferResult = TransferFailed;
    link->QueryEdid(EdidBlock.data(), EC_BlockSegment(b), EC_BlockOffset(b), int(EdidBlock.size()),
                    Form.LinkCompletion(&TCTSMainForm::EdidReadBlockDone));
    Wait();
    return EdidTransferResult;
}

void TEdidPage::WriteEdid(int blocks)
{
    // A transfer already waiting owns the buffer and the link.
    if (!Form.Comm || Active)
        return;
    if (blocks <= 0) {
        Prompter.error(QStringLiteral("No EDID data to write."));
        return;
    }
    const int answer = Prompter.question(QStringLiteral("This operation will over-write the E-EDID in the attached "
                                                        "SINK device.\r\nThe existing data will be lost.\r\n\r\n"
                                                        "Write E-EDID?"),
                                         kv::PB_Yes | kv::PB_No);
    // The box may have outlived the link.
    if (answer != kv::PB_Yes || !Form.Comm)
        return;
    Active = true;
    // The form is disabled while the nested loop runs, so nothing else can be started through it.
    // It is enabled again before any box appears.
    Form.setEnabled(false);
    int result = TransferDone;
    // The loop stops at the first result that is not done. For example, with 3 blocks and block 1
    // refused, block 2 is never sent and the result is TransferRefused.
    for (int b = 0; b < blocks && result == TransferDone; ++b)
        result = WriteBlock(b);
    Form.setEnabled(true);
    Active = false;
    if (result == TransferDone)
        Prompter.info(QStringLiteral("Completed succesfully"));
    else if (result == TransferRefused)
        Prompter.error(QStringLiteral("Request refused"));
    else
        Prompter.error(QStringLiteral("Write failed"));
}

void TEdidPage::ReadEdid()
{
    if (!Form.Comm || Active)
        return;
    Active = true;
    // The editor is cleared first, so a failed read leaves only the blocks already read.
    EC_ClearBlocks(EdidEditor);
    Form.AddStatusLine(StatusLine("Read", 0));
    int result = ReadBlock(0);
    if (result == TransferDone) {
        // In the EDID base block, byte 126 holds the number of extension blocks. For example, 2
        // reads blocks 1 and 2, three blocks in all.
        const int extensions = EdidBlock[126];
        // For example, with one extension this line reads "> Read E-EDID Block #0 -1".
        Form.AddStatusLine(StatusLine("Read", 0) + QStringLiteral(" -%1").arg(extensions));
        EC_AddBlock(EdidEditor, EdidBlock.data(), int(EdidBlock.size()));
        for (int b = 1; b <= extensions && result == TransferDone; ++b) {
            Form.AddStatusLine(StatusLine("Read", b));
            result = ReadBlock(b);
            if (result == TransferDone)
                EC_AddBlock(EdidEditor, EdidBlock.data(), int(EdidBlock.size()));
        }
    }
    Active = false;
    // A successful read shows no box; the blocks appear in the editor.
    if (result == TransferRefused)
        Prompter.error(QStringLiteral("Request refused"));
    else if (result == TransferFailed)
        Prompter.error(QStringLiteral("Read failed"));
}
