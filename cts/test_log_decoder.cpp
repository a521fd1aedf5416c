/*
 * Splits the instrument's log buffer into lines. DecodeTestLog walks the buffer entry by entry,
 * using the 0 bytes as ends, and copies each plain entry as it is. An entry starting with ESC goes
 * to DecodeCompactedString. That function reads a type and a lane count from byte 1, unpacks up to
 * four values from the nibbles of bytes 2-9, and lets a small helper per type build fixed texts.
 * Every read of a record goes through byteAt or a size check, so a short record yields zeros
 * instead of reading past its end.
 */
#include "cts/test_log_decoder.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cts {

namespace {

// The first byte of an entry that marks it as a compacted string instead of plain text.
constexpr std::uint8_t kEsc = 0x1B;

// The type is the low five bits of byte 1. Only these six values expand to text; every other value
// gives the "unsupported" line.
enum CompactedType : unsigned {
    kLaneSettings = 1,
    kLaneStatus = 3,
    kAuxRequest = 11,
    kAuxReply = 13,
    kCrIteration = 14,
    kEqIteration = 15,
};

// Indexed by bits 0-1 of a lane value, so every index is in range.
constexpr std::array<int, 4> kSwingMv = {400, 600, 800, 1200};
// Fixed texts rather than "%.1f": the GUI runs under the user's locale and
// these must always print with a point.
constexpr std::array<const char *, 4> kPreEmphasisDb = {"0.0", "3.5", "6.0", "9.5"};
// Indexed by bit 6 of byte 2: 0 gives I2C, 1 gives NATIVE.
constexpr std::array<const char *, 2> kAuxKindText = {"I2C", "NATIVE"};
// Indexed by bits 4-5 of byte 2. Value 2 (STATUS) prints without a length.
constexpr std::array<const char *, 4> kAuxRequestText = {"WR", "RD", "STATUS", "__invalid__"};

// Integer conversions only; no locale dependence.
[[gnu::format(printf, 1, 2)]] std::string format(const char *fmt, ...)
{
    char buf[160];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return {};
    // vsnprintf returns the length the output would have had untruncated. When that length is 160
    // or more, only the 159 characters in the buffer are kept; for example, n = 200 keeps 159.
    return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n)
                                                                      : sizeof buf - 1);
}

std::uint8_t byteAt(std::span<const std::uint8_t> rec, std::size_t i)
{
    // Bytes past the record read as 0, which lets the callers decode records of any length.
    return i < rec.size() ? rec[i] : 0;
}

// Data bytes 2..9 carry one nibble each, high nibble first. A value whose low
// nibble is cut off by the record's end is the high nibble's bits alone.
std::array<std::uint8_t, 4> unpackValues(std::span<const std::uint8_t> rec)
{
    std::array<std::uint8_t, 4> v{};
    for (std::size_t k = 0; k < v.size(); ++k) {
        // Value k takes bytes 2+2k and 3+2k. Example: byte 2 = 0x0A and byte 3 = 0x05 give v[0] =
        // 0xA5, and value 3 uses bytes 8 and 9.
        std::size_t hi = 2 + 2 * k;
        std::size_t lo = hi + 1;
        if (hi >= rec.size())
            break;
        // For a record of length 3, v[0] is byte 2's low nibble, unshifted, and v[1] to v[3] stay
        // 0.
        if (lo >= rec.size()) {
            v[k] = rec[hi] & 0x0F;
            break;
        }
        v[k] = static_cast<std::uint8_t>(((rec[hi] & 0x0F) << 4) | (rec[lo] & 0x0F));
    }
    return v;
}

const char *limitNote(std::uint8_t v)
{
    // Bit 2 flags the maximum swing and bit 5 the maximum pre-emphasis. Either flag, or both,
    // selects the bracketed note.
    bool swing = v & 0x04;
    bool preEmphasis = v & 0x20;
    if (swing && preEmphasis)
        return "[MAX_SWING_REACHED; MAX_PRE-EMPHASIS_REACHED]";
    if (swing)
        return "[MAX_SWING_REACHED]";
    if (preEmphasis)
        return "[MAX_PRE-EMPHASIS_REACHED]";
    return "";
}

std::string laneStatus(unsigned field)
{
    // Bits 0, 1 and 2 of a lane's 3-bit field are printed as 0 or 1 each.
    return format("CR_DONE = %u, CHANNEL_EQ_DONE = %u, SYMBOL_LOCKED = %u", field & 1,
                  (field >> 1) & 1, (field >> 2) & 1);
}

const char *auxReply(unsigned code)
{
    // The code is the low nibble of byte 2. Any code other than 0, 1, 2, 4 or 8 prints as
    // "unexpected".
    switch (code) {
    case 0: return "AUX_ACK";
    case 1: return "AUX_NACK";
    case 2: return "AUX_DEFER";
    case 4: return "I2C_NACK";
    case 8: return "I2C_DEFER";
    default: return "unexpected";
    }
}

void laneSettings(std::vector<std::string> &out, unsigned lanes,
                  const std::array<std::uint8_t, 4> &values)
{
    // Lane counts above four have no value bytes left; those lanes read as 0.
    for (unsigned i = 0; i < lanes; ++i) {
        // Example: v = 0x0B gives swing index 3 (1200mV) and pre-emphasis index (0x0B >> 3) & 3 =
        // 1 (3.5dB). Bits 2 and 5 are clear, so no limit note is added.
        std::uint8_t v = i < values.size() ? values[i] : 0;
        out.push_back(format("Lane %u set: Voltage swing %dmV, Pre-emphasis %sdB %s", i,
                             kSwingMv[v & 0x03], kPreEmphasisDb[(v >> 3) & 0x03],
                             limitNote(v)));
    }
}

void laneStatusLines(std::vector<std::string> &out, unsigned lanes,
                     const std::array<std::uint8_t, 4> &values)
{
    // Each value byte holds two lanes: the low 3 bits are the even lane and bits 4-6 are the odd
    // lane. A lane count of 1 gives one line and 2 gives two; any other count, including 0 or 5 to
    // 7, gives all four.
    out.push_back("Lane 0 - " + laneStatus(values[0] & 0x07));
    if (lanes == 1)
        return;
    out.push_back("Lane 1 - " + laneStatus((values[0] >> 4) & 0x07));
    if (lanes == 2)
        return;
    out.push_back("Lane 2 - " + laneStatus(values[1] & 0x07));
    out.push_back("Lane 3 - " + laneStatus((values[1] >> 4) & 0x07));
}

std::string auxRequestLine(std::span<const std::uint8_t> rec)
{
    std::uint8_t b = byteAt(rec, 2);
    // The low nibble stores the length minus one, so lengths run from 1 to 16.
    int length = (b & 0x0F) + 1;
    unsigned request = (b >> 4) & 0x03;
    const char *kind = kAuxKindText[(b >> 6) & 0x01];
    // The address comes from three nibbles in bytes 3-5, printed one hex digit each. Example:
    // nibbles 2, 0, 0 print "ADDR = 0x200".
    unsigned a2 = byteAt(rec, 3) & 0x0F;
    unsigned a1 = byteAt(rec, 4) & 0x0F;
    unsigned a0 = byteAt(rec, 5) & 0x0F;
    if (request == 2)
        return format("Issuing %s AUX %s request ADDR = 0x%.1x%.1x%.1x", kind,
                      kAuxRequestText[request], a2, a1, a0);
    return format("Issuing %s AUX %s request ADDR = 0x%.1x%.1x%.1x LEN = %d", kind,
                  kAuxRequestText[request], a2, a1, a0, length);
}

} // namespace

std::vector<std::string> DecodeCompactedString(std::span<const std::uint8_t> record)
{
    std::vector<std::string> out;
    std::uint8_t head = byteAt(record, 1);
    unsigned type = head & 0x1F;
    // The top three bits of byte 1, so the lane count is 0 to 7.
    unsigned lanes = head >> 5;
    // Unpacked for every type, though only the lane types use the values.
    auto values = unpackValues(record);

    switch (type) {
    case kLaneSettings:
        laneSettings(out, lanes, values);
        break;
    case kLaneStatus:
        laneStatusLines(out, lanes, values);
        break;
    case kAuxRequest:
        out.push_back(auxRequestLine(record));
        break;
    case kAuxReply:
        out.push_back(format("Received %s reply", auxReply(byteAt(record, 2) & 0x0F)));
        break;
    case kCrIteration:
        out.emplace_back("_CR LT iteration_");
        break;
    case kEqIteration:
        out.emplace_back("_EQ LT iteration_");
        break;
    default:
        out.emplace_back("Got unsupported compacted string");
        break;
    }
    return out;
}

std::vector<std::string> DecodeTestLog(std::span<const std::uint8_t> log)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    const std::size_t n = log.size();
    while (pos < n) {
        // The 0 that ends an entry is consumed with it, so only the extra zeros after it land
        // here. Example: "A\0\0\0B\0" gives "A", "", "B". Leading zeros also give one empty line.
        if (log[pos] == 0) {
            while (pos < n && log[pos] == 0)
                ++pos;
            out.emplace_back();
            continue;
        }
        const void *nul = std::memchr(log.data() + pos, 0, n - pos);
        // Everything from pos to the end is dropped, and lines already decoded are still returned.
        if (!nul)
            break; // unterminated tail: the log was cut short
        std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - log.data());
        auto entry = log.subspan(pos, end - pos);
        // entry is never empty here, because log[pos] was checked to be nonzero.
        if (entry[0] == kEsc) {
            auto lines = DecodeCompactedString(entry);
            for (auto &l : lines)
                out.push_back(std::move(l));
        } else {
            out.emplace_back(reinterpret_cast<const char *>(entry.data()), entry.size());
        }
        pos = end + 1;
    }
    return out;
}

} // namespace cts
