#pragma once
// A byte source for the frame reader without a port: the bytes that have
// "arrived", with the channel's Available/Peek/Read.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

class ByteSource {
public:
    void Arrive(const uint8_t *data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
    void Arrive(const std::vector<uint8_t> &v) { Arrive(v.data(), v.size()); }
    int Available() { return static_cast<int>(bytes_.size()); }
    uint8_t Peek(int offset) { return bytes_[static_cast<size_t>(offset)]; }
    int Read(uint8_t *dest, unsigned count)
    {
        std::memset(dest, 0, count);
        if (count == 0 || count > bytes_.size())
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            dest[i] = bytes_.front();
            bytes_.pop_front();
        }
        return static_cast<int>(count);
    }

private:
    std::deque<uint8_t> bytes_;
};
