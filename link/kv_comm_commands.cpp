// The command table: one row per command, with the parts written by hand
// where a frame is built from data (colour formats, block read and batch,
// the legacy probe) or a reply is more than a fixed count of bytes.
#include "link/kv_comm_command.h"

#include <algorithm>
#include <cstring>

namespace kvlink {

namespace {
constexpr int kStartTimeout = 40;
constexpr int kCommandTimeout = 40;
constexpr int kWriteEdidTimeout = 60;
constexpr int kProbeTimeout = 5;
constexpr int kTestResultSize = 84;
constexpr int kMaxDpcdChunk = 16;
} // namespace

// The hand-written parts; a friend of the link for its request fields.
struct CommandSet {
    // Firmware that refuses the version query may answer a bare NACK.
    static int UntypedFwVersion(const uint8_t *payload, int)
    {
        return payload[0] == wire::NACK ? COMM_REFUSED : 0;
    }

    // The legacy probe E0 A2 has no frame type; obsolete firmware answers E2 A2.
    static int BuildMlfwProbe(KV_Comm &, uint8_t *payload)
    {
        payload[0] = QUERY_MLFW_VER1;
        payload[1] = 0xA2;
        return 2;
    }

    static int UntypedMlfwProbe(const uint8_t *payload, int n)
    {
        if (payload[0] == 0xE2 && n >= 2 && payload[1] == 0xA2)
            return COMM_OK;
        if (payload[0] == wire::NACK)
            return COMM_REFUSED;
        return 0;
    }

    static int ReplyTestResult(KV_Comm &c, const uint8_t *data, int n)
    {
        int status = c.CopyReply(data, n, kTestResultSize);
        c.Destination[kTestResultSize - 1] = 0; // the message text always ends
        return status;
    }

    // 71 12 hi lo overflow; the size goes to the caller in host order.
    static int ReplyLogSize(KV_Comm &c, const uint8_t *data, int n)
    {
        uint8_t raw[3] = {};
        std::memcpy(raw, data, static_cast<size_t>(std::clamp(n, 0, 3)));
        uint16_t size = static_cast<uint16_t>(raw[0] << 8 | raw[1]);
        std::memcpy(c.Destination, &size, sizeof size);
        if (n < 3)
            return COMM_INVALID_RESPONSE;
        return raw[2] == 1 ? COMM_LOG_OVERFLOW : COMM_OK;
    }

    // 71 21 bpc count ids: Param1 is the count, Param2 the bits per colour.
    static int BuildColorimetry(KV_Comm &c, uint8_t *payload)
    {
        payload[0] = wire::FRAME_TYPE_COMMAND;
        payload[1] = CMD_COLORIMETRY1;
        payload[2] = static_cast<uint8_t>(c.Param2);
        payload[3] = static_cast<uint8_t>(c.Param1);
        std::memcpy(payload + 4, c.InputBlock, static_cast<size_t>(c.Param1));
        return 4 + c.Param1;
    }

    // 71 41 a0 a1 a2 n per chunk of at most 16: Param1 is the next address,
    // Param2 the bytes still to ask for. A count of 0 still sends one frame.
    static int BuildBlockRead(KV_Comm &c, uint8_t *payload)
    {
        c.BlockChunk = std::min(c.Param2, kMaxDpcdChunk);
        uint32_t address = static_cast<uint32_t>(c.Param1);
        payload[0] = wire::FRAME_TYPE_COMMAND;
        payload[1] = CMD_DPCD_BLOCK_READ;
        payload[2] = static_cast<uint8_t>(address);
        payload[3] = static_cast<uint8_t>(address >> 8);
        payload[4] = static_cast<uint8_t>(address >> 16);
        payload[5] = static_cast<uint8_t>(c.BlockChunk);
        c.Param1 = static_cast<int>(address + static_cast<uint32_t>(c.BlockChunk));
        c.Param2 -= c.BlockChunk;
        return 6;
    }

    // Takes the chunk's bytes only: surplus data would run past the buffer.
    static int ReplyBlockRead(KV_Comm &c, const uint8_t *data, int n)
    {
        int status = c.CopyReply(data, n, c.BlockChunk);
        c.Destination += c.BlockChunk;
        if (status != COMM_OK)
            return status;
        return c.Param2 != 0 ? kSendNext : COMM_OK;
    }

    // 71 42 a0 a1 a2 len data, one frame per record: Param1 is the records
    // left, InputBlock the next record.
    static int BuildBatchWrite(KV_Comm &c, uint8_t *payload)
    {
        DpcdBatchRecord record;
        std::memcpy(&record, c.InputBlock, sizeof record);
        c.InputBlock += sizeof record;
        --c.Param1;
        payload[0] = wire::FRAME_TYPE_COMMAND;
        payload[1] = CMD_DPCD_BLOCK_WRITE;
        payload[2] = static_cast<uint8_t>(record.Address);
        payload[3] = static_cast<uint8_t>(record.Address >> 8);
        payload[4] = static_cast<uint8_t>(record.Address >> 16);
        payload[5] = static_cast<uint8_t>(record.Length);
        std::memcpy(payload + 6, record.Data, record.Length);
        return 6 + static_cast<int>(record.Length);
    }

    static int ReplyBatchWrite(KV_Comm &c, const uint8_t *, int) { return c.Param1 != 0 ? kSendNext : COMM_OK; }
};

namespace {
using S = CommandSet;

// Commands answered by ACK carry no reply data. The argument bytes of each
// fixed-size command are stored by its request operation.
constexpr Command kCommands[] = {
    {.send = STATE_FW_VER_SEND, .code = QUERY_FW_VER1, .timeout = kProbeTimeout, .replyCode = QUERY_FW_VER1,
     .replyLength = 3, .untyped = S::UntypedFwVersion},
    {.send = STATE_MLFW_SEND, .code = QUERY_MLFW_VER1, .timeout = kProbeTimeout, .replyCode = -1,
     .build = S::BuildMlfwProbe, .untyped = S::UntypedMlfwProbe},
    // test id, then the first 17 bytes of the DUT capabilities
    {.send = STATE_START_SEND, .code = CMD_START_TEST, .timeout = kStartTimeout, .replyCode = wire::ACK,
     .inputLength = 18},
    {.send = STATE_RESULT_SEND, .code = QUERY_TEST_RESULT, .timeout = kTimeoutOfTestStart,
     .replyCode = QUERY_TEST_RESULT, .reply = S::ReplyTestResult},
    {.send = STATE_LOG_SIZE_SEND, .code = QUERY_LOG_SIZE, .timeout = kCommandTimeout, .replyCode = QUERY_LOG_SIZE,
     .reply = S::ReplyLogSize},
    {.send = STATE_LOG_DATA_SEND, .code = QUERY_LOG_DATA, .timeout = kCommandTimeout, .replyCode = QUERY_LOG_DATA,
     .inputLength = 1, .replyLength = kCountOfRequest},
    {.send = STATE_CLEAR_LOG_SEND, .code = CMD_CLEAR_LOG, .timeout = kCommandTimeout, .replyCode = wire::ACK},
    {.send = STATE_LINK_STATUS_SEND, .code = QUERY_LINK_STATUS, .timeout = kCommandTimeout,
     .replyCode = QUERY_LINK_STATUS, .replyLength = 28},
    {.send = STATE_LINK_TRAINING_SEND, .code = CMD_PERFORM_LT, .timeout = kCommandTimeout, .replyCode = wire::ACK,
     .inputLength = 5},
    // segment, offset, length
    {.send = STATE_QUERY_EDID_SEND, .code = QUERY_EDID, .timeout = kCommandTimeout, .replyCode = QUERY_EDID,
     .inputLength = 3, .replyLength = kCountOfRequest},
    // segment, offset, 0x80, then the block
    {.send = STATE_WRITE_EDID_SEND, .code = CMD_WRITE_EDID, .timeout = kWriteEdidTimeout, .replyCode = wire::ACK,
     .inputLength = 3 + 128},
    {.send = STATE_DPCD_READ_SEND, .code = CMD_DPCD_READ, .timeout = kCommandTimeout, .replyCode = CMD_DPCD_READ,
     .inputLength = 2, .replyLength = 1},
    {.send = STATE_DPCD_WRITE_SEND, .code = CMD_DPCD_WRITE, .timeout = kCommandTimeout, .replyCode = wire::ACK,
     .inputLength = 3},
    {.send = STATE_GUI_RESULT_SEND, .code = CMD_GUI_RESULT, .timeout = kCommandTimeout, .replyCode = wire::ACK,
     .inputLength = 1},
    {.send = STATE_COLORIMETRY_SEND, .code = CMD_COLORIMETRY1, .timeout = kCommandTimeout, .replyCode = wire::ACK,
     .build = S::BuildColorimetry},
    {.send = STATE_DEVICE_ID_SEND, .code = CMD_DEVICE_ID_DATA, .timeout = kCommandTimeout, .replyCode = wire::ACK,
     .inputLength = 12},
    {.send = STATE_BLOCK_READ_SEND, .code = CMD_DPCD_BLOCK_READ, .timeout = kCommandTimeout,
     .replyCode = CMD_DPCD_BLOCK_READ, .build = S::BuildBlockRead, .reply = S::ReplyBlockRead},
    {.send = STATE_BATCH_WRITE_SEND, .code = CMD_DPCD_BLOCK_WRITE, .timeout = kCommandTimeout,
     .replyCode = wire::ACK, .build = S::BuildBatchWrite, .reply = S::ReplyBatchWrite},
};

constexpr bool fitsFrame(const Command &c) { return c.inputLength >= 0 && 2 + c.inputLength <= wire::MaxPayload; }
static_assert(std::ranges::all_of(kCommands, fitsFrame), "arguments longer than a frame holds");
} // namespace

const Command *FindCommand(int state)
{
    for (const Command &c : kCommands) {
        if (c.send == state || c.send + 1 == state)
            return &c;
    }
    return nullptr;
}

} // namespace kvlink
