// A sparse memory image: the bytes written at 32-bit addresses, kept as
// contiguous segments (the simulated instrument's RAM and flash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sim {

class MemoryImage
{
public:
    struct Segment
    {
        std::uint32_t address = 0;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Segment &) const = default;
    };

    // Writes the bytes at the address (overwriting what was there); adjoining
    // and overlapping segments merge.
    void write(std::uint32_t address, const std::uint8_t *bytes, std::size_t n);
    void write(std::uint32_t address, const std::vector<std::uint8_t> &b)
    {
        write(address, b.data(), b.size());
    }
    void clear() { segs_.clear(); }

    bool empty() const { return segs_.empty(); }
    // Number of bytes written (each address counted once).
    std::size_t byteCount() const;
    // Contiguous segments in ascending address order.
    std::vector<Segment> segments() const;
    // The byte at the address, when one was written there.
    std::optional<std::uint8_t> at(std::uint32_t address) const;
    // n bytes from the address; unwritten bytes read as fill.
    std::vector<std::uint8_t> read(std::uint32_t address, std::size_t n,
                                   std::uint8_t fill = 0xFF) const;

    bool operator==(const MemoryImage &o) const { return segs_ == o.segs_; }

private:
    // start address (64-bit so that a segment may end at 2^32) -> bytes
    std::map<std::uint64_t, std::vector<std::uint8_t>> segs_;
};

} // namespace sim
