// Pendrik's commands to the instrument: the request operations, their rows
// of the command table and their frame builders and reply handlers.
#include "link/kv_comm.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
enum : int {
    STATE_START_SEND = 6,
    STATE_START_WAIT = 7,
    STATE_RESULT_SEND = 8,
    STATE_RESULT_WAIT = 9,
    STATE_LOG_SIZE_SEND = 10,
    STATE_LOG_SIZE_WAIT = 11,
    STATE_LOG_DATA_SEND = 12,
    STATE_LOG_DATA_WAIT = 13,
    STATE_CLEAR_LOG_SEND = 14,
    STATE_CLEAR_LOG_WAIT = 15,
    STATE_LINK_STATUS_SEND = 16,
    STATE_LINK_STATUS_WAIT = 17,
    STATE_LINK_TRAINING_SEND = 18,
    STATE_LINK_TRAINING_WAIT = 19,
    STATE_QUERY_EDID_SEND = 20,
    STATE_QUERY_EDID_WAIT = 21,
    STATE_WRITE_EDID_SEND = 22,
    STATE_WRITE_EDID_WAIT = 23,
    STATE_DPCD_READ_SEND = 39,
    STATE_DPCD_READ_WAIT = 40,
    STATE_DPCD_WRITE_SEND = 41,
    STATE_DPCD_WRITE_WAIT = 42,
    STATE_GUI_RESULT_SEND = 43,
    STATE_GUI_RESULT_WAIT = 44,
    STATE_COLORIMETRY_SEND = 52,
    STATE_COLORIMETRY_WAIT = 53,
    STATE_DEVICE_ID_SEND = 56,
    STATE_DEVICE_ID_WAIT = 57,
    STATE_BLOCK_READ_SEND = 58,
    STATE_BLOCK_READ_WAIT = 59,
    STATE_BATCH_WRITE_SEND = 60,
    STATE_BATCH_WRITE_WAIT = 61,
};

constexpr int kStartTimeout = 40;
constexpr int kCommandTimeout = 40;
constexpr int kWriteEdidTimeout = 60;
constexpr auto kLinkStatusPause = std::chrono::milliseconds(200);

constexpr int kDutCapsSent = 17;
constexpr int kTestResultSize = 84;
constexpr int kMaxLogData = 200;
constexpr int kLinkStatusSize = 28;
constexpr int kLinkTrainingSize = 5;
constexpr int kEdidBlock = 128;
constexpr int kDeviceIdSize = 12;
constexpr int kMaxDpcdChunk = 16;
// 71 21, bits per colour, count, then the ids.
constexpr int kMaxColorFormats = wire::MaxPayload - 4;
// Beyond these the millisecond arithmetic of a wait would overflow.
constexpr int kMaxTimeout = INT_MAX / 100;
constexpr int kMaxDelaySeconds = INT_MAX / 1000;

bool isByte(int v) { return v >= 0 && v <= 0xFF; }
bool inTimeRange(int v, int max) { return v >= 0 && v <= max; }
} // namespace

const KV_Comm::Command *KV_Comm::FindInCommandSet(int state, bool *isWait)
{
    // Commands answered by ACK carry no reply data.
    static const Command rows[] = {
        {STATE_START_SEND, STATE_START_WAIT, kStartTimeout, wire::ACK, &KV_Comm::BuildStartTest,
         &KV_Comm::ReplyNone, nullptr},
        // The time-out is the one the test start handed over.
        {STATE_RESULT_SEND, STATE_RESULT_WAIT, 0, QUERY_TEST_RESULT, &KV_Comm::BuildTestResult,
         &KV_Comm::ReplyTestResult, nullptr},
        {STATE_LOG_SIZE_SEND, STATE_LOG_SIZE_WAIT, kCommandTimeout, QUERY_LOG_SIZE, &KV_Comm::BuildLogSize,
         &KV_Comm::ReplyLogSize, nullptr},
        {STATE_LOG_DATA_SEND, STATE_LOG_DATA_WAIT, kCommandTimeout, QUERY_LOG_DATA, &KV_Comm::BuildLogData,
         &KV_Comm::ReplyLogData, nullptr},
        {STATE_CLEAR_LOG_SEND, STATE_CLEAR_LOG_WAIT, kCommandTimeout, wire::ACK, &KV_Comm::BuildClearLog,
         &KV_Comm::ReplyNone, nullptr},
        {STATE_LINK_STATUS_SEND, STATE_LINK_STATUS_WAIT, kCommandTimeout, QUERY_LINK_STATUS,
         &KV_Comm::BuildLinkStatus, &KV_Comm::ReplyLinkStatus, nullptr},
        {STATE_LINK_TRAINING_SEND, STATE_LINK_TRAINING_WAIT, kCommandTimeout, wire::ACK,
         &KV_Comm::BuildLinkTraining, &KV_Comm::ReplyNone, nullptr},
        {STATE_QUERY_EDID_SEND, STATE_QUERY_EDID_WAIT, kCommandTimeout, QUERY_EDID, &KV_Comm::BuildQueryEdid,
         &KV_Comm::ReplyEdid, nullptr},
        {STATE_WRITE_EDID_SEND, STATE_WRITE_EDID_WAIT, kWriteEdidTimeout, wire::ACK, &KV_Comm::BuildWriteEdid,
         &KV_Comm::ReplyNone, nullptr},
        {STATE_DPCD_READ_SEND, STATE_DPCD_READ_WAIT, kCommandTimeout, CMD_DPCD_READ, &KV_Comm::BuildReadDpcd,
         &KV_Comm::ReplyOneByte, nullptr},
        {STATE_DPCD_WRITE_SEND, STATE_DPCD_WRITE_WAIT, kCommandTimeout, wire::ACK, &KV_Comm::BuildWriteDpcd,
         &KV_Comm::ReplyNone, nullptr},
        {STATE_GUI_RESULT_SEND, STATE_GUI_RESULT_WAIT, kCommandTimeout, wire::ACK, &KV_Comm::BuildGuiResult,
         &KV_Comm::ReplyNone, nullptr},
        {STATE_COLORIMETRY_SEND, STATE_COLORIMETRY_WAIT, kCommandTimeout, wire::ACK, &KV_Comm::BuildColorimetry,
         &KV_Comm::ReplyNone, nullptr},
        {STATE_DEVICE_ID_SEND, STATE_DEVICE_ID_WAIT, kCommandTimeout, wire::ACK, &KV_Comm::BuildDeviceId,
         &KV_Comm::ReplyNone, nullptr},
        {STATE_BLOCK_READ_SEND, STATE_BLOCK_READ_WAIT, kCommandTimeout, CMD_DPCD_BLOCK_READ,
         &KV_Comm::BuildBlockRead, &KV_Comm::ReplyBlockRead, nullptr},
        {STATE_BATCH_WRITE_SEND, STATE_BATCH_WRITE_WAIT, kCommandTimeout, wire::ACK, &KV_Comm::BuildBatchWrite,
         &KV_Comm::ReplyBatchWrite, nullptr},
    };
    for (const Command &c : rows) {
        if (c.sendState == state || c.waitState == state) {
            *isWait = c.waitState == state;
            return &c;
        }
    }
    return nullptr;
}

// ---- shared parts ----

bool KV_Comm::Accept(bool ok, const TCommCompletionEvent &done)
{
    if (!ok && done)
        done(COMM_INTERNAL_ERROR);
    return ok;
}

bool KV_Comm::PauseBeforeSend(int sendState)
{
    if (sendState == STATE_START_SEND && StartDelay != 0) {
        auto delay = std::chrono::milliseconds(StartDelay);
        StartDelay = 0; // one start only
        return PauseUntil(Clock::now() + delay);
    }
    if (sendState == STATE_LINK_STATUS_SEND)
        return PauseUntil(Clock::now() + kLinkStatusPause);
    return !Terminated.load(std::memory_order_acquire);
}

// The delay between tests can be a minute: only the destructor's wake-up
// ends it early.
bool KV_Comm::PauseUntil(Clock::time_point deadline)
{
    while (!Terminated.load(std::memory_order_acquire)) {
        if (Clock::now() >= deadline)
            return true;
        bool woken = false;
        kv::pollUntil(-1, Wake.fd(), deadline, &woken);
        if (woken)
            Wake.drain();
    }
    return false;
}

// The next chunk or record goes out in the next pass, its time-out anew.
void KV_Comm::SendNextTime(int sendState)
{
    Waiting = false;
    State.store(sendState, std::memory_order_release);
}

// ---- CMD_START_TEST: 71 10 id caps[0..16], answered ACK ----

void KV_Comm::StartTestDelayed(int delaySeconds, int testId, int resultTimeout, const uint8_t *dutCaps,
                               TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    if (!Accept(dutCaps && inTimeRange(resultTimeout, kMaxTimeout) && inTimeRange(delaySeconds, kMaxDelaySeconds),
                done))
        return;
    Param1 = testId;
    InputBlock = dutCaps;
    ResultTimeout = resultTimeout;
    StartDelay = delaySeconds * 1000;
    Post(STATE_START_SEND, std::move(done));
}

void KV_Comm::StartTest(int testId, int resultTimeout, const uint8_t *dutCaps, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    if (!Accept(dutCaps && inTimeRange(resultTimeout, kMaxTimeout), done))
        return;
    Param1 = testId;
    InputBlock = dutCaps;
    ResultTimeout = resultTimeout;
    Post(STATE_START_SEND, std::move(done));
}

int KV_Comm::BuildStartTest(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_START_TEST;
    payload[2] = static_cast<uint8_t>(Param1);
    std::memcpy(payload + 3, InputBlock, kDutCapsSent);
    return 3 + kDutCapsSent;
}

// ---- QUERY_TEST_RESULT: 71 11, answered 71 11 + 84 bytes ----

void KV_Comm::QueryTestResult(uint8_t *result84, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(result84 != nullptr, done))
        return;
    Destination = result84;
    Post(STATE_RESULT_SEND, std::move(done));
}

int KV_Comm::BuildTestResult(uint8_t *payload)
{
    Timeout = ResultTimeout;
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = QUERY_TEST_RESULT;
    return 2;
}

int KV_Comm::ReplyTestResult(const uint8_t *data, int n)
{
    int status = CopyReply(data, n, kTestResultSize);
    Destination[kTestResultSize - 1] = 0; // the message text always ends
    return status;
}

// ---- QUERY_LOG_SIZE: 71 12, answered 71 12 hi lo overflow ----

void KV_Comm::QueryLogSize(uint16_t *size, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(size != nullptr, done))
        return;
    Destination = reinterpret_cast<uint8_t *>(size);
    Post(STATE_LOG_SIZE_SEND, std::move(done));
}

int KV_Comm::BuildLogSize(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = QUERY_LOG_SIZE;
    return 2;
}

int KV_Comm::ReplyLogSize(const uint8_t *data, int n)
{
    uint8_t raw[3] = {};
    std::memcpy(raw, data, static_cast<size_t>(std::clamp(n, 0, 3)));
    uint16_t size = static_cast<uint16_t>(raw[0] << 8 | raw[1]);
    std::memcpy(Destination, &size, sizeof size);
    if (n < 3)
        return COMM_INVALID_RESPONSE;
    return raw[2] == 1 ? COMM_LOG_OVERFLOW : COMM_OK;
}

// ---- QUERY_LOG_DATA: 71 13 n, answered 71 13 + data ----

void KV_Comm::QueryLogData(uint8_t *buffer, uint16_t count, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(buffer && count <= kMaxLogData, done))
        return;
    Destination = buffer;
    Param1 = count;
    Post(STATE_LOG_DATA_SEND, std::move(done));
}

int KV_Comm::BuildLogData(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = QUERY_LOG_DATA;
    payload[2] = static_cast<uint8_t>(Param1);
    return 3;
}

int KV_Comm::ReplyLogData(const uint8_t *data, int n) { return CopyReply(data, n, Param1); }

// ---- CMD_CLEAR_LOG: 71 14, answered ACK ----

void KV_Comm::ClearLog(TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    Post(STATE_CLEAR_LOG_SEND, std::move(done));
}

int KV_Comm::BuildClearLog(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_CLEAR_LOG;
    return 2;
}

// ---- QUERY_LINK_STATUS: 71 19 after a pause, answered 71 19 + 28 bytes ----

void KV_Comm::QueryLinkStatus(uint8_t *status28, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(status28 != nullptr, done))
        return;
    Destination = status28;
    Post(STATE_LINK_STATUS_SEND, std::move(done));
}

int KV_Comm::BuildLinkStatus(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = QUERY_LINK_STATUS;
    return 2;
}

int KV_Comm::ReplyLinkStatus(const uint8_t *data, int n) { return CopyReply(data, n, kLinkStatusSize); }

// ---- CMD_PERFORM_LT: 71 18 + 5 parameter bytes, answered ACK ----

void KV_Comm::PerformLinkTraining(const uint8_t *params5, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(params5 != nullptr, done))
        return;
    InputBlock = params5;
    Post(STATE_LINK_TRAINING_SEND, std::move(done));
}

int KV_Comm::BuildLinkTraining(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_PERFORM_LT;
    std::memcpy(payload + 2, InputBlock, kLinkTrainingSize);
    return 2 + kLinkTrainingSize;
}

// ---- QUERY_EDID: 71 16 segment offset length, answered 71 16 + data ----
// Segment and offset go out as one byte each: larger values would address
// another block, so they are refused.

void KV_Comm::QueryEdid(uint8_t *buffer, int segment, int offset, int length, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    if (!Accept(buffer && isByte(segment) && isByte(offset) && length >= 0 && length <= kEdidBlock, done))
        return;
    Destination = buffer;
    Param1 = segment << 8 | offset;
    Param2 = length;
    Post(STATE_QUERY_EDID_SEND, std::move(done));
}

int KV_Comm::BuildQueryEdid(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = QUERY_EDID;
    payload[2] = static_cast<uint8_t>(Param1 >> 8);
    payload[3] = static_cast<uint8_t>(Param1);
    payload[4] = static_cast<uint8_t>(Param2);
    return 5;
}

int KV_Comm::ReplyEdid(const uint8_t *data, int n) { return CopyReply(data, n, Param2); }

// ---- CMD_WRITE_EDID: 71 17 segment offset 80 + 128 bytes, answered ACK ----

void KV_Comm::WriteEdid(const uint8_t *block128, int segment, int offset, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(block128 && isByte(segment) && isByte(offset), done))
        return;
    InputBlock = block128;
    Param1 = segment << 8 | offset;
    Post(STATE_WRITE_EDID_SEND, std::move(done));
}

int KV_Comm::BuildWriteEdid(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_WRITE_EDID;
    payload[2] = static_cast<uint8_t>(Param1 >> 8);
    payload[3] = static_cast<uint8_t>(Param1);
    payload[4] = kEdidBlock;
    std::memcpy(payload + 5, InputBlock, kEdidBlock);
    return 5 + kEdidBlock;
}

// ---- CMD_DPCD_READ: 71 1A hi lo, answered 71 1A v ----

void KV_Comm::ReadDpcd(uint8_t *value, uint16_t address, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(value != nullptr, done))
        return;
    Destination = value;
    Param1 = address;
    Post(STATE_DPCD_READ_SEND, std::move(done));
}

int KV_Comm::BuildReadDpcd(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_DPCD_READ;
    payload[2] = static_cast<uint8_t>(Param1 >> 8);
    payload[3] = static_cast<uint8_t>(Param1);
    return 4;
}

int KV_Comm::ReplyOneByte(const uint8_t *data, int n) { return CopyReply(data, n, 1); }

// ---- CMD_DPCD_WRITE: 71 1B hi lo v, answered ACK ----

void KV_Comm::WriteDpcd(uint8_t value, uint16_t address, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    Param1 = address;
    Param2 = value;
    Post(STATE_DPCD_WRITE_SEND, std::move(done));
}

int KV_Comm::BuildWriteDpcd(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_DPCD_WRITE;
    payload[2] = static_cast<uint8_t>(Param1 >> 8);
    payload[3] = static_cast<uint8_t>(Param1);
    payload[4] = static_cast<uint8_t>(Param2);
    return 5;
}

// ---- CMD_GUI_RESULT: 71 1E answer, answered ACK ----

void KV_Comm::SendGuiResult(uint8_t answer, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    Param1 = answer;
    Post(STATE_GUI_RESULT_SEND, std::move(done));
}

int KV_Comm::BuildGuiResult(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_GUI_RESULT;
    payload[2] = static_cast<uint8_t>(Param1);
    return 3;
}

// ---- CMD_COLORIMETRY1: 71 21 bpc count ids, answered ACK ----

void KV_Comm::SendColorimetry(int count, const uint8_t *formatIds, int bitsPerColor, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(formatIds && count >= 0 && count <= kMaxColorFormats, done))
        return;
    Param1 = count;
    Param2 = bitsPerColor;
    InputBlock = formatIds;
    Post(STATE_COLORIMETRY_SEND, std::move(done));
}

int KV_Comm::BuildColorimetry(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_COLORIMETRY1;
    payload[2] = static_cast<uint8_t>(Param2);
    payload[3] = static_cast<uint8_t>(Param1);
    std::memcpy(payload + 4, InputBlock, static_cast<size_t>(Param1));
    return 4 + Param1;
}

// ---- CMD_DEVICE_ID_DATA: 71 3F + 12 bytes, answered ACK ----

void KV_Comm::SendDeviceIdData(const uint8_t *block12, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(block12 != nullptr, done))
        return;
    InputBlock = block12;
    Post(STATE_DEVICE_ID_SEND, std::move(done));
}

int KV_Comm::BuildDeviceId(uint8_t *payload)
{
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_DEVICE_ID_DATA;
    std::memcpy(payload + 2, InputBlock, kDeviceIdSize);
    return 2 + kDeviceIdSize;
}

// ---- CMD_DPCD_BLOCK_READ: 71 41 a0 a1 a2 n per chunk of at most 16 ----
// Param1 is the next address, Param2 the bytes still to ask for. A count of
// 0 still sends one frame asking for 0 bytes.

void KV_Comm::ReadDpcdBlock(int address, int count, uint8_t *buffer, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(buffer && count >= 0, done))
        return;
    Destination = buffer;
    Param1 = address;
    Param2 = count;
    Post(STATE_BLOCK_READ_SEND, std::move(done));
}

int KV_Comm::BuildBlockRead(uint8_t *payload)
{
    BlockChunk = std::min(Param2, kMaxDpcdChunk);
    uint32_t address = static_cast<uint32_t>(Param1);
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_DPCD_BLOCK_READ;
    payload[2] = static_cast<uint8_t>(address);
    payload[3] = static_cast<uint8_t>(address >> 8);
    payload[4] = static_cast<uint8_t>(address >> 16);
    payload[5] = static_cast<uint8_t>(BlockChunk);
    Param1 = static_cast<int>(address + static_cast<uint32_t>(BlockChunk));
    Param2 -= BlockChunk;
    return 6;
}

// Takes the chunk's bytes only: surplus data would run past the buffer.
int KV_Comm::ReplyBlockRead(const uint8_t *data, int n)
{
    int status = CopyReply(data, n, BlockChunk);
    Destination += BlockChunk;
    if (status != COMM_OK)
        return status;
    if (Param2 != 0) {
        SendNextTime(STATE_BLOCK_READ_SEND);
        return 0;
    }
    return COMM_OK;
}

// ---- CMD_DPCD_BLOCK_WRITE: 71 42 a0 a1 a2 len data, one frame per record ----
// Param1 is the records left, InputBlock the next record.

void KV_Comm::WriteDpcdBatch(const DpcdBatchRecord *records, int count, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    bool ok = records && count >= 1;
    for (int i = 0; ok && i < count; ++i)
        ok = records[i].Length >= 1 && records[i].Length <= sizeof records[i].Data;
    if (!Accept(ok, done))
        return;
    InputBlock = reinterpret_cast<const uint8_t *>(records);
    Param1 = count;
    Post(STATE_BATCH_WRITE_SEND, std::move(done));
}

int KV_Comm::BuildBatchWrite(uint8_t *payload)
{
    DpcdBatchRecord record;
    std::memcpy(&record, InputBlock, sizeof record);
    InputBlock += sizeof record;
    --Param1;
    payload[0] = wire::FRAME_TYPE_COMMAND;
    payload[1] = CMD_DPCD_BLOCK_WRITE;
    payload[2] = static_cast<uint8_t>(record.Address);
    payload[3] = static_cast<uint8_t>(record.Address >> 8);
    payload[4] = static_cast<uint8_t>(record.Address >> 16);
    payload[5] = static_cast<uint8_t>(record.Length);
    std::memcpy(payload + 6, record.Data, record.Length);
    return 6 + static_cast<int>(record.Length);
}

int KV_Comm::ReplyBatchWrite(const uint8_t *, int)
{
    if (Param1 != 0) {
        SendNextTime(STATE_BATCH_WRITE_SEND);
        return 0;
    }
    return COMM_OK;
}
