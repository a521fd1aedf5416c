// Pendrik's requests to the instrument: each checks its parameters, stores
// them in the request fields and posts the first state of its command-table
// row (kv_comm_commands.cpp).
#include "link/kv_comm_command.h"

#include <climits>
#include <cstring>

using namespace kvlink;

namespace {
// PauseBeforeSend waits this long before each link status query goes out.
constexpr auto kLinkStatusPause = std::chrono::milliseconds(200);

// With the test id in front, these make the 18 argument bytes of the start row.
constexpr int kDutCapsSent = 17;
// The count is sent as one byte via lo, so this limit keeps it inside a byte.
constexpr int kMaxLogData = 200;
// EDID reads are limited to one block, and a write sends a whole block.
constexpr int kEdidBlock = 128;
constexpr int kLinkTrainingParams = 5;
constexpr int kDeviceIdBlock = 12;
// 71 21, bits per colour, count, then the ids.
constexpr int kMaxColorFormats = wire::MaxPayload - 4;
// Beyond these the millisecond arithmetic of a wait would overflow.
constexpr int kMaxTimeout = INT_MAX / 100;
// StartTestDelayed multiplies the seconds by 1000 into an int. For example, 2 seconds becomes a
// StartDelay of 2000 ms.
constexpr int kMaxDelaySeconds = INT_MAX / 1000;

// isByte guards arguments sent as one byte. Values that are not checked, such as a test id, are
// cut to their low 8 bits by lo.
bool isByte(int v) { return v >= 0 && v <= 0xFF; }
bool inTimeRange(int v, int max) { return v >= 0 && v <= max; }
// A 16-bit address is sent high byte first. For example, 0x1234 goes out as 0x12, then 0x34.
uint8_t hi(int v) { return static_cast<uint8_t>(v >> 8); }
uint8_t lo(int v) { return static_cast<uint8_t>(v); }
} // namespace

// ---- request entry ----

bool KV_Comm::Idle(const TCommCompletionEvent &done)
{
    // A request is taken only from STATE_IDLE. The acquire load pairs with the release stores of
    // the worker.
    if (State.load(std::memory_order_acquire) == STATE_IDLE)
        return true;
    if (done)
        done(COMM_BUSY);
    return false;
}

bool KV_Comm::Accept(bool ok, const TCommCompletionEvent &done)
{
    // Bad parameters complete at once with COMM_INTERNAL_ERROR. Nothing has been posted, so the
    // link stays idle.
    if (!ok && done)
        done(COMM_INTERNAL_ERROR);
    return ok;
}

// The arguments are stored by the caller; the state goes last, then the
// worker is woken.
void KV_Comm::Post(int firstState, TCommCompletionEvent done)
{
    OnDone = std::move(done);
    // The release store makes OnDone and the fields written before it visible to a thread that
    // loads State with acquire.
    State.store(firstState, std::memory_order_release);
    Wake.wake();
}

void KV_Comm::SetArguments(std::initializer_list<uint8_t> head, const uint8_t *block, int count)
{
    // The arguments are copied into Arguments, so after the request returns, the send does not
    // depend on the caller's buffer.
    std::copy(head.begin(), head.end(), Arguments);
    // With a count of 0, block is never read, so it may be null.
    if (count > 0)
        std::memcpy(Arguments + head.size(), block, static_cast<size_t>(count));
    InputBlock = Arguments;
}

bool KV_Comm::PauseBeforeSend(int sendState)
{
    if (sendState == STATE_START_SEND && StartDelay != 0) {
        auto delay = std::chrono::milliseconds(StartDelay);
        // The delay is cleared before the pause, so only the first send of this start waits. Later
        // starts made by StartTest send at once.
        StartDelay = 0; // one start only
        return PauseUntil(Clock::now() + delay);
    }
    if (sendState == STATE_LINK_STATUS_SEND)
        return PauseUntil(Clock::now() + kLinkStatusPause);
    // Other commands go out at once unless the link is terminating.
    return !Terminated.load(std::memory_order_acquire);
}

// ---- the requests ----

void KV_Comm::QueryFirmwareVersion(char *version3, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(version3 != nullptr, done))
        return;
    // Exactly 3 reply bytes are copied here, following the table row.
    Destination = reinterpret_cast<uint8_t *>(version3);
    Post(STATE_FW_VER_SEND, std::move(done));
}

void KV_Comm::QueryMlfwVersion(TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    // This request has no destination: its answer is the completion status alone.
    Post(STATE_MLFW_SEND, std::move(done));
}

// resultTimeout is kept for the next result query.
void KV_Comm::StartTestDelayed(int delaySeconds, int testId, int resultTimeout, const uint8_t *dutCaps,
                               TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    if (!Accept(dutCaps && inTimeRange(resultTimeout, kMaxTimeout) && inTimeRange(delaySeconds, kMaxDelaySeconds),
                done))
        return;
    SetArguments({lo(testId)}, dutCaps, kDutCapsSent);
    // The result query that follows uses this value as its time-out, through kTimeoutOfTestStart.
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
    SetArguments({lo(testId)}, dutCaps, kDutCapsSent);
    ResultTimeout = resultTimeout;
    Post(STATE_START_SEND, std::move(done));
}

void KV_Comm::QueryTestResult(uint8_t *result84, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(result84 != nullptr, done))
        return;
    // Exactly 84 bytes are written, and the last one is set to zero.
    Destination = result84;
    Post(STATE_RESULT_SEND, std::move(done));
}

void KV_Comm::QueryLogSize(uint16_t *size, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(size != nullptr, done))
        return;
    // The size arrives as two bytes and is stored as a uint16_t in host order.
    Destination = reinterpret_cast<uint8_t *>(size);
    Post(STATE_LOG_SIZE_SEND, std::move(done));
}

void KV_Comm::QueryLogData(uint8_t *buffer, uint16_t count, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(buffer && count <= kMaxLogData, done))
        return;
    Destination = buffer;
    // Param2 is the reply length for kCountOfRequest: exactly count bytes are copied to buffer.
    Param2 = count;
    SetArguments({lo(count)});
    Post(STATE_LOG_DATA_SEND, std::move(done));
}

void KV_Comm::ClearLog(TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    Post(STATE_CLEAR_LOG_SEND, std::move(done));
}

// Sent after a pause.
void KV_Comm::QueryLinkStatus(uint8_t *status28, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(status28 != nullptr, done))
        return;
    Destination = status28;
    Post(STATE_LINK_STATUS_SEND, std::move(done));
}

void KV_Comm::PerformLinkTraining(const uint8_t *params5, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(params5 != nullptr, done))
        return;
    // The five parameter bytes are sent as they are, with no head.
    SetArguments({}, params5, kLinkTrainingParams);
    Post(STATE_LINK_TRAINING_SEND, std::move(done));
}

// Segment and offset go out as one byte each: larger values would address
// another block, so they are refused.
void KV_Comm::QueryEdid(uint8_t *buffer, int segment, int offset, int length, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    if (!Accept(buffer && isByte(segment) && isByte(offset) && length >= 0 && length <= kEdidBlock, done))
        return;
    Destination = buffer;
    // Param2 is the number of bytes copied to buffer. The same length also goes out as the third
    // argument byte.
    Param2 = length;
    SetArguments({lo(segment), lo(offset), lo(length)});
    Post(STATE_QUERY_EDID_SEND, std::move(done));
}

void KV_Comm::WriteEdid(const uint8_t *block128, int segment, int offset, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(block128 && isByte(segment) && isByte(offset), done))
        return;
    // The third head byte is the block length, 128 (0x80). Head and block together make the row's
    // 3 + 128 argument bytes.
    SetArguments({lo(segment), lo(offset), kEdidBlock}, block128, kEdidBlock);
    Post(STATE_WRITE_EDID_SEND, std::move(done));
}

void KV_Comm::ReadDpcd(uint8_t *value, uint16_t address, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(value != nullptr, done))
        return;
    Destination = value;
    SetArguments({hi(address), lo(address)});
    Post(STATE_DPCD_READ_SEND, std::move(done));
}

void KV_Comm::WriteDpcd(uint8_t value, uint16_t address, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    // The value is not checked; every uint8_t is a valid byte.
    SetArguments({hi(address), lo(address), value});
    Post(STATE_DPCD_WRITE_SEND, std::move(done));
}

void KV_Comm::SendGuiResult(uint8_t answer, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    SetArguments({answer});
    Post(STATE_GUI_RESULT_SEND, std::move(done));
}

void KV_Comm::SendColorimetry(int count, const uint8_t *formatIds, int bitsPerColor, TCommCompletionEvent done)
{
    // kMaxColorFormats keeps 4 + count within one payload. bitsPerColor is sent as its low byte
    // only.
    if (!Idle(done) || !Accept(formatIds && count >= 0 && count <= kMaxColorFormats, done))
        return;
    Param1 = count;
    Param2 = bitsPerColor;
    // The ids are not copied: the builder reads formatIds at send time, so the caller's array must
    // stay valid until completion.
    InputBlock = formatIds;
    Post(STATE_COLORIMETRY_SEND, std::move(done));
}

void KV_Comm::SendDeviceIdData(const uint8_t *block12, TCommCompletionEvent done)
{
    if (!Idle(done) || !Accept(block12 != nullptr, done))
        return;
    SetArguments({}, block12, kDeviceIdBlock);
    Post(STATE_DEVICE_ID_SEND, std::move(done));
}

void KV_Comm::ReadDpcdBlock(int address, int count, uint8_t *buffer, TCommCompletionEvent done)
{
    // A count of 0 still sends one frame. The address goes out as its low three bytes, one chunk
    // of at most 16 bytes at a time.
    if (!Idle(done) || !Accept(buffer && count >= 0, done))
        return;
    Destination = buffer;
    Param1 = address;
    Param2 = count;
    Post(STATE_BLOCK_READ_SEND, std::move(done));
}

void KV_Comm::WriteDpcdBatch(const DpcdBatchRecord *records, int count, TCommCompletionEvent done)
{
    if (!Idle(done))
        return;
    // Each record must carry 1 to sizeof Data bytes, because the builder copies Length bytes from
    // Data into the frame.
    bool ok = records && count >= 1;
    for (int i = 0; ok && i < count; ++i)
        ok = records[i].Length >= 1 && records[i].Length <= sizeof records[i].Data;
    if (!Accept(ok, done))
        return;
    // The records are read one per frame, straight from the caller's array, which must stay valid
    // until completion.
    InputBlock = reinterpret_cast<const uint8_t *>(records);
    Param1 = count;
    Post(STATE_BATCH_WRITE_SEND, std::move(done));
}
