// Reading the copies out of the live block: the descriptors from byte 2 on,
// the data blocks from byte 4 up to byte 2.
#include "edid/cea861.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRun = DisplayDescriptor::DescriptorLength;

// Byte 2 between 1 and 3 would put descriptors over the header; above 127
// over the checksum.
bool OffsetValid(int d)
{
    return d == 0 || (d >= 4 && d <= CEA861::ContentEnd);
}

} // namespace

int CEA861::DescriptorStart() const
{
    const int d = bytes_[2];
    return d != 0 && OffsetValid(d) ? d : 0;
}

int CEA861::DataBlockEnd() const
{
    const int d = bytes_[2];
    if (d > ContentEnd)
        return ContentEnd; // data blocks are still read up to byte 126
    return OffsetValid(d) && d != 0 ? d : 4;
}

int CEA861::DescriptorPositions() const
{
    const int from = std::max<int>(bytes_[2], 4);
    return from > ContentEnd ? 0 : (ContentEnd - from) / kRun;
}

void CEA861::ClearDescriptors()
{
    for (auto &descriptor : Descriptors)
        descriptor.reset();
}

void CEA861::ScanDescriptors(ECEntry *countNode)
{
    ClearDescriptors();
    std::memset(DescriptorBytes, 0, sizeof(DescriptorBytes));
    if (!OffsetValid(bytes_[2])) {
        Message("Range error - CEA descriptor offset out of range", EC_MSG_ERROR);
        return;
    }
    const int start = DescriptorStart();
    if (start == 0)
        return;
    int used = 0;
    for (int at = start; at + kRun <= ContentEnd && used < MaxDescriptors; at += kRun) {
        const uint8_t *run = bytes_ + at;
        if (std::all_of(run, run + kRun, [](uint8_t b) { return b == 0; }))
            continue;
        std::memcpy(DescriptorBytes[used], run, kRun);
        Descriptors[used] = std::make_unique<DisplayDescriptor>(Tree, countNode, used, DescriptorBytes[used]);
        ++used;
    }
}

void CEA861::ScanDataBlocks()
{
    DataBlockCount = 0;
    const int end = DataBlockEnd();
    int p = 4;
    while (p < end) {
        const int length = bytes_[p] & 0x1F;
        if (p + length + 1 > end) {
            Message("Range error - CEA Datablock overflows over allowed range", EC_MSG_ERROR);
            return;
        }
        if (DataBlockCount >= MaxDataBlocks) {
            Message("Internal error triggered - Number of CEA data blocks has exceeded theoretical maximum, decoder "
                    "halted",
                    EC_MSG_ERROR);
            return;
        }
        // A header with a tag and length 0 is a block of one byte; only 00h
        // (padding) ends the collection.
        if (bytes_[p] == 0) {
            Message("CEA Datablock length is zero", EC_MSG_ERROR);
            return;
        }
        std::memcpy(DataBlocks[DataBlockCount], bytes_ + p, static_cast<size_t>(length) + 1);
        ++DataBlockCount;
        p += length + 1;
    }
}
