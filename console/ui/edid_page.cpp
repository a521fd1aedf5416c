/*
 * Embeds the EDID editor library's widget and carries out its Write and Read requests over the
 * command layer. Create must run before any request can arrive. The library calls the static
 * EdidEditorNotify with this page as user data, and it passes the request on to WriteEdid or
 * ReadEdid. Both require a connection and the operator's confirmation before they touch the
 * device.
 */
#include "console/ui/edid_page.h"

#include "console/dp_protocol.h"
#include "console/ui/form_guimain.h"
#include "edid/ec_editor.h"
#include "edid/ec_host.h"
#include "platform/prompter.h"

#include <cstdint>

TEdidPage::TEdidPage(TfrmMain &form, kv::Prompter &prompter) : Form(form), Prompter(prompter) {}

TEdidPage::~TEdidPage() { Delete(); }

void TEdidPage::Create(QWidget *container)
{
    EdidEditor = EC_Create(static_cast<int>(EC_MODE_EDITOR));
    EC_SetOptions(EdidEditor, EC_OPT_WRITE_BUTTON | EC_OPT_READ_BUTTON);
    // The page passes itself as user data, which EdidEditorNotify casts back.
    EC_SetCallback(EdidEditor, this, &TEdidPage::EdidEditorNotify);
    EC_AttachToWindow(EdidEditor, container);
    EC_ClearBlocks(EdidEditor);
}

void TEdidPage::Delete()
{
    EC_Delete(EdidEditor);
    EdidEditor = nullptr;
}

void TEdidPage::EdidEditorNotify(void *user, int code, int arg, const wchar_t *)
{
    auto *page = static_cast<TEdidPage *>(user);
    if (code == ECN_WRITE_EDID)
        page->WriteEdid(arg);
    else if (code == ECN_READ_EDID)
        page->ReadEdid();
}

bool TEdidPage::Confirm(const QString &text)
{
    // Returns true only when the operator chooses Ok.
    return Prompter.message(kv::PromptKind::Warning, QStringLiteral("Warning"), text, kv::PB_Ok | kv::PB_Cancel) ==
           kv::PB_Ok;
}

void TEdidPage::WriteEdid(int blockCount)
{
    if (!Form.CheckConnected())
        return;
    if (blockCount <= 0) {
        Prompter.message(kv::PromptKind::Error, QStringLiteral("Error"), QStringLiteral("No EDID data to write."),
                         kv::PB_Ok);
        return;
    }
    if (!Confirm(QStringLiteral("EDID data is to be written to the device. Do you want to continue?")))
        return;
    for (int i = 0; i < blockCount; ++i) {
        uint8_t block[128] = {};
        // A block that the editor cannot return as a full 128 bytes ends the write, and no
        // finishing message is shown.
        if (EC_GetBlock(EdidEditor, i, block, sizeof block) != 128)
            return;
        Form.AddMessage(QStringLiteral("Writing EDID block #%1").arg(i));
        // The segment and offset come from the block index through the library's helpers. A failed
        // command ends the write.
        if (!Form.Protocol->write_edid(static_cast<uint8_t>(EC_BlockSegment(i)),
                                       static_cast<uint8_t>(EC_BlockOffset(i)), block))
            return;
    }
    Form.AddMessage(QStringLiteral("EDID write finished."));
}

void TEdidPage::ReadEdid()
{
    if (!Form.CheckConnected())
        return;
    if (!Confirm(QStringLiteral("EDID read will replace existing data. Do you want to proceed?")))
        return;
    EC_ClearBlocks(EdidEditor);
    uint8_t block[128] = {};
    if (!Form.Protocol->read_edid(0, 0, block))
        return;
    // A block the library refuses is left out; the count still comes from
    // the sink's base block.
    EC_AddBlock(EdidEditor, block, sizeof block);
    // Byte 126 of the base block is the number of extension blocks, so a value of 1 reads block 1
    // as well.
    const int extensions = block[126];
    for (int k = 1; k <= extensions; ++k) {
        if (!Form.Protocol->read_edid(static_cast<uint8_t>(EC_BlockSegment(k)),
                                      static_cast<uint8_t>(EC_BlockOffset(k)), block))
            return;
        EC_AddBlock(EdidEditor, block, sizeof block);
    }
}
