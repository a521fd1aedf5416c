#pragma once
// The main window's side of the DPCD access dialog: the dialog's Read and
// Write over the form's current link. Below 0x10000 the single-byte
// commands carry them; above, a one-byte block read or a one-record batch
// write with the full 20-bit address, so no address is ever cut short.
// Without a link, or while this dialog's previous request still holds it,
// an operation fails at once and sends nothing.
#include "link/kv_comm.h"

#include <cstdint>
#include <functional>

class TDPCD_Access;

class TDpcdAccessLink {
public:
    enum class Op { None, Read, Write };

    // link gives the form's current link, or nullptr while there is none.
    TDpcdAccessLink(TDPCD_Access &dialog, std::function<KV_Comm *()> link);

    void DpcdAccessRead(uint32_t address);
    void DpcdAccessWrite(uint32_t address, uint8_t value);
    // The form's link was deleted: the pending operation ends as failed.
    void LinkGone();

    // The request the link is carrying for the dialog.
    Op Pending() const { return PendingOp; }

    // The link's buffers; it owns them until the request completes.
    uint8_t DpcdAccessValue = 0;
    DpcdBatchRecord DpcdAccessRecord {};

private:
    void DpcdAccessReadDone(int status);
    void DpcdAccessWriteDone(int status);
    TCommCompletionEvent Completion(void (TDpcdAccessLink::*step)(int));
    // Ends the operation shown with a failure before anything is sent.
    void Refuse(Op op);

    TDPCD_Access &Dialog;
    std::function<KV_Comm *()> Link;
    Op PendingOp = Op::None;
    // The status line still shows the pending operation; once a later
    // operation has replaced it, the late result is not appended.
    bool ResultShown = false;
};
