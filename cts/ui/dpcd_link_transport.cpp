// Pendrik's DPCD page transport; see the header.
#include "cts/ui/dpcd_link_transport.h"

#include "dpcd/ui/dpcd_page.h"
#include "dpcd/ui/hex_edit.h"
#include "platform/prompter.h"

#include <algorithm>
#include <cstring>

TDpcdLinkTransport::TDpcdLinkTransport(DpcdPage &page, std::function<KV_Comm *()> link)
    : Page(page), Link(std::move(link))
{
}

TDpcdLinkTransport::State TDpcdLinkTransport::DpcdState() const
{
    if (ReadPending)
        return State::ReadPending;
    return BatchPending ? State::BatchPending : State::Idle;
}

void TDpcdLinkTransport::Refresh(DpcdPage &page, DpcdRange &range)
{
    // A second read would reuse the buffer the link is still filling.
    if (ReadPending)
        return;
    page.SetRefreshEnabled(false);
    DpcdPage::ResetView(range);
    KV_Comm *link = Link();
    if (!link || range.Length <= 0) {
        page.SetRefreshEnabled(true);
        return;
    }
    DpcdReadRange = &range;
    DpcdReadCount = range.Length;
    DpcdReadBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(range.Length));
    // A busy link or a refused parameter completes inside the call.
    ReadPending = true;
    // A deleted link never calls its completion; LinkGone resets the page.
    link->ReadDpcdBlock(range.Start, range.Length, DpcdReadBuffer.get(),
                        [this](int status) { DpcdBlockReadDone(status); });
}

void TDpcdLinkTransport::DpcdBlockReadDone(int status)
{
    ReadPending = false;
    // Released when this step ends, also if a box lets another read start.
    std::unique_ptr<uint8_t[]> buffer = std::move(DpcdReadBuffer);
    Page.SetRefreshEnabled(true);
    if (status == COMM_OK)
        DpcdReadRange->View->AppendData(buffer.get(), static_cast<uint32_t>(DpcdReadCount));
    else if (status == COMM_REFUSED)
        Page.Prompter().plain(QStringLiteral("DPCD Block read command refused"));
    else
        Page.Prompter().plain(QStringLiteral("DPCD Block read command failed"));
}

void TDpcdLinkTransport::WriteChanges(DpcdPage &, DpcdRange &range)
{
    // The batch table belongs to the link until its completion.
    if (BatchPending)
        return;
    KV_Comm *link = Link();
    if (!link)
        return;
    DpcdWriteSender = &range;
    DpcdNextAddress = 0;
    SendBatch(*link);
}

bool TDpcdLinkTransport::SendBatch(KV_Comm &link)
{
    DpcdBatchCount = 0;
    DpcdWriteSender->View->ForEachChangedBlock(16, DpcdAddBatchRecord, this);
    if (DpcdBatchCount == 0)
        return false;
    BatchPending = true;
    link.WriteDpcdBatch(DpcdBatch.data(), DpcdBatchCount, [this](int status) { DpcdBatchWriteDone(status); });
    return true;
}

bool TDpcdLinkTransport::DpcdAddBatchRecord(void *context, int32_t address, const uint8_t *bytes, uint32_t count)
{
    auto *self = static_cast<TDpcdLinkTransport *>(context);
    if (address < self->DpcdNextAddress)
        return true;
    if (self->DpcdBatchCount < 0 || self->DpcdBatchCount >= BatchCapacity) {
        self->Page.Prompter().plain(QStringLiteral("Internal error: Batch write block index out of range."));
        return false;
    }
    DpcdBatchRecord &record = self->DpcdBatch[static_cast<size_t>(self->DpcdBatchCount++)];
    record.Address = static_cast<uint32_t>(address);
    record.Length = std::min<uint32_t>(count, sizeof record.Data);
    std::memcpy(record.Data, bytes, record.Length);
    return self->DpcdBatchCount < BatchCapacity;
}

void TDpcdLinkTransport::DpcdBatchWriteDone(int status)
{
    BatchPending = false;
    if (status == COMM_OK) {
        // A full batch may have left changed blocks behind: send them
        // before the read-back discards them from the view.
        if (DpcdBatchCount == BatchCapacity) {
            const DpcdBatchRecord &last = DpcdBatch[BatchCapacity - 1];
            DpcdNextAddress = static_cast<int64_t>(last.Address) + last.Length;
            KV_Comm *link = Link();
            if (link && SendBatch(*link))
                return;
        }
        Page.Refresh(*DpcdWriteSender);
    } else if (status == COMM_REFUSED) {
        Page.Prompter().plain(QStringLiteral("DPCD write batch command refused"));
    } else {
        Page.Prompter().plain(QStringLiteral("DPCD write batch command failed"));
    }
}

void TDpcdLinkTransport::LinkGone()
{
    BatchPending = false;
    if (ReadPending) {
        ReadPending = false;
        DpcdReadBuffer.reset();
    }
    Page.SetRefreshEnabled(true);
}
