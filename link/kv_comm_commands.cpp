// The request operations and the command table: a further command is one
// request operation, one table row and its build/reply functions.
#include "link/kv_comm.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int STATE_FW_VER_SEND = 2;
constexpr int STATE_FW_VER_WAIT = 3;
constexpr int STATE_MLFW_SEND = 45;
constexpr int STATE_MLFW_WAIT = 46;
} // namespace

const KV_Comm::Command KV_Comm::Commands[] = {
    {STATE_FW_VER_SEND, STATE_FW_VER_WAIT, 5, QUERY_FW_VER1, &KV_Comm::BuildFwVersion,
     &KV_Comm::ReplyFwVersion, &KV_Comm::UntypedFwVersion},
    {STATE_MLFW_SEND, STATE_MLFW_WAIT, 5, -1, &KV_Comm::BuildMlfwProbe, &KV_Comm::ReplyNone,
     &KV_Comm::UntypedMlfwProbe},
};

const KV_Comm::Command *KV_Comm::FindCommand(int state, bool *isWait)
{
    for (const Command &c : Commands) {
        if (c.sendState == state || c.waitState == state) {
            *isWait = c.waitState == state;
            return &c;
        }
    }
    return FindInCommandSet(state, isWait);
}

// ---- request entry ----

bool KV_Comm::Idle(const TCommCompletionEvent &done)
{
    if (State.load(std::memory_order_acquire) == STATE_IDLE)
        return true;
    if (done)
        done(COMM_BUSY);
    return false;
}

// The arguments are stored by the caller; the state goes last, then the
// worker is woken.
void KV_Comm::Post(int firstState, TCommCompletionEvent done)
{
    OnDone = std::move(done);
    State.store(firstState, std::memory_order_release);
    Wake.wake();
}

int KV_Comm::CopyReply(const uint8_t *data, int n, int need)
{
    int take = std::clamp(n, 0, need);
    std::memcpy(Destination, data, static_cast<size_t>(take));
    std::memset(Destination + take, 0, static_cast<size_t>(need - take));
    return n < need ? COMM_INVALID_RESPONSE : COMM_OK;
}

// ---- QUERY_FW_VER1: 71 1C, answered 71 1C c0 c1 c2 ----

void KV_Comm::QueryFirmwareVersion(char *version3, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    if (!version3) {
        if (done)
            done(COMM_INTERNAL_ERROR);
        return;
    }
    Destination = reinterpret_cast<uint8_t *>(version3);
    Post(STATE_FW_VER_SEND, std::move(done));
}

int KV_Comm::BuildFwVersion(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = QUERY_FW_VER1;
    return 2;
}

int KV_Comm::ReplyFwVersion(const uint8_t *data, int n) { return CopyReply(data, n, 3); }

// Firmware that refuses the query may answer a bare NACK.
int KV_Comm::UntypedFwVersion(const uint8_t *payload, int n)
{
    return payload[0] == wire::NACK ? COMM_REFUSED : 0;
}

// ---- QUERY_MLFW_VER1: E0 A2, answered E2 A2 by obsolete firmware ----

void KV_Comm::QueryMlfwVersion(TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    Post(STATE_MLFW_SEND, std::move(done));
}

int KV_Comm::BuildMlfwProbe(uint8_t *payload)
{
    payload[0] = QUERY_MLFW_VER1;
    payload[1] = 0xA2;
    return 2;
}

int KV_Comm::ReplyNone(const uint8_t *, int) { return COMM_OK; }

int KV_Comm::UntypedMlfwProbe(const uint8_t *payload, int n)
{
    if (payload[0] == 0xE2 && n >= 2 && payload[1] == 0xA2)
        return COMM_OK;
    if (payload[0] == wire::NACK)
        return COMM_REFUSED;
    return 0;
}
