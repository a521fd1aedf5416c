#pragma once
// Builds Intel HEX texts for tests: single records and whole files of the
// 16-bit segmented form.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace hextext {

// One record line with its checksum, e.g. Record(0x00, 0x0100, {1, 2}).
inline std::string Record(uint8_t type, uint16_t offset, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                                  static_cast<uint8_t>(offset), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string line = ":";
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    return line + "\n";
}

inline std::string SegmentRecord(uint16_t base)
{
    return Record(0x02, 0, {static_cast<uint8_t>(base >> 8), static_cast<uint8_t>(base)});
}

inline const std::string EndRecord = ":00000001FF\n";

// A file holding each (address, bytes) pair as one segment: a segment
// record, then data records of up to 16 bytes. Each pair must stay inside
// one 64 KiB window of its segment base.
inline std::string File(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &segments)
{
    std::string text;
    for (const auto &[address, bytes] : segments) {
        text += SegmentRecord(static_cast<uint16_t>((address >> 16) << 12));
        for (size_t at = 0; at < bytes.size(); at += 16) {
            const size_t n = std::min<size_t>(16, bytes.size() - at);
            text += Record(0x00, static_cast<uint16_t>(address + at),
                           std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
        }
    }
    return text + EndRecord;
}

} // namespace hextext
