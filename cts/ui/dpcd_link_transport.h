#pragma once
// Pendrik's transport for the DPCD page: block reads and batch writes over
// the form's current link. Requests complete later on the UI thread, so the
// buffers they fill or send stay untouched until their completion runs; a
// link that goes away takes its pending request with it.
#include "dpcd/ui/dpcd_transport.h"
#include "link/kv_comm.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TDpcdLinkTransport : public DpcdTransport {
public:
    enum class State { Idle, ReadPending, BatchPending };
    static constexpr int BatchCapacity = 1024;

    // link gives the form's current link, or nullptr while there is none.
    TDpcdLinkTransport(DpcdPage &page, std::function<KV_Comm *()> link);

    void Refresh(DpcdPage &page, DpcdRange &range) override;
    void WriteChanges(DpcdPage &page, DpcdRange &range) override;

    // The form's link was deleted: its completion never comes, so the page
    // is idle again with both Refresh buttons enabled.
    void LinkGone();

    State DpcdState() const;

    DpcdRange *DpcdReadRange = nullptr;
    std::unique_ptr<uint8_t[]> DpcdReadBuffer;
    std::array<DpcdBatchRecord, BatchCapacity> DpcdBatch {};
    int DpcdBatchCount = 0;
    DpcdRange *DpcdWriteSender = nullptr;

private:
    static bool DpcdAddBatchRecord(void *context, int32_t address, const uint8_t *bytes, uint32_t count);
    void DpcdBlockReadDone(int status);
    void DpcdBatchWriteDone(int status);
    // Collects the changed blocks from DpcdNextAddress on and sends them;
    // returns false when there was nothing to send.
    bool SendBatch(KV_Comm &link);

    DpcdPage &Page;
    std::function<KV_Comm *()> Link;
    bool ReadPending = false;
    bool BatchPending = false;
    // The count the pending read asked for; the length edit may change meanwhile.
    int32_t DpcdReadCount = 0;
    // Blocks below this address went out in an earlier batch of the same
    // Write Changes (a walk stops at the batch's capacity).
    int64_t DpcdNextAddress = 0;
};
