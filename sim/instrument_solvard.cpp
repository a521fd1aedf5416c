// sim::Instrument, Solvard's command set: its queries (device type, link
// information, HDCP status, audio status, the AUX channel test) answered from
// state that tests and scenario files set, and its set commands acknowledged
// with their arguments kept for the tests. The codes both programs use
// (EDID, firmware version, DPCD blocks, link training) are in
// instrument_commands.cpp.
#include "sim/instrument_impl.h"

namespace sim {

namespace {

// Set commands and their fixed argument lengths.
struct SetCommand
{
    Cmd cmd;
    std::size_t args;
};
constexpr SetCommand kSetCommands[] = {
    {Cmd::CMD_SET_OUTPUT_LEVELS, 2},    // voltage swing, pre-emphasis
    {Cmd::CMD_SET_OUTPUT_MODE, 1},      // active video, idle, test patterns, PRBS7
    {Cmd::CMD_SET_HDCP, 1},             // off, on
    {Cmd::CMD_SET_COLOR_DEPTH, 4},      // bits per colour, three 0 bytes
    {Cmd::CMD_SET_AUX_LEVEL, 1},        // AUX output level code
    {Cmd::CMD_SET_TIMING, 24},          // the timing record
    {Cmd::CMD_SET_PATTERN, 1},          // pattern number
    {Cmd::CMD_FLT_POWER_SAVE_ENTRY, 0},
    {Cmd::CMD_FLT_FAST_LT, 0},
    {Cmd::CMD_FLT_POWER_SAVE_EXIT, 0},
};

constexpr std::size_t kMaxLinkInfo = wire::kMaxPayload - 2; // after 71 15

} // namespace

Reply Instrument::Impl::solvardCommand(Cmd c, Bytes &args)
{
    for (const auto &s : kSetCommands) {
        if (s.cmd != c)
            continue;
        if (!needLen(args, s.args, c))
            return Reply::nack();
        setArgs[static_cast<std::uint16_t>(c)].push_back(args);
        return Reply::ack();
    }
    switch (c) {
    case Cmd::QUERY_DEVICE_TYPE:
        if (!needLen(args, 0, c))
            return Reply::nack();
        return Reply::data(codeOf(c), {deviceType});
    case Cmd::QUERY_LINK_INFO:
        if (!needLen(args, 0, c))
            return Reply::nack();
        return Reply::data(codeOf(c), linkInfo);
    case Cmd::QUERY_HDCP_STATUS:
        if (!needLen(args, 0, c))
            return Reply::nack();
        return Reply::data(codeOf(c), {static_cast<std::uint8_t>(hdcp & 0xFF), static_cast<std::uint8_t>(hdcp >> 8)});
    case Cmd::QUERY_AUDIO_STATUS:
        if (!needLen(args, 0, c))
            return Reply::nack();
        return Reply::data(codeOf(c), Bytes(audio.begin(), audio.end()));
    case Cmd::CMD_AUX_TEST: {
        if (!needLen(args, 2, c))
            return Reply::nack();
        const auto level = static_cast<std::uint16_t>((args[0] << 8) | args[1]);
        auxLevels.push_back(level);
        setArgs[static_cast<std::uint16_t>(c)].push_back(args);
        const bool passed = level >= auxThreshold;
        event("AUX test at " + std::to_string(level) + " mVpp: " + (passed ? "passed" : "failed"));
        return Reply::data(codeOf(c), {static_cast<std::uint8_t>(passed ? 0 : 1)});
    }
    default:
        return refuse(cmdName(c) + ": unknown command: refused");
    }
}

Bytes Instrument::defaultLinkInfo()
{
    return {
        0x77, 0x77,             // lanes 0-3: clock recovery, equalisation, symbol lock
        0, 0, 0, 0,             // voltage swing per lane
        0, 0, 0, 0,             // pre-emphasis per lane
        4,                      // lane count
        0x0A,                   // 2.70 Gbps
        1,                      // enhanced framing
        0,                      // lane skew off
        1,                      // scrambling on
        0,                      // scrambler reset FFFFh
        0,                      // eDP framing change off
    };
}

void Instrument::setDeviceType(std::uint8_t type) { SIM_LOCK; d_->deviceType = type; }
bool Instrument::setLinkInfo(const Bytes &block)
{
    if (block.size() > kMaxLinkInfo)
        return false;
    SIM_LOCK;
    d_->linkInfo = block;
    return true;
}
Bytes Instrument::linkInfo() const { SIM_LOCK; return d_->linkInfo; }
void Instrument::setHdcpStatus(std::uint16_t word) { SIM_LOCK; d_->hdcp = word; }
void Instrument::setAudioStatus(const std::array<std::uint8_t, 13> &block) { SIM_LOCK; d_->audio = block; }
void Instrument::setAuxThreshold(std::uint16_t mVpp) { SIM_LOCK; d_->auxThreshold = mVpp; }
std::vector<std::uint16_t> Instrument::auxTestLevels() const { SIM_LOCK; return d_->auxLevels; }
std::vector<Bytes> Instrument::commandArgs(Cmd c) const
{
    SIM_LOCK;
    auto it = d_->setArgs.find(static_cast<std::uint16_t>(c));
    return it == d_->setArgs.end() ? std::vector<Bytes>{} : it->second;
}
unsigned Instrument::overlapCount() const { SIM_LOCK; return d_->overlaps; }

} // namespace sim
