/*
 * Connects the DPCD Read / Write dialog to the form's current link. Each request first checks for
 * a link, for no request already pending and for an address within the DPCD range. It then marks
 * itself pending and sends either a single-byte command or a one-byte block or batch command,
 * chosen by the address. A completion clears the pending mark and reports to the dialog only while
 * ResultShown says the status line still belongs to it. LinkGone ends a pending request as failed.
 */
#include "cts/ui/dpcd_access_link.h"

#include "cts/ui/dpcd_access.h"

namespace {
// Addresses below this fit the uint16_t address of the single-byte commands.
const uint32_t kSingleByteLimit = 0x10000;
}

TDpcdAccessLink::TDpcdAccessLink(TDPCD_Access &dialog, std::function<KV_Comm *()> link)
    : Dialog(dialog), Link(std::move(link))
{
}

// The lambda captures this, so the link object must outlive every request it sends.
TCommCompletionEvent TDpcdAccessLink::Completion(void (TDpcdAccessLink::*step)(int))
{
    // A deleted link never calls its completion; LinkGone ends the operation.
    return [this, step](int status) { (this->*step)(status); };
}

void TDpcdAccessLink::Refuse(Op op)
{
    // The earlier request's result no longer belongs to the status line.
    ResultShown = false;
    // A refused read reports the value 0.
    if (op == Op::Read)
        Dialog.ShowReadResult(false, 0);
    else
        Dialog.ShowWriteResult(false);
}

void TDpcdAccessLink::DpcdAccessRead(uint32_t address)
{
    KV_Comm *link = Link();
    // A pending request still owns the buffers: the link would be busy anyway.
    if (!link || PendingOp != Op::None || address > TDPCD_Access::MaxAddress)
        return Refuse(Op::Read);
    // Both are set before sending, because a completion that runs inside the call must find them
    // set.
    PendingOp = Op::Read;
    ResultShown = true;
    // For example, 0x2200 goes as ReadDpcd with address 0x2200, and 0x10000 goes as ReadDpcdBlock
    // with length 1.
    if (address < kSingleByteLimit)
        link->ReadDpcd(&DpcdAccessValue, uint16_t(address), Completion(&TDpcdAccessLink::DpcdAccessReadDone));
    else
        link->ReadDpcdBlock(int(address), 1, &DpcdAccessValue, Completion(&TDpcdAccessLink::DpcdAccessReadDone));
}

void TDpcdAccessLink::DpcdAccessWrite(uint32_t address, uint8_t value)
{
    KV_Comm *link = Link();
    if (!link || PendingOp != Op::None || address > TDPCD_Access::MaxAddress)
        return Refuse(Op::Write);
    PendingOp = Op::Write;
    ResultShown = true;
    if (address < kSingleByteLimit) {
        link->WriteDpcd(value, uint16_t(address), Completion(&TDpcdAccessLink::DpcdAccessWriteDone));
        return;
    }
    // Clearing the record first leaves every unused Data byte at zero.
    DpcdAccessRecord = {};
    DpcdAccessRecord.Address = address;
    DpcdAccessRecord.Length = 1;
    DpcdAccessRecord.Data[0] = value;
    link->WriteDpcdBatch(&DpcdAccessRecord, 1, Completion(&TDpcdAccessLink::DpcdAccessWriteDone));
}

// The pending mark is cleared even when the result is dropped. For example, a second click while a
// read was pending was refused at once, and the late first result must not overwrite that.
void TDpcdAccessLink::DpcdAccessReadDone(int status)
{
    PendingOp = Op::None;
    if (!ResultShown)
        return;
    ResultShown = false;
    Dialog.ShowReadResult(status == COMM_OK, status == COMM_OK ? DpcdAccessValue : 0);
}

void TDpcdAccessLink::DpcdAccessWriteDone(int status)
{
    PendingOp = Op::None;
    if (!ResultShown)
        return;
    ResultShown = false;
    Dialog.ShowWriteResult(status == COMM_OK);
}

// The op is copied before clearing, so Refuse knows which status to extend. Refuse also clears
// ResultShown.
void TDpcdAccessLink::LinkGone()
{
    const Op op = PendingOp;
    PendingOp = Op::None;
    if (op != Op::None && ResultShown)
        Refuse(op);
}
