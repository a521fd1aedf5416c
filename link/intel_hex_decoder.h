#pragma once
// Reads an Intel HEX text of the 16-bit segmented form (records 00, 01, 02;
// others skipped) into address segments for the firmware download.
// Every failure throws std::runtime_error with a message for the operator;
// a decoder that throws leaves nothing behind.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class IntelHexDecoder {
public:
    explicit IntelHexDecoder(const char *hexText);
    explicit IntelHexDecoder(std::string_view hexText);
    // Throws the system's open or read error text when the file cannot be
    // read; anything but a regular file of at most 16 MiB is refused.
    explicit IntelHexDecoder(const std::filesystem::path &fileName);

    int GetSegmentCount() const { return static_cast<int>(Segments.size()); }
    // 0 for an index outside the list.
    int GetSegmentAddress(int index) const;
    uint32_t GetSegmentSize(int index) const;
    // 0 for an index outside the list; throws "Read past buffer end" for a
    // position at or past the segment's size.
    int GetSegmentByte(int index, uint32_t position) const;
    // Empty for an index outside the list.
    std::span<const uint8_t> GetSegmentData(int index) const;
    int GetTotalSize() const;

private:
    struct Segment {
        int32_t Address = 0;
        std::vector<uint8_t> Data;
    };

    void Parse(std::string_view text);

    std::vector<Segment> Segments;
};
