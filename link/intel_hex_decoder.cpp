#include "link/intel_hex_decoder.h"

#include "platform/bounded_file.h"
#include "platform/hex_digit.h"

#include <cstring>
#include <memory>

namespace {

// Converts count digit pairs starting at text[first]; false when any
// character is not a hex digit or the line ends early.
bool ParseHex(std::string_view text, size_t first, size_t count, std::vector<uint8_t> &out)
{
    out.clear();
    if (first > text.size() || (text.size() - first) / 2 < count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        int hi = kv::hexDigitValue(text[first + 2 * i]);
        int lo = kv::hexDigitValue(text[first + 2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// A good record leaves its n + 5 bytes (count, offset, type, data, checksum)
// in bytes. Characters after the checksum are ignored.
bool CheckRecord(std::string_view line, std::vector<uint8_t> &bytes)
{
    if (line.empty() || line[0] != ':')
        return false;
    if (!ParseHex(line, 1, 1, bytes))
        return false;
    size_t n = bytes[0];
    if (!ParseHex(line, 1, n + 5, bytes))
        return false;
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return (sum & 0xFF) == 0;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Far more than any instrument's flash; a device or endless stream picked
// by mistake is refused instead of read for ever.
constexpr size_t kMaxHexFileBytes = 16u << 20;

std::string ReadWholeFile(const std::filesystem::path &fileName)
{
    std::string text, why;
    if (!kv::readRegularFile(fileName.string(), kMaxHexFileBytes, &text, &why))
        throw std::runtime_error(why);
    return text;
}

} // namespace

IntelHexDecoder::IntelHexDecoder(const char *hexText)
    : IntelHexDecoder(std::string_view(hexText ? hexText : ""))
{
}

IntelHexDecoder::IntelHexDecoder(std::string_view hexText)
{
    Parse(hexText);
}

IntelHexDecoder::IntelHexDecoder(const std::filesystem::path &fileName)
{
    Parse(ReadWholeFile(fileName));
}

void IntelHexDecoder::Parse(std::string_view text)
{
    struct Record {
        size_t LineIndex;
        std::vector<uint8_t> Bytes;
    };

    // Every record is checked before any is used, so a bad line after the end
    // record still rejects the file. The scan runs from the last line, which
    // makes the last bad line the one reported.
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<Record> records;
    std::vector<uint8_t> bytes;
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].empty() || lines[i][0] != ':')
            continue;
        if (!CheckRecord(lines[i], bytes))
            throw std::runtime_error("Record checksum check failed on line #" + std::to_string(i));
        records.push_back({i, bytes});
    }
    if (records.empty())
        throw std::runtime_error("File does not contain IntelHex records");

    std::vector<Segment> done;
    Segment current;
    bool started = false;
    int32_t base = 0;
    auto close = [&] {
        if (!current.Data.empty())
            done.push_back(std::move(current));
        current = Segment{};
    };

    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const std::vector<uint8_t> &r = it->Bytes;
        const size_t n = r[0];
        const int32_t offset = r[1] << 8 | r[2];
        const uint8_t type = r[3];
        const uint8_t *data = r.data() + 4;
        if (type == 0x01)
            break;
        if (type == 0x02) {
            if (n != 2)
                throw std::runtime_error("Segment address record without 2 data bytes on line #"
                                         + std::to_string(it->LineIndex));
            close();
            started = true;
            base = (data[0] << 8 | data[1]) * 16;
            current.Address = base;
        } else if (type == 0x00) {
            if (!started)
                throw std::runtime_error("Data record without segment");
            if (n == 0)
                continue;
            // A record that does not continue the segment's bytes starts a new
            // segment at its own address, so no byte lands at a wrong address.
            const int32_t address = base + offset;
            if (current.Data.empty())
                current.Address = address;
            else if (address != current.Address + static_cast<int32_t>(current.Data.size())) {
                close();
                current.Address = address;
            }
            current.Data.insert(current.Data.end(), data, data + n);
        }
    }
    close();
    Segments = std::move(done);
}

int IntelHexDecoder::GetSegmentAddress(int index) const
{
    if (index < 0 || index >= GetSegmentCount())
        return 0;
    return Segments[index].Address;
}

uint32_t IntelHexDecoder::GetSegmentSize(int index) const
{
    if (index < 0 || index >= GetSegmentCount())
        return 0;
    return static_cast<uint32_t>(Segments[index].Data.size());
}

int IntelHexDecoder::GetSegmentByte(int index, uint32_t position) const
{
    if (index < 0 || index >= GetSegmentCount())
        return 0;
    const std::vector<uint8_t> &data = Segments[index].Data;
    if (position >= data.size())
        throw std::runtime_error("Read past buffer end");
    return data[position];
}

std::span<const uint8_t> IntelHexDecoder::GetSegmentData(int index) const
{
    if (index < 0 || index >= GetSegmentCount())
        return {};
    return Segments[index].Data;
}

int IntelHexDecoder::GetTotalSize() const
{
    size_t total = 0;
    for (const Segment &s : Segments)
        total += s.Data.size();
    return static_cast<int>(total);
}
