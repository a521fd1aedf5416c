/*
 * Implements the synchronous command layer on top of the frame transport. A fixed table gives each
 * command code its reply time-out, whether failures stay out of the log, the least reply data it
 * needs and whether only its own code may answer it. connect and disconnect attach and detach the
 * transport under the one mutex. Each public wrapper packs its arguments and calls command, which
 * looks up the row, holds the mutex for the whole exchange, runs transaction, and then checks the
 * reply against the row. transaction expects the mutex to be held and leaves the accepted frame in
 * the shared reply buffer for command to read.
 */
#include "console/dp_protocol.h"

#include "console/dp_comm.h"
#include "platform/prompter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// Reply time-out in milliseconds for every row that needs no longer wait.
constexpr unsigned kDefault = 2000;

// Fields per row: code, timeoutMs, quiet, replyBytes, ownReply. A code missing here makes command
// fail before anything is sent. EDID writes wait 20000 ms and the AUX test waits 7500 ms. A DPCD
// read must carry as many data bytes as the caller asked for, and an ACK does not count as its
// answer.
const dpcommand_t kCommands[] = {
    {dpcmd::CMD_WRITE_EDID, 20000, false, 0},
    {dpcmd::CMD_SET_OUTPUT_MODE, kDefault, false, 0},
    {dpcmd::CMD_PERFORM_LT, kDefault, false, 0},
    {dpcmd::CMD_SET_OUTPUT_LEVELS, kDefault, false, 0},
    {dpcmd::CMD_SET_HDCP, kDefault, false, 0},
    {dpcmd::CMD_SET_AUX_LEVEL, kDefault, false, 0},
    {dpcmd::CMD_SET_COLOR_DEPTH, kDefault, false, 0},
    {dpcmd::CMD_SET_TIMING, kDefault, false, 0},
    {dpcmd::CMD_SET_PATTERN, kDefault, false, 0},
    {dpcmd::QUERY_DEVICE_TYPE, kDefault, true, 1},
    {dpcmd::QUERY_FW_VER1, kDefault, false, 3},
    {dpcmd::QUERY_LINK_INFO, kDefault, false, 1}, // what a short block leaves out stays 0xFF
    {dpcmd::QUERY_HDCP_STATUS, kDefault, true, 2},
    {dpcmd::QUERY_EDID, kDefault, false, 128},
    {dpcmd::QUERY_AUDIO_STATUS, kDefault, false, 13},
    {dpcmd::CMD_AUX_TEST, 7500, false, 1},
    {dpcmd::CMD_FLT_POWER_SAVE_EXIT, kDefault, false, 0},
    {dpcmd::CMD_FLT_POWER_SAVE_ENTRY, kDefault, false, 0},
    {dpcmd::CMD_FLT_FAST_LT, kDefault, false, 0},
    {dpcmd::CMD_DPCD_BLOCK_READ, kDefault, false, dpcommand_t::kAsAsked, true},
    {dpcmd::CMD_DPCD_BLOCK_WRITE, kDefault, false, 0},
};

// The log line gets an "Error: " prefix in front of this text, and the box shows it without one.
const char kNotSet[] = "Communication port not set.";
const char kSendFailed[] = "Error: Failed to send data.";
const char kTimedOut[] = "Error: Reception timeouted. Device doesn't respond.";
const char kNacked[] = "Error: Device reported a corrupted or unknown packet (NACK).";
const char kIncomplete[] = "Error: Device sent an incomplete reply.";
} // namespace

// A linear search that returns the first row whose code matches, or nullptr when no row matches.
const dpcommand_t *findCommand(uint8_t code)
{
    for (const dpcommand_t &c : kCommands)
        if (c.code == code)
            return &c;
    return nullptr;
}

dpprotocol_t::dpprotocol_t(std::function<void()> n, kv::Prompter *p) : notify(std::move(n)), prompter(p) {}

dpprotocol_t::~dpprotocol_t() { disconnect(); }

// Fails on a null port or when a transport is already attached. The transport is stored only after
// start succeeds, so a failed start leaves the layer unconnected. The lost callback goes through
// lost(), so on_lost is read when the hang-up happens.
bool dpprotocol_t::connect(serialport_t *port)
{
    if (!port)
        return false;
    std::lock_guard<std::mutex> g(mutex);
    if (comm)
        return false;
    auto c = std::make_unique<dpcomm_t>(notify, port, [this] { lost(); });
    if (!c->start())
        return false;
    comm = std::move(c);
    return true;
}

// Because command holds the mutex for its whole exchange, taking the transport out here waits for
// any running command to finish. stop and destruction then run after the lock is released. Returns
// false when nothing was attached.
bool dpprotocol_t::disconnect()
{
    std::unique_ptr<dpcomm_t> gone;
    {
        std::lock_guard<std::mutex> g(mutex);
        gone = std::move(comm);
    }
    if (!gone)
        return false;
    gone->stop();
    return true;
}

// Reads comm without the mutex, which relies on running on the connecting thread. A text is taken
// off the queue even when show_messages is off, so it is dropped.
bool dpprotocol_t::process_message()
{
    std::string text;
    if (!comm || !comm->get_message(text))
        return false;
    if (show_messages)
        log(text);
    return true;
}

void dpprotocol_t::lost()
{
    if (on_lost)
        on_lost();
}

void dpprotocol_t::log(const std::string &text)
{
    if (on_log)
        on_log(text);
}

// Four bytes of a frame are not data: length, type, code and checksum. A frame of length 7
// therefore carries 3 data bytes. The max keeps a zeroed reply at 0.
int dpprotocol_t::replyDataLength() const { return std::max(0, reply[0] - 4); }

// Stale replies are flushed before the send so that only frames arriving after it can answer. A
// failed send is treated like a hang-up. The time left is recomputed on each pass, so frames that
// are skipped never stretch the total wait past timeoutMs.
bool dpprotocol_t::transaction(const uint8_t *payload, uint8_t n, unsigned timeoutMs, bool quiet)
{
    // A reply that was queued before this command cannot answer it, and
    // nothing of an earlier reply may show through a shorter one.
    std::memset(reply, 0, sizeof reply);
    if (!comm || !payload)
        return false;
    comm->flush_replies();
    if (n == 0)
        return false;
    if (!comm->send(payload, n)) {
        if (!quiet)
            log(kSendFailed);
        lost();
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounding up keeps a fraction of a millisecond left as a 1 ms wait instead of an early
        // time-out. For example, 0.4 ms left becomes 1.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        uint8_t frame[256] = {};
        if (left <= 0 || !comm->get_reply(frame, static_cast<unsigned>(left))) {
            if (!quiet)
                log(kTimedOut);
            return false;
        }
        // Only the command's own reply, ACK or NACK answers it; a frame too
        // short to carry a code answers nothing.
        if (frame[0] < 4)
            continue;
        // The reply's code sits after the length and type bytes.
        const uint8_t code = frame[2];
        if (code != payload[0] && code != dpcmd::ACK && code != dpcmd::NACK)
            continue;
        // Only the frame's own bytes are copied, so the rest of reply stays zero from the memset.
        std::memcpy(reply, frame, frame[0]);
        break;
    }
    // A NACK ends the exchange as a failure, which command sees before it checks any data.
    if (reply[2] == dpcmd::NACK) {
        if (!quiet)
            log(kNacked);
        return false;
    }
    return true;
}

// Logs the error, shows the box when a prompter exists, and returns false so callers can return
// its result directly.
bool dpprotocol_t::notConnected()
{
    log(std::string("Error: ") + kNotSet);
    if (prompter)
        prompter->error(QString::fromLatin1(kNotSet), QStringLiteral("Error"));
    return false;
}

bool dpprotocol_t::command(uint8_t code, const uint8_t *args, int nargs, uint8_t *out, int outLen)
{
    const dpcommand_t *row = findCommand(code);
    if (!row)
        return false;
    // The transport is attached and detached only under the mutex, so it
    // cannot go away while a command of another thread uses it.
    std::unique_lock<std::mutex> g(mutex);
    if (!comm) {
        g.unlock(); // the box must not hold the other thread's commands
        return notConnected();
    }
    // The code goes first, then the arguments. Unused bytes stay zero.
    uint8_t payload[dpcomm_t::kMaxPayload] = {code};
    if (nargs > 0)
        std::memcpy(payload + 1, args, static_cast<size_t>(nargs));
    if (!transaction(payload, static_cast<uint8_t>(nargs + 1), row->timeoutMs, row->quiet))
        return false;
    // For ownReply rows, a bare ACK or a reply of another frame type fails here without a log
    // line.
    if (row->ownReply && (reply[1] != wire::FRAME_TYPE_COMMAND || reply[2] != code))
        return false;
    // A query answered with less data than it needs (a bare ACK included)
    // fails rather than handing out 0xFF or zeros as the instrument's answer.
    const int need = row->replyBytes == dpcommand_t::kAsAsked ? outLen : row->replyBytes;
    // kAsAsked rows need outLen bytes. For example, a 4-byte DPCD read answered with 2 data bytes
    // fails here.
    if (replyDataLength() < need) {
        if (!row->quiet)
            log(kIncomplete);
        return false;
    }
    // Copies at most what arrived. Any extra bytes beyond outLen are ignored.
    if (out && outLen > 0)
        std::memcpy(out, reply + 3, static_cast<size_t>(std::min(outLen, replyDataLength())));
    return true;
}

bool dpprotocol_t::write_edid(uint8_t segment, uint8_t offset, const uint8_t *block128)
{
    if (!block128)
        return false;
    // Segment, offset and a length byte of 128 come first, then the block, for 131 argument bytes.
    uint8_t args[131] = {segment, offset, 128};
    std::memcpy(args + 3, block128, 128);
    return command(dpcmd::CMD_WRITE_EDID, args, sizeof args, nullptr, 0);
}

bool dpprotocol_t::set_output_mode(uint8_t mode) { return command(dpcmd::CMD_SET_OUTPUT_MODE, &mode, 1, nullptr, 0); }

bool dpprotocol_t::link_training(const LinkTrainingParams &params)
{
    auto b = params.bytes();
    return command(dpcmd::CMD_PERFORM_LT, b.data(), static_cast<int>(b.size()), nullptr, 0);
}

bool dpprotocol_t::set_output_levels(uint8_t swing, uint8_t preEmphasis)
{
    const uint8_t args[] = {swing, preEmphasis};
    return command(dpcmd::CMD_SET_OUTPUT_LEVELS, args, 2, nullptr, 0);
}

bool dpprotocol_t::set_hdcp(bool on)
{
    const uint8_t arg = on ? 1 : 0;
    return command(dpcmd::CMD_SET_HDCP, &arg, 1, nullptr, 0);
}

bool dpprotocol_t::set_aux_level(uint8_t code) { return command(dpcmd::CMD_SET_AUX_LEVEL, &code, 1, nullptr, 0); }

bool dpprotocol_t::set_color_depth(uint8_t bitsPerColor)
{
    // The three bytes after the depth are sent as zeros.
    const uint8_t args[] = {bitsPerColor, 0, 0, 0};
    return command(dpcmd::CMD_SET_COLOR_DEPTH, args, 4, nullptr, 0);
}

bool dpprotocol_t::set_timing(const TimingRecord &timing)
{
    auto b = timing.bytes();
    return command(dpcmd::CMD_SET_TIMING, b.data(), static_cast<int>(b.size()), nullptr, 0);
}

bool dpprotocol_t::set_pattern(uint8_t pattern) { return command(dpcmd::CMD_SET_PATTERN, &pattern, 1, nullptr, 0); }

bool dpprotocol_t::get_device_type(uint8_t *type)
{
    return type && command(dpcmd::QUERY_DEVICE_TYPE, nullptr, 0, type, 1);
}

bool dpprotocol_t::get_fw_version(char version[3])
{
    return version && command(dpcmd::QUERY_FW_VER1, nullptr, 0, reinterpret_cast<uint8_t *>(version), 3);
}

bool dpprotocol_t::get_link_info(LinkInfoBlock *info)
{
    if (!info)
        return false;
    // The row needs only 1 data byte, so after a short reply the bytes it did not carry stay 0xFF.
    // For example, 5 data bytes fill raw[0..4] and leave raw[5..16] at 0xFF.
    info->raw.fill(0xFF);
    return command(dpcmd::QUERY_LINK_INFO, nullptr, 0, info->raw.data(), static_cast<int>(info->raw.size()));
}

bool dpprotocol_t::get_hdcp_status(uint16_t *status)
{
    uint8_t b[2] = {};
    if (!status || !command(dpcmd::QUERY_HDCP_STATUS, nullptr, 0, b, 2))
        return false;
    *status = HdcpStatus::fromBytes(b[0], b[1]).word;
    return true;
}

bool dpprotocol_t::read_edid(uint8_t segment, uint8_t offset, uint8_t *block128)
{
    const uint8_t args[] = {segment, offset, 128};
    return block128 && command(dpcmd::QUERY_EDID, args, 3, block128, 128);
}

bool dpprotocol_t::get_audio_status(AudioStatusBlock *status)
{
    return status && command(dpcmd::QUERY_AUDIO_STATUS, nullptr, 0, status->raw.data(), 13);
}

bool dpprotocol_t::aux_test(uint16_t mVpp, bool *passed)
{
    auto args = auxLevelBytes(mVpp);
    // result starts as a non-zero value, and passed is set true only when the instrument's byte is
    // 0.
    uint8_t result = 0xFF;
    if (!passed || !command(dpcmd::CMD_AUX_TEST, args.data(), 2, &result, 1))
        return false;
    *passed = result == 0;
    return true;
}

bool dpprotocol_t::flt_power_save_exit() { return command(dpcmd::CMD_FLT_POWER_SAVE_EXIT, nullptr, 0, nullptr, 0); }
bool dpprotocol_t::flt_power_save_entry() { return command(dpcmd::CMD_FLT_POWER_SAVE_ENTRY, nullptr, 0, nullptr, 0); }
bool dpprotocol_t::flt_fast_link_training() { return command(dpcmd::CMD_FLT_FAST_LT, nullptr, 0, nullptr, 0); }

bool dpprotocol_t::dpcd_read(uint32_t address, uint8_t *data, int count)
{
    // Counts outside 1 to 16 fail before the mutex is taken.
    if (!data || count < 1 || count > 16)
        return false;
    auto a = dpcdAddressBytes(address);
    // Three address bytes, low first, then the count.
    const uint8_t args[] = {a[0], a[1], a[2], static_cast<uint8_t>(count)};
    return command(dpcmd::CMD_DPCD_BLOCK_READ, args, sizeof args, data, count);
}

bool dpprotocol_t::dpcd_write(uint32_t address, const uint8_t *data, int count)
{
    if (!data || count < 1 || count > 16)
        return false;
    auto a = dpcdAddressBytes(address);
    // Sized for the largest count, so the 4-byte header plus up to 16 data bytes always fit.
    uint8_t args[4 + 16] = {a[0], a[1], a[2], static_cast<uint8_t>(count)};
    std::memcpy(args + 4, data, static_cast<size_t>(count));
    return command(dpcmd::CMD_DPCD_BLOCK_WRITE, args, 4 + count, nullptr, 0);
}
