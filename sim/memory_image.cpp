/*
 * Stores written bytes as a map from start address to a contiguous byte run. write merges the new
 * run with every segment that overlaps or touches it, so segments never overlap or adjoin. Reads
 * find the segment at or before an address with upper_bound and one step back. Keys are 64-bit so
 * that a run may end exactly at 2^32.
 */
#include "sim/memory_image.h"

#include <algorithm>

namespace sim {

void MemoryImage::write(std::uint32_t address, const std::uint8_t *bytes, std::size_t n)
{
    if (n == 0)
        return;
    std::uint64_t start = address;
    std::uint64_t end = start + n; // exclusive
    // Fast path: appending to the end of a segment that nothing follows
    // closely (a download writes block after block).
    {
        auto next = segs_.upper_bound(start);
        // The fast path applies only when a segment ends exactly at start and the next segment
        // begins beyond end. A next segment starting at end would have to merge, so that case
        // takes the general path.
        if (next != segs_.begin() && (next == segs_.end() || next->first > end)) {
            auto prev = std::prev(next);
            if (prev->first + prev->second.size() == start) {
                prev->second.insert(prev->second.end(), bytes, bytes + n);
                return;
            }
        }
    }
    // Collect every segment that overlaps or adjoins [start, end).
    auto it = segs_.upper_bound(start);
    if (it != segs_.begin()) {
        auto prev = std::prev(it);
        // A preceding segment that reaches start, even by only touching it, joins the merge.
        if (prev->first + prev->second.size() >= start)
            it = prev;
    }
    std::uint64_t newStart = start;
    std::uint64_t newEnd = end;
    auto first = it;
    while (it != segs_.end() && it->first <= end) {
        newStart = std::min<std::uint64_t>(newStart, it->first);
        newEnd = std::max<std::uint64_t>(newEnd, it->first + it->second.size());
        ++it;
    }
    // The union of [start, end) with segments touching it is contiguous, so the zero fill is
    // always overwritten. For example, segments [0,4) and [8,12) plus a 4-byte write at 4 become
    // one segment [0,12).
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(newEnd - newStart), 0);
    for (auto j = first; j != it; ++j)
        std::copy(j->second.begin(), j->second.end(),
                  merged.begin() + static_cast<std::ptrdiff_t>(j->first - newStart));
    // The new bytes are copied last, so they overwrite the older ones.
    std::copy(bytes, bytes + n, merged.begin() + static_cast<std::ptrdiff_t>(start - newStart));
    segs_.erase(first, it);
    segs_.emplace(newStart, std::move(merged));
}

std::size_t MemoryImage::byteCount() const
{
    std::size_t n = 0;
    for (const auto &s : segs_)
        n += s.second.size();
    return n;
}

std::vector<MemoryImage::Segment> MemoryImage::segments() const
{
    std::vector<Segment> out;
    out.reserve(segs_.size());
    for (const auto &s : segs_)
        out.push_back(Segment{static_cast<std::uint32_t>(s.first), s.second});
    return out;
}

std::optional<std::uint8_t> MemoryImage::at(std::uint32_t address) const
{
    auto it = segs_.upper_bound(address);
    if (it == segs_.begin())
        return std::nullopt;
    --it;
    if (address < it->first + it->second.size())
        return it->second[static_cast<std::size_t>(address - it->first)];
    return std::nullopt;
}

std::vector<std::uint8_t> MemoryImage::read(std::uint32_t address, std::size_t n,
                                            std::uint8_t fill) const
{
    std::vector<std::uint8_t> out(n, fill);
    const std::uint64_t start = address;
    const std::uint64_t end = start + n;
    // Steps back one entry to include a segment that starts below the address.
    auto it = segs_.upper_bound(start);
    if (it != segs_.begin())
        --it;
    // Each segment is clipped to [start, end). One that ends before start gives s >= e and copies
    // nothing.
    for (; it != segs_.end() && it->first < end; ++it) {
        const std::uint64_t s = std::max<std::uint64_t>(start, it->first);
        const std::uint64_t e = std::min<std::uint64_t>(end, it->first + it->second.size());
        for (std::uint64_t a = s; a < e; ++a)
            out[static_cast<std::size_t>(a - start)] =
                it->second[static_cast<std::size_t>(a - it->first)];
    }
    return out;
}

} // namespace sim
