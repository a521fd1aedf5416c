/*
 * Carries the DPCD page's reads and writes over the command layer. Refresh reads a range in chunks
 * of at most 16 bytes. WriteChanges walks the changed blocks and passes each one to the static
 * DpcdWriteBlock, and the page being written is kept in WritingPage only during that walk, so the
 * callback can reach the page's prompter.
 */
#include "console/ui/dpcd_command_transport.h"

#include "console/dp_protocol.h"
#include "dpcd/ui/dpcd_page.h"
#include "dpcd/ui/hex_edit.h"
#include "platform/prompter.h"

#include <algorithm>
#include <stdexcept>

TDpcdCommandTransport::TDpcdCommandTransport(std::function<dpprotocol_t *()> protocol) : Protocol(std::move(protocol))
{
}

void TDpcdCommandTransport::Refresh(DpcdPage &, DpcdRange &range)
{
    // The count and the view are reset first, so after a failure the view holds just the chunks
    // read before it. A 40-byte range is read as 16, 16 and 8 bytes.
    range.BytesDone = 0;
    DpcdPage::ResetView(range);
    dpprotocol_t *protocol = Protocol();
    while (range.BytesDone < range.Length) {
        const int n = std::min(range.Length - range.BytesDone, 16);
        uint8_t bytes[16];
        if (!protocol || !protocol->dpcd_read(static_cast<uint32_t>(range.Start + range.BytesDone), bytes, n))
            throw std::runtime_error("Failed to read DPCD data.");
        range.View->AppendData(bytes, static_cast<uint32_t>(n));
        range.BytesDone += n;
    }
}

void TDpcdCommandTransport::WriteChanges(DpcdPage &page, DpcdRange &range)
{
    WritingPage = &page;
    // Returns the page pointer to null at once, so the callback can reach a page only during this
    // walk.
    range.View->ForEachChangedBlock(16, &TDpcdCommandTransport::DpcdWriteBlock, this);
    WritingPage = nullptr;
    // Read back even when nothing changed: the view then shows the sink.
    page.Refresh(range);
}

bool TDpcdCommandTransport::DpcdWriteBlock(void *context, int32_t address, const uint8_t *bytes, uint32_t count)
{
    auto *self = static_cast<TDpcdCommandTransport *>(context);
    dpprotocol_t *protocol = self->Protocol();
    if (protocol && protocol->dpcd_write(static_cast<uint32_t>(address), bytes, static_cast<int>(count)))
        return true;
    self->WritingPage->Prompter().error(QStringLiteral("Failed to write DPCD data."));
    return false;
}
