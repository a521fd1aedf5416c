// sim::Instrument, Pendrik's command set: the 0x71 commands in firmware mode,
// test scripts, the log, EDID and DPCD memory, link training. Codes it does
// not know go on to Solvard's set (instrument_solvard.cpp).
#include "sim/instrument_impl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace sim {

// args checked for an exact length; in lenient mode they are padded.
bool Instrument::Impl::needLen(Bytes &args, std::size_t n, Cmd c)
{
    // Lenient mode resizes in both directions: short arguments get zero bytes appended, and long
    // ones are cut, so 20 bytes sent to an 18-byte command keep only the first 18.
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
    // Typed frames lose their first two bytes here, so handlers see only the arguments. Untyped
    // frames go to the boot-loader path in any mode.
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

// One row per command: its code, the argument bytes it takes (checked, or
// padded in lenient mode, before the handler runs; kOwnLength: the handler
// checks what depends on the arguments), and its handler.
const Instrument::Impl::CommandRow Instrument::Impl::kCommands[] = {
    {Cmd::QUERY_FW_VER1, 0, [](Impl &d, Cmd c, Bytes &) -> Reply {
        // The version is forced to three characters: "1" becomes "100" and "1234" becomes "123".
        Bytes v(d.version.begin(), d.version.end());
        v.resize(3, '0');
        return Reply::data(codeOf(c), v);
    }},
    {Cmd::CMD_START_TEST, 18, [](Impl &d, Cmd, Bytes &args) -> Reply {
        // The first argument byte is the test id; the other 17 are kept with the record. The
        // script comes from the per-id map, falling back to the default script, and any pending
        // question or repeated last result from an earlier test is dropped.
        StartedTest st{args[0], Bytes(args.begin() + 1, args.end())};
        d.started.push_back(st);
        d.curTest = st.id;
        auto it = d.scripts.find(st.id);
        const auto &script = it != d.scripts.end() ? it->second : d.defaultScript;
        d.remaining.assign(script.begin(), script.end());
        d.pending.reset();
        d.last.reset();
        char buf[64];
        std::snprintf(buf, sizeof buf, "test %u (0x%02X) started, %zu scripted result(s)", st.id, st.id,
                      d.remaining.size());
        d.event(buf);
        return Reply::ack();
    }},
    {Cmd::QUERY_TEST_RESULT, 0, [](Impl &d, Cmd c, Bytes &) -> Reply {
        if (!d.curTest)
            return d.refuse("QUERY_TEST_RESULT: no test was started: refused");
        ResultStep step;
        // A pending question repeats the same step until CMD_GUI_RESULT clears it. Otherwise the
        // next scripted step is consumed, and its log bytes, overflow flag and texts take effect
        // only then. Once the script is used up, the last step repeats.
        if (d.pending) {
            step = *d.pending;
        } else if (!d.remaining.empty()) {
            step = std::move(d.remaining.front());
            d.remaining.pop_front();
            d.appendLogBytes(step.log);
            if (step.logOverflow)
                d.overflow = true;
            for (auto &t : step.texts)
                d.enqueueText(t.first, t.second, 0);
            // Result codes 4 to 7 leave the step pending, so later queries return it unchanged
            // until an operator answer arrives.
            if (step.result.code >= 4 && step.result.code <= 7)
                d.pending = step;
            d.last = step;
        } else if (d.last) {
            step = *d.last;
        } else {
            return d.refuse("QUERY_TEST_RESULT: the test's script is empty: refused");
        }
        const auto rec = step.result.bytes();
        Reply r = Reply::data(codeOf(c), Bytes(rec.begin(), rec.end()));
        r.delayMs = step.delayMs;
        return r;
    }},
    {Cmd::QUERY_LOG_SIZE, 0, [](Impl &d, Cmd c, Bytes &) -> Reply {
        // Unread bytes are capped at 0xFFFF and sent high byte first, then the overflow flag: 300
        // unread and no overflow gives 01 2C 00.
        const std::size_t rem = std::min<std::size_t>(d.log.size() - d.readPos, 0xFFFF);
        return Reply::data(codeOf(c), {static_cast<std::uint8_t>(rem >> 8), static_cast<std::uint8_t>(rem & 0xFF),
                                       static_cast<std::uint8_t>(d.overflow ? 1 : 0)});
    }},
    {Cmd::QUERY_LOG_DATA, 1, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        const std::size_t n = args[0];
        if (n > wire::kMaxPayload - 2)
            return d.refuse("QUERY_LOG_DATA: more bytes than a frame holds: refused");
        // Fewer bytes than asked come back when less is unread, and none once everything is read;
        // readPos advances by what was sent.
        const std::size_t k = std::min(n, d.log.size() - d.readPos);
        Bytes data(d.log.begin() + static_cast<std::ptrdiff_t>(d.readPos),
                   d.log.begin() + static_cast<std::ptrdiff_t>(d.readPos + k));
        d.readPos += k;
        return Reply::data(codeOf(c), std::move(data));
    }},
    {Cmd::CMD_CLEAR_LOG, 0, [](Impl &d, Cmd, Bytes &) -> Reply {
        d.log.clear();
        d.readPos = 0;
        d.overflow = false;
        return Reply::ack();
    }},
    {Cmd::QUERY_EDID, 3, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        // Address high byte first: 01 00 gives 256, the start of the second 128-byte block. The
        // whole range must lie inside the stored EDID.
        const std::size_t addr = args[0] * 256u + args[1];
        const std::size_t n = args[2];
        if (n > wire::kMaxPayload - 2)
            return d.refuse("QUERY_EDID: more bytes than a frame holds: refused");
        if (addr + n > d.edid.size())
            return d.refuse("QUERY_EDID: beyond the " + std::to_string(d.edid.size() / 128) +
                            " EDID block(s): refused");
        return Reply::data(codeOf(c), Bytes(d.edid.begin() + static_cast<std::ptrdiff_t>(addr),
                                            d.edid.begin() + static_cast<std::ptrdiff_t>(addr + n)));
    }},
    {Cmd::CMD_WRITE_EDID, 3 + 128, [](Impl &d, Cmd, Bytes &args) -> Reply {
        // Exactly one 128-byte block per write, at an offset that is a multiple of 128. The EDID
        // grows with zero bytes when the block lies past its end, for example offset 0x80 on an
        // empty EDID gives 256 bytes.
        if (args[2] != 0x80)
            return d.refuse("CMD_WRITE_EDID: length byte is not 80: refused");
        if (args[1] % 128 != 0)
            return d.refuse("CMD_WRITE_EDID: offset is not a block boundary: refused");
        const std::size_t addr = args[0] * 256u + args[1];
        if (d.edid.size() < addr + 128)
            d.edid.resize(addr + 128, 0);
        std::copy(args.begin() + 3, args.end(), d.edid.begin() + static_cast<std::ptrdiff_t>(addr));
        return Reply::ack();
    }},
    {Cmd::CMD_PERFORM_LT, kOwnLength, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        // Pendrik sends 5 bytes, Solvard 8; the first five train the link.
        if (args.size() != 8 && !d.needLen(args, 5, c))
            return Reply::nack();
        // An 8-byte form is kept whole; any other length must be, or is made, 5. Only the first
        // five bytes reach applyTraining, while the full arguments are recorded.
        LinkTraining t{};
        std::copy(args.begin(), args.begin() + 5, t.params.begin());
        t.args = args;
        d.trainings.push_back(t);
        d.setArgs[static_cast<std::uint16_t>(c)].push_back(args);
        d.applyTraining(t);
        return Reply::ack();
    }},
    {Cmd::QUERY_LINK_STATUS, 0, [](Impl &d, Cmd c, Bytes &) -> Reply {
        // Returns the lane flags that the most recent applyTraining left behind.
        return Reply::data(codeOf(c), Bytes(d.link.begin(), d.link.end()));
    }},
    {Cmd::CMD_DPCD_READ, 2, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        // Address high byte first, so this form reaches only the first 64 KiB of DPCD.
        const std::uint32_t a = (args[0] << 8) | args[1];
        return Reply::data(codeOf(c), {d.dpcd[a]});
    }},
    {Cmd::CMD_DPCD_WRITE, 3, [](Impl &d, Cmd, Bytes &args) -> Reply {
        const std::uint32_t a = (args[0] << 8) | args[1];
        d.dpcd[a] = args[2];
        return Reply::ack();
    }},
    {Cmd::CMD_GUI_RESULT, 1, [](Impl &d, Cmd, Bytes &args) -> Reply {
        const std::uint8_t a = args[0];
        // Every answer is recorded, even without a pending question. A mismatch counts in
        // mismatches and, when the step has an other branch, replaces the rest of the script with
        // it. The reply is an acknowledgement either way.
        d.answers.push_back(a);
        if (!d.pending) {
            d.event("operator answer " + std::to_string(a) + " without a pending question");
            return Reply::ack();
        }
        ResultStep q = std::move(*d.pending);
        d.pending.reset();
        if (q.expectAnswer && *q.expectAnswer != a) {
            ++d.mismatches;
            char buf[96];
            std::snprintf(buf, sizeof buf, "operator answer %u, the script expected %u%s", a, *q.expectAnswer,
                          q.otherwise.empty() ? "" : ": the script goes on with its other branch");
            d.event(buf);
            if (!q.otherwise.empty())
                d.remaining.assign(q.otherwise.begin(), q.otherwise.end());
        }
        return Reply::ack();
    }},
    {Cmd::CMD_COLORIMETRY1, kOwnLength, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        // Checked in two stages: first the two header bytes, then the count in args[1] fixes the
        // total, so { x, 3, a, b, c } is five bytes. In lenient mode a missing count byte is
        // padded to 0.
        if (args.size() < 2 && !d.needLen(args, 2, c))
            return Reply::nack();
        const std::size_t count = args[1];
        if (args.size() != 2 + count && !d.needLen(args, 2 + count, c))
            return Reply::nack();
        d.colors.push_back(
            ColorFormats{args[0], Bytes(args.begin() + 2, args.begin() + 2 + static_cast<std::ptrdiff_t>(count))});
        return Reply::ack();
    }},
    {Cmd::CMD_DEVICE_ID_DATA, 12, [](Impl &d, Cmd, Bytes &args) -> Reply {
        // The argument length is fixed at 12 before this runs, so the copy fills the array
        // exactly.
        std::array<std::uint8_t, 12> id{};
        std::copy(args.begin(), args.end(), id.begin());
        d.devIds.push_back(id);
        return Reply::ack();
    }},
    {Cmd::CMD_DPCD_BLOCK_READ, 4, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        // The block forms take a 3-byte address, low byte first: 00 02 00 gives 0x200. Reads of
        // more than 16 bytes are refused.
        const std::uint32_t a = args[0] | (args[1] << 8) | (args[2] << 16);
        const std::uint32_t n = args[3];
        if (n > 16)
            return d.refuse("CMD_DPCD_BLOCK_READ: more than 16 bytes: refused");
        if (a + n > kDpcdSize)
            return d.refuse("CMD_DPCD_BLOCK_READ: beyond the 20-bit DPCD address space: refused");
        return Reply::data(codeOf(c), Bytes(d.dpcd.begin() + a, d.dpcd.begin() + a + n));
    }},
    {Cmd::CMD_DPCD_BLOCK_WRITE, kOwnLength, [](Impl &d, Cmd c, Bytes &args) -> Reply {
        if (args.size() < 4 && !d.needLen(args, 4, c))
            return Reply::nack();
        const std::uint32_t a = args[0] | (args[1] << 8) | (args[2] << 16);
        const std::uint32_t n = args[3];
        // The length is range-checked before the total size is, so a bad length is refused even
        // when the frame size would match it.
        if (n < 1 || n > 16)
            return d.refuse("CMD_DPCD_BLOCK_WRITE: length " + std::to_string(n) + " outside 1 to 16: refused");
        if (args.size() != 4 + n && !d.needLen(args, 4 + n, c))
            return Reply::nack();
        if (a + n > kDpcdSize)
            return d.refuse("CMD_DPCD_BLOCK_WRITE: beyond the 20-bit DPCD address space: refused");
        std::copy(args.begin() + 4, args.begin() + 4 + n, d.dpcd.begin() + a);
        return Reply::ack();
    }},
};

Reply Instrument::Impl::command(Cmd c, Bytes &args)
{
    // Linear search by code. Rows with a fixed length are checked here, and codes with no row go
    // on to solvardCommand.
    for (const auto &row : kCommands) {
        if (row.cmd != c)
            continue;
        if (row.args != kOwnLength && !needLen(args, row.args, c))
            return Reply::nack();
        return row.handle(*this, c, args);
    }
    return solvardCommand(c, args);
}

void Instrument::Impl::appendLogBytes(const Bytes &b)
{
    if (b.empty())
        return;
    // Room is zero when the log already holds logCap bytes or more. Bytes beyond the room are
    // dropped and set the overflow flag, which QUERY_LOG_SIZE reports until CMD_CLEAR_LOG.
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
    // Lane count is capped at 4 for the status fields, but dpcd[0x101] keeps the raw value, with
    // bit 7 copied from dpcd[0x002].
    const unsigned lanes = std::min<unsigned>(t.params[1], 4);
    link.fill(0);
    dpcd[0x100] = t.params[0];
    dpcd[0x101] = static_cast<std::uint8_t>(t.params[1] | (dpcd[0x002] & 0x80));
    dpcd[0x202] = dpcd[0x203] = dpcd[0x204] = 0;
    // With ltOk false, the link flags and lane status stay zero after the cleared fields above.
    if (!ltOk)
        return;
    for (unsigned l = 0; l < lanes; ++l) {
        link[l] = link[4 + l] = link[8 + l] = 1;
        // Each lane sets the low three bits of its own nibble, two lanes per byte: with two lanes
        // dpcd[0x202] becomes 0x77, and with four lanes 0x202 and 0x203 both become 0x77.
        dpcd[0x202 + l / 2] |= static_cast<std::uint8_t>(0x7 << ((l % 2) * 4));
    }
    if (lanes > 0)
        dpcd[0x204] = 0x01;
}

} // namespace sim
