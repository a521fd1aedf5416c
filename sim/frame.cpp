/*
 * Builds and checks length-prefixed frames whose bytes sum to 0, and splits the host's byte stream
 * into frames and dropped runs. FrameParser keeps received bytes in buf_ with read position pos_.
 * feed appends bytes, next consumes one frame or hands out the collected garbage, and peek and
 * take give raw access for the flash block. Consumed bytes are erased lazily by compact.
 */
#include "sim/frame.h"

#include <algorithm>
#include <stdexcept>

namespace sim::wire {

std::uint8_t checksum(const std::uint8_t *bytes, std::size_t n)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += bytes[i];
    // Example: 04 71 1C sum to 0x91, so the checksum is 0x6F and the frame sums to 0x100, which is
    // 0 in 8 bits. A sum already 0 gives 0x100, which the cast makes 0.
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

bool sumIsZero(const std::uint8_t *bytes, std::size_t n)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += bytes[i];
    return (sum & 0xFF) == 0;
}

Bytes encode(const Bytes &payload)
{
    if (payload.size() > kMaxPayload)
        throw std::length_error("sim::wire::encode: payload above 253 bytes");
    Bytes f;
    f.reserve(payload.size() + 2);
    // The length byte counts itself and the checksum, so the largest payload, 253 bytes, gives
    // 255.
    f.push_back(static_cast<std::uint8_t>(payload.size() + 2));
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(checksum(f.data(), f.size()));
    return f;
}

Bytes payloadOf(const Bytes &frame)
{
    if (frame.size() < 2)
        return {};
    return Bytes(frame.begin() + 1, frame.end() - 1);
}

Bytes textPayload(std::string_view text, std::uint16_t arg)
{
    // 0D + text + 0 + two argument bytes must fit 253 bytes.
    const std::size_t maxText = kMaxPayload - 4;
    if (text.size() > maxText)
        text = text.substr(0, maxText);
    Bytes p;
    p.reserve(text.size() + 4);
    p.push_back(kFrameTypeText);
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    p.push_back(static_cast<std::uint8_t>(arg & 0xFF));
    p.push_back(static_cast<std::uint8_t>(arg >> 8));
    return p;
}

std::uint16_t crc16(const std::uint8_t *data, std::size_t n)
{
    std::uint16_t crc = 0x1021;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::string hex(const std::uint8_t *bytes, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            s.push_back(' ');
        s.push_back(digits[bytes[i] >> 4]);
        s.push_back(digits[bytes[i] & 0xF]);
    }
    return s;
}

void FrameParser::feed(const std::uint8_t *bytes, std::size_t n)
{
    compact();
    buf_.insert(buf_.end(), bytes, bytes + n);
}

void FrameParser::compact()
{
    // Erases only once at least 4096 consumed bytes, or at least half the buffer, have piled up,
    // instead of moving the held bytes on every feed.
    if (pos_ > 0 && (pos_ >= 4096 || pos_ * 2 >= buf_.size())) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
}

bool FrameParser::next(Item &out)
{
    for (;;) {
        const std::size_t n = held();
        if (n == 0)
            break;
        const std::uint8_t *p = buf_.data() + pos_;
        const std::size_t len = p[0];
        if (len < 2) { // 0 (gap filler) or 1: no frame starts here
            garbage_.push_back(p[0]);
            ++pos_;
            continue;
        }
        // A partial frame waits here for more bytes. If it stalls, the caller can skip past it
        // with dropOne.
        if (n < len)
            break; // the frame is not complete yet
        // Only the length byte is dropped, so a real frame that starts inside the rejected span is
        // still found one byte later.
        if (!sumIsZero(p, len)) {
            garbage_.push_back(p[0]);
            ++pos_;
            continue;
        }
        // Returning the garbage before the frame keeps the reported order equal to the byte order.
        // The next call then returns this frame.
        if (!garbage_.empty())
            break; // report the dropped bytes first; the frame stays
        out.kind = Kind::Frame;
        out.bytes.assign(p, p + len);
        pos_ += len;
        return true;
    }
    if (!garbage_.empty()) {
        out.kind = Kind::Garbage;
        // swap hands over the collected bytes, and clear then drops whatever out.bytes held
        // before.
        out.bytes.swap(garbage_);
        garbage_.clear();
        return true;
    }
    return false;
}

bool FrameParser::dropOne()
{
    if (held() == 0)
        return false;
    garbage_.push_back(buf_[pos_]);
    ++pos_;
    return true;
}

Bytes FrameParser::take(std::size_t n)
{
    n = std::min(n, held());
    Bytes out(buf_.begin() + static_cast<std::ptrdiff_t>(pos_),
              buf_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
}

void FrameParser::clear()
{
    buf_.clear();
    pos_ = 0;
    garbage_.clear();
}

} // namespace sim::wire
