// sim::Instrument, Pendrik's command set: the 0x71 commands in firmware mode,
// test scripts, the log, EDID and DPCD memory, link training.
#include "sim/instrument_impl.h"

#include <algorithm>
#include <cstdio>

namespace sim {

// args checked for an exact length; in lenient mode they are padded.
bool Instrument::Impl::needLen(Bytes &args, std::size_t n, Cmd c)
{
    if (args.size() == n)
        return true;
    if (strict) {
        event(cmdName(c) + ": " + std::to_string(args.size()) + " argument bytes, expected " +
              std::to_string(n) + ": refused");
        return false;
    }
    args.resize(n, 0);
    return true;
}

Reply Instrument::Impl::refuse(const std::string &why)
{
    event(why);
    return Reply::nack();
}

Reply Instrument::Impl::builtin(Cmd c, const Bytes &p, const Bytes &block)
{
    if (isTyped(c)) {
        if (mode != Mode::Firmware) {
            event(cmdName(c) + " ignored: the instrument is in its boot loader");
            return Reply::silence();
        }
        Bytes args(p.begin() + 2, p.end());
        return command(c, args);
    }
    return untypedFrame(c, p, block);
}

Reply Instrument::Impl::command(Cmd c, Bytes &args)
{
    switch (c) {
    case Cmd::QUERY_FW_VER1: {
        if (!needLen(args, 0, c))
            return Reply::nack();
        Bytes v(version.begin(), version.end());
        v.resize(3, '0');
        return Reply::data(codeOf(c), v);
    }
    case Cmd::CMD_START_TEST: {
        if (!needLen(args, 18, c))
            return Reply::nack();
        StartedTest st{args[0], Bytes(args.begin() + 1, args.end())};
        started.push_back(st);
        curTest = st.id;
        auto it = scripts.find(st.id);
        const auto &script = it != scripts.end() ? it->second : defaultScript;
        remaining.assign(script.begin(), script.end());
        pending.reset();
        last.reset();
        char buf[64];
        std::snprintf(buf, sizeof buf, "test %u (0x%02X) started, %zu scripted result(s)", st.id,
                      st.id, remaining.size());
        event(buf);
        return Reply::ack();
    }
    case Cmd::QUERY_TEST_RESULT: {
        if (!needLen(args, 0, c))
            return Reply::nack();
        if (!curTest)
            return refuse("QUERY_TEST_RESULT: no test was started: refused");
        ResultStep step;
        if (pending) {
            step = *pending;
        } else if (!remaining.empty()) {
            step = std::move(remaining.front());
            remaining.pop_front();
            appendLogBytes(step.log);
            if (step.logOverflow)
                overflow = true;
            for (auto &t : step.texts)
                enqueueText(t.first, t.second, 0);
            if (step.result.code >= 4 && step.result.code <= 7)
                pending = step;
            last = step;
        } else if (last) {
            step = *last;
        } else {
            return refuse("QUERY_TEST_RESULT: the test's script is empty: refused");
        }
        const auto rec = step.result.bytes();
        Reply r = Reply::data(codeOf(c), Bytes(rec.begin(), rec.end()));
        r.delayMs = step.delayMs;
        return r;
    }
    case Cmd::QUERY_LOG_SIZE: {
        if (!needLen(args, 0, c))
            return Reply::nack();
        const std::size_t rem = std::min<std::size_t>(log.size() - readPos, 0xFFFF);
        return Reply::data(codeOf(c), {static_cast<std::uint8_t>(rem >> 8),
                                       static_cast<std::uint8_t>(rem & 0xFF),
                                       static_cast<std::uint8_t>(overflow ? 1 : 0)});
    }
    case Cmd::QUERY_LOG_DATA: {
        if (!needLen(args, 1, c))
            return Reply::nack();
        const std::size_t n = args[0];
        if (n > wire::kMaxPayload - 2)
            return refuse("QUERY_LOG_DATA: more bytes than a frame holds: refused");
        const std::size_t k = std::min(n, log.size() - readPos);
        Bytes d(log.begin() + static_cast<std::ptrdiff_t>(readPos),
                log.begin() + static_cast<std::ptrdiff_t>(readPos + k));
        readPos += k;
        return Reply::data(codeOf(c), std::move(d));
    }
    case Cmd::CMD_CLEAR_LOG:
        if (!needLen(args, 0, c))
            return Reply::nack();
        log.clear();
        readPos = 0;
        overflow = false;
        return Reply::ack();
    case Cmd::QUERY_EDID: {
        if (!needLen(args, 3, c))
            return Reply::nack();
        const std::size_t addr = args[0] * 256u + args[1];
        const std::size_t n = args[2];
        if (n > wire::kMaxPayload - 2)
            return refuse("QUERY_EDID: more bytes than a frame holds: refused");
        if (addr + n > edid.size())
            return refuse("QUERY_EDID: beyond the " + std::to_string(edid.size() / 128) +
                          " EDID block(s): refused");
        return Reply::data(codeOf(c), Bytes(edid.begin() + static_cast<std::ptrdiff_t>(addr),
                                            edid.begin() + static_cast<std::ptrdiff_t>(addr + n)));
    }
    case Cmd::CMD_WRITE_EDID: {
        if (!needLen(args, 3 + 128, c))
            return Reply::nack();
        if (args[2] != 0x80)
            return refuse("CMD_WRITE_EDID: length byte is not 80: refused");
        if (args[1] % 128 != 0)
            return refuse("CMD_WRITE_EDID: offset is not a block boundary: refused");
        const std::size_t addr = args[0] * 256u + args[1];
        if (edid.size() < addr + 128)
            edid.resize(addr + 128, 0);
        std::copy(args.begin() + 3, args.end(), edid.begin() + static_cast<std::ptrdiff_t>(addr));
        return Reply::ack();
    }
    case Cmd::CMD_PERFORM_LT: {
        if (!needLen(args, 5, c))
            return Reply::nack();
        LinkTraining t{};
        std::copy(args.begin(), args.end(), t.params.begin());
        trainings.push_back(t);
        applyTraining(t);
        return Reply::ack();
    }
    case Cmd::QUERY_LINK_STATUS:
        if (!needLen(args, 0, c))
            return Reply::nack();
        return Reply::data(codeOf(c), Bytes(link.begin(), link.end()));
    case Cmd::CMD_DPCD_READ: {
        if (!needLen(args, 2, c))
            return Reply::nack();
        const std::uint32_t a = (args[0] << 8) | args[1];
        return Reply::data(codeOf(c), {dpcd[a]});
    }
    case Cmd::CMD_DPCD_WRITE: {
        if (!needLen(args, 3, c))
            return Reply::nack();
        const std::uint32_t a = (args[0] << 8) | args[1];
        dpcd[a] = args[2];
        return Reply::ack();
    }
    case Cmd::CMD_GUI_RESULT: {
        if (!needLen(args, 1, c))
            return Reply::nack();
        const std::uint8_t a = args[0];
        answers.push_back(a);
        if (pending) {
            ResultStep q = std::move(*pending);
            pending.reset();
            if (q.expectAnswer && *q.expectAnswer != a) {
                ++mismatches;
                char buf[96];
                std::snprintf(buf, sizeof buf, "operator answer %u, the script expected %u%s", a,
                              *q.expectAnswer,
                              q.otherwise.empty() ? "" : ": the script goes on with its other branch");
                event(buf);
                if (!q.otherwise.empty())
                    remaining.assign(q.otherwise.begin(), q.otherwise.end());
            }
        } else {
            event("operator answer " + std::to_string(a) + " without a pending question");
        }
        return Reply::ack();
    }
    case Cmd::CMD_COLORIMETRY1: {
        if (args.size() < 2) {
            if (!needLen(args, 2, c))
                return Reply::nack();
        }
        const std::size_t count = args[1];
        if (args.size() != 2 + count && !needLen(args, 2 + count, c))
            return Reply::nack();
        colors.push_back(ColorFormats{args[0], Bytes(args.begin() + 2, args.begin() + 2 + static_cast<std::ptrdiff_t>(count))});
        return Reply::ack();
    }
    case Cmd::CMD_DEVICE_ID_DATA: {
        if (!needLen(args, 12, c))
            return Reply::nack();
        std::array<std::uint8_t, 12> id{};
        std::copy(args.begin(), args.end(), id.begin());
        devIds.push_back(id);
        return Reply::ack();
    }
    case Cmd::CMD_DPCD_BLOCK_READ: {
        if (!needLen(args, 4, c))
            return Reply::nack();
        const std::uint32_t a = args[0] | (args[1] << 8) | (args[2] << 16);
        const std::uint32_t n = args[3];
        if (n > 16)
            return refuse("CMD_DPCD_BLOCK_READ: more than 16 bytes: refused");
        if (a + n > kDpcdSize)
            return refuse("CMD_DPCD_BLOCK_READ: beyond the 20-bit DPCD address space: refused");
        return Reply::data(codeOf(c), Bytes(dpcd.begin() + a, dpcd.begin() + a + n));
    }
    case Cmd::CMD_DPCD_BLOCK_WRITE: {
        if (args.size() < 4 && !needLen(args, 4, c))
            return Reply::nack();
        const std::uint32_t a = args[0] | (args[1] << 8) | (args[2] << 16);
        const std::uint32_t n = args[3];
        if (n < 1 || n > 16)
            return refuse("CMD_DPCD_BLOCK_WRITE: length " + std::to_string(n) + " outside 1 to 16: refused");
        if (args.size() != 4 + n && !needLen(args, 4 + n, c))
            return Reply::nack();
        if (a + n > kDpcdSize)
            return refuse("CMD_DPCD_BLOCK_WRITE: beyond the 20-bit DPCD address space: refused");
        std::copy(args.begin() + 4, args.begin() + 4 + n, dpcd.begin() + a);
        return Reply::ack();
    }
    default:
        return refuse(cmdName(c) + ": unknown command: refused");
    }
}

void Instrument::Impl::appendLogBytes(const Bytes &b)
{
    if (b.empty())
        return;
    const std::size_t room = log.size() < logCap ? logCap - log.size() : 0;
    const std::size_t k = std::min(room, b.size());
    log.insert(log.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(k));
    if (k < b.size()) {
        overflow = true;
        event("log overflow: " + std::to_string(b.size() - k) + " byte(s) lost");
    }
}

void Instrument::Impl::applyTraining(const LinkTraining &t)
{
    const unsigned lanes = std::min<unsigned>(t.params[1], 4);
    link.fill(0);
    dpcd[0x100] = t.params[0];
    dpcd[0x101] = static_cast<std::uint8_t>(t.params[1] | (dpcd[0x002] & 0x80));
    dpcd[0x202] = dpcd[0x203] = dpcd[0x204] = 0;
    if (!ltOk)
        return;
    for (unsigned l = 0; l < lanes; ++l) {
        link[l] = link[4 + l] = link[8 + l] = 1;
        dpcd[0x202 + l / 2] |= static_cast<std::uint8_t>(0x7 << ((l % 2) * 4));
    }
    if (lanes > 0)
        dpcd[0x204] = 0x01;
}

} // namespace sim
