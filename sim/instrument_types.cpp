// Value types of sim::Instrument: names, result records, faults, replies,
// transcript lines.
#include "sim/instrument.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace sim {

// Enumerators are named directly. Any other value falls through to a name built from codeOf in
// hex, with "CMD_71_" for typed commands and "FRAME_" otherwise. For example, an unnamed typed
// code 0x2A gives "CMD_71_2A".
std::string cmdName(Cmd c)
{
    switch (c) {
    case Cmd::CMD_START_TEST: return "CMD_START_TEST";
    case Cmd::QUERY_TEST_RESULT: return "QUERY_TEST_RESULT";
    case Cmd::QUERY_LOG_SIZE: return "QUERY_LOG_SIZE";
    case Cmd::QUERY_LOG_DATA: return "QUERY_LOG_DATA";
    case Cmd::CMD_CLEAR_LOG: return "CMD_CLEAR_LOG";
    case Cmd::QUERY_EDID: return "QUERY_EDID";
    case Cmd::CMD_WRITE_EDID: return "CMD_WRITE_EDID";
    case Cmd::CMD_PERFORM_LT: return "CMD_PERFORM_LT";
    case Cmd::QUERY_LINK_STATUS: return "QUERY_LINK_STATUS";
    case Cmd::CMD_DPCD_READ: return "CMD_DPCD_READ";
    case Cmd::CMD_DPCD_WRITE: return "CMD_DPCD_WRITE";
    case Cmd::QUERY_FW_VER1: return "QUERY_FW_VER1";
    case Cmd::CMD_GUI_RESULT: return "CMD_GUI_RESULT";
    case Cmd::CMD_COLORIMETRY1: return "CMD_COLORIMETRY1";
    case Cmd::CMD_DEVICE_ID_DATA: return "CMD_DEVICE_ID_DATA";
    case Cmd::CMD_DPCD_BLOCK_READ: return "CMD_DPCD_BLOCK_READ";
    case Cmd::CMD_DPCD_BLOCK_WRITE: return "CMD_DPCD_BLOCK_WRITE";
    case Cmd::QUERY_LINK_INFO: return "QUERY_LINK_INFO";
    case Cmd::QUERY_HDCP_STATUS: return "QUERY_HDCP_STATUS";
    case Cmd::CMD_SET_OUTPUT_LEVELS: return "CMD_SET_OUTPUT_LEVELS";
    case Cmd::CMD_SET_OUTPUT_MODE: return "CMD_SET_OUTPUT_MODE";
    case Cmd::CMD_SET_HDCP: return "CMD_SET_HDCP";
    case Cmd::QUERY_DEVICE_TYPE: return "QUERY_DEVICE_TYPE";
    case Cmd::QUERY_AUDIO_STATUS: return "QUERY_AUDIO_STATUS";
    case Cmd::CMD_SET_COLOR_DEPTH: return "CMD_SET_COLOR_DEPTH";
    case Cmd::CMD_SET_AUX_LEVEL: return "CMD_SET_AUX_LEVEL";
    case Cmd::CMD_SET_TIMING: return "CMD_SET_TIMING";
    case Cmd::CMD_AUX_TEST: return "CMD_AUX_TEST";
    case Cmd::CMD_SET_PATTERN: return "CMD_SET_PATTERN";
    case Cmd::CMD_FLT_POWER_SAVE_ENTRY: return "CMD_FLT_POWER_SAVE_ENTRY";
    case Cmd::CMD_FLT_FAST_LT: return "CMD_FLT_FAST_LT";
    case Cmd::CMD_FLT_POWER_SAVE_EXIT: return "CMD_FLT_POWER_SAVE_EXIT";
    case Cmd::QUERY_MLFW_VER1: return "QUERY_MLFW_VER1";
    case Cmd::BOOT_DBG_ON: return "BOOT_DBG_ON";
    case Cmd::BOOT_RESET: return "BOOT_RESET";
    case Cmd::BOOT_RAM_WRITE: return "BOOT_RAM_WRITE";
    case Cmd::BOOT_RUN_CODE: return "BOOT_RUN_CODE";
    case Cmd::BOOT_ERASE: return "BOOT_ERASE";
    case Cmd::BOOT_FLASH_WRITE: return "BOOT_FLASH_WRITE";
    case Cmd::ANY: return "ANY";
    }
    char buf[32];
    if (isTyped(c))
        std::snprintf(buf, sizeof buf, "CMD_71_%02X", codeOf(c));
    else
        std::snprintf(buf, sizeof buf, "FRAME_%02X", codeOf(c));
    return buf;
}

// A raw record is returned as it is. Otherwise bytes 0–3 hold code, extra, step and substep, and
// the message follows, cut to 79 bytes. Since 4 + 79 = 83, the last byte r[83] always stays 0 and
// ends the text.
std::array<std::uint8_t, 84> TestResult::bytes() const
{
    if (raw)
        return *raw;
    std::array<std::uint8_t, 84> r{};
    r[0] = code;
    r[1] = extra;
    r[2] = step;
    r[3] = substep;
    const std::size_t n = std::min<std::size_t>(message.size(), 79);
    for (std::size_t i = 0; i < n; ++i)
        r[4 + i] = static_cast<std::uint8_t>(message[i]);
    return r;
}

// Result codes used by the factories: 0 failed, 1 passed, 2 skipped, 3 timed out, 5 intermediate.
// question takes its code from the caller.
static ResultStep makeStep(std::uint8_t code, std::string message)
{
    ResultStep s;
    s.result.code = code;
    s.result.message = std::move(message);
    return s;
}

ResultStep ResultStep::failed(std::uint8_t step, std::uint8_t substep, std::string message)
{
    ResultStep s = makeStep(0, std::move(message));
    s.result.step = step;
    s.result.substep = substep;
    return s;
}
ResultStep ResultStep::passed(std::string message) { return makeStep(1, std::move(message)); }
ResultStep ResultStep::skipped(std::string message) { return makeStep(2, std::move(message)); }
ResultStep ResultStep::timedOut(std::string message) { return makeStep(3, std::move(message)); }
ResultStep ResultStep::question(std::uint8_t code, std::string message, std::uint8_t expect)
{
    ResultStep s = makeStep(code, std::move(message));
    s.expectAnswer = expect;
    return s;
}
// An intermediate step sets expectAnswer to 0, where question stores the caller's value.
ResultStep ResultStep::intermediate(std::string message)
{
    ResultStep s = makeStep(5, std::move(message));
    s.expectAnswer = 0;
    return s;
}
// The builders return *this so that calls chain. withLog appends bytes to any earlier log.
ResultStep &ResultStep::withLog(const Bytes &bytes)
{
    log.insert(log.end(), bytes.begin(), bytes.end());
    return *this;
}
// Appends the text plus a terminating 0. For example, "ok" adds the three bytes 'o', 'k' and 0.
ResultStep &ResultStep::withLogLine(const std::string &text)
{
    log.insert(log.end(), text.begin(), text.end());
    log.push_back(0);
    return *this;
}
ResultStep &ResultStep::withOverflow(bool on)
{
    logOverflow = on;
    return *this;
}
ResultStep &ResultStep::after(int ms)
{
    delayMs = ms;
    return *this;
}
ResultStep &ResultStep::withText(std::string text, std::uint16_t arg)
{
    texts.emplace_back(std::move(text), arg);
    return *this;
}
ResultStep &ResultStep::orElse(std::vector<ResultStep> steps)
{
    otherwise = std::move(steps);
    return *this;
}
ResultStep &ResultStep::withRecord(const std::array<std::uint8_t, 84> &raw)
{
    result.raw = raw;
    return *this;
}

// Each Fault factory starts from a default Fault and sets only the fields it names, so faults of
// different kinds are not combined here.
Fault Fault::nack() { Fault f; f.reply = Reply::Nack; return f; }
Fault Fault::wrongCode(std::uint8_t code)
{
    Fault f;
    f.reply = Reply::WrongCode;
    f.code = code;
    return f;
}
Fault Fault::silence() { Fault f; f.reply = Reply::Silence; return f; }
Fault Fault::hangUp() { Fault f; f.reply = Reply::HangUp; return f; }
Fault Fault::delay(int ms) { Fault f; f.delayMs = ms; return f; }
Fault Fault::badChecksum() { Fault f; f.corruptChecksum = true; return f; }
Fault Fault::split(std::vector<std::size_t> pieces, int gapMs)
{
    Fault f;
    f.pieces = std::move(pieces);
    f.gapMs = gapMs;
    return f;
}
Fault Fault::garbage(Bytes bytes) { Fault f; f.prefix = std::move(bytes); return f; }
// The prefix is n zero bytes; garbage uses the given bytes instead.
Fault Fault::zeros(std::size_t n) { Fault f; f.prefix.assign(n, 0); return f; }
// An explicit execute setting wins. Otherwise the command runs only for Normal and WrongCode
// replies, not for any other reply kind.
bool Fault::executes() const
{
    if (execute)
        return *execute;
    return reply == Reply::Normal || reply == Reply::WrongCode;
}

// useDefault has no items and sets fallThrough. silence is a default-constructed Reply.
Reply Reply::useDefault() { Reply r; r.fallThrough = true; return r; }
Reply Reply::silence() { return Reply{}; }
Reply Reply::frame(Bytes payload)
{
    Reply r;
    r.items.push_back(Item{true, std::move(payload)});
    return r;
}
// ack, nack and data all build a command-type frame. data puts the code second and the data after
// it.
Reply Reply::ack() { return frame({wire::kFrameTypeCommand, wire::kAck}); }
Reply Reply::nack() { return frame({wire::kFrameTypeCommand, wire::kNack}); }
Reply Reply::data(std::uint8_t code, Bytes data)
{
    Bytes p{wire::kFrameTypeCommand, code};
    p.insert(p.end(), data.begin(), data.end());
    return frame(std::move(p));
}
Reply Reply::untyped(Bytes payload) { return frame(std::move(payload)); }
// The false flag marks bytes sent as they are. frame, then and text push payloads flagged true.
Reply Reply::raw(Bytes bytes)
{
    Reply r;
    r.items.push_back(Item{false, std::move(bytes)});
    return r;
}
// withFault sets fallThrough together with the fault.
Reply Reply::withFault(Fault f)
{
    Reply r;
    r.fallThrough = true;
    r.fault = std::move(f);
    return r;
}
// then and text append further frames after those already queued, in call order.
Reply &Reply::then(Bytes payload)
{
    items.push_back(Item{true, std::move(payload)});
    return *this;
}
Reply &Reply::text(const std::string &t, std::uint16_t arg)
{
    items.push_back(Item{true, wire::textPayload(t, arg)});
    return *this;
}

// Direction and kind are padded to fixed widths and the time is right-aligned in 8 columns, so
// columns line up. "  ; " separates hex from note only when both are present. For example: "
// 120 ms  host->inst  frame  <hex>  ; note".
std::string formatEntry(const TranscriptEntry &e)
{
    const char *dir = e.dir == Direction::FromHost ? "host->inst"
                    : e.dir == Direction::ToHost   ? "inst->host"
                                                   : "--        ";
    const char *kind = e.kind == TranscriptEntry::Kind::Frame ? "frame"
                     : e.kind == TranscriptEntry::Kind::Raw   ? "raw  "
                                                              : "event";
    char head[64];
    std::snprintf(head, sizeof head, "%8" PRId64 " ms  %s  %s  ", e.ms, dir, kind);
    std::string s = head;
    if (!e.bytes.empty()) {
        s += wire::hex(e.bytes);
        if (!e.note.empty())
            s += "  ; ";
    }
    s += e.note;
    return s;
}

} // namespace sim
