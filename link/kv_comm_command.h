#pragma once
// One row of the link's command table, private to its sources. A command
// whose frame is 71, its code and a fixed number of argument bytes needs
// no code of its own: the request stores the bytes (InputBlock) and the
// generic builder sends them; a reply whose data is a fixed count of bytes
// for the caller's buffer needs no handler either.
#include "link/kv_comm.h"
#include "link/kv_comm_states.h"

namespace kvlink {

// timeout: the one the last test start handed over.
constexpr int kTimeoutOfTestStart = -1;
// replyLength: the count the request asked for (Param2).
constexpr int kCountOfRequest = -1;
// A reply handler's result: the next chunk or record goes out, its time-out
// anew.
constexpr int kSendNext = -1;

struct Command {
    int send; // the send state; the wait state is send + 1
    int code; // byte 1 of the frame, after the frame type
    int timeout; // 100 ms units, or kTimeoutOfTestStart
    int replyCode; // byte 1 of the 0x71 reply that answers (wire::ACK for none); -1: none
    int inputLength = 0; // argument bytes after the code (generic builder)
    int replyLength = 0; // bytes copied to Destination (generic reply), or kCountOfRequest
    // Hand-written parts; null for the generic ones. A builder fills the
    // payload and returns its length. A reply handler gets the data after
    // the reply code and returns a status, 0 to keep waiting or kSendNext.
    // An untyped handler judges frames without a frame type: a status, or 0
    // to pass the frame to the text-frame handler.
    int (*build)(KV_Comm &, uint8_t *payload) = nullptr;
    int (*reply)(KV_Comm &, const uint8_t *data, int n) = nullptr;
    int (*untyped)(const uint8_t *payload, int n) = nullptr;
};

// The row whose send or wait state this is, or null.
const Command *FindCommand(int state);

} // namespace kvlink
