// Re-assembling the live block from the copies: data blocks packed from
// byte 4, byte 2, the descriptors, zero padding up to byte 126, checksum.
#include "edid/cea861.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kRun = DisplayDescriptor::DescriptorLength;

} // namespace

int CEA861::SaveCEABlock(const uint8_t *slot, int position)
{
    const int size = 1 + (slot[0] & 0x1F);
    if (position + size > ContentEnd)
        throw std::runtime_error("SaveCEABlock() Failed - Target space overrun");
    std::memcpy(bytes_ + position, slot, static_cast<size_t>(size));
    return position + size;
}

int CEA861::SaveBlock(const uint8_t *descriptor, int position)
{
    if (position + kRun > ContentEnd)
        throw std::runtime_error("SaveBlock() Failed - Target space overrun");
    std::memcpy(bytes_ + position, descriptor, kRun);
    return position + kRun;
}

void CEA861::Encode()
{
    if (!encoded_ && CopiesAsLoaded())
        return;
    EncodeNow();
}

void CEA861::EncodeNow()
{
    encoded_ = true;
    Reassemble();
}

void CEA861::Reassemble()
{
    const int count = std::min(DataBlockCount, MaxDataBlocks);
    const bool anyDescriptor = Descriptors[0] != nullptr;
    if (count == 0 && !anyDescriptor && (bytes_[3] & 0x0F) == 0) {
        bytes_[2] = 0;
        std::memset(bytes_ + 4, 0, ContentEnd - 4);
        SetChecksum(0, bytes_, nullptr, ECVariant());
        return;
    }
    int position = 4;
    bool offsetWritten = false;
    try {
        for (int slot = 0; slot < count; ++slot)
            position = SaveCEABlock(DataBlocks[slot], position);
        bytes_[2] = static_cast<uint8_t>(position);
        offsetWritten = true;
        // A descriptor whose bytes were all cleared is dropped, as the scan would.
        for (int i = 0; i < MaxDescriptors && Descriptors[i]; ++i)
            if (std::any_of(DescriptorBytes[i], DescriptorBytes[i] + kRun, [](uint8_t b) { return b != 0; }))
                position = SaveBlock(DescriptorBytes[i], position);
    } catch (const std::exception &e) {
        // What fits stays; byte 2 then marks where the content stopped.
        if (!offsetWritten)
            bytes_[2] = static_cast<uint8_t>(position);
        Message(std::string("CEA-861 codec internal error triggered with message:\r\n'") + e.what() + "'.",
                EC_MSG_ERROR);
    }
    std::memset(bytes_ + position, 0, static_cast<size_t>(ContentEnd - position));
    SetChecksum(0, bytes_, nullptr, ECVariant());
}

bool CEA861::CopiesAsLoaded() const
{
    int descriptors = 0;
    while (descriptors < MaxDescriptors && Descriptors[descriptors])
        ++descriptors;
    return DataBlockCount == loadedDataBlockCount_ && descriptors == loadedDescriptorCount_ &&
           std::memcmp(DataBlocks, loadedDataBlocks_, sizeof(DataBlocks)) == 0 &&
           std::memcmp(DescriptorBytes, loadedDescriptors_, sizeof(DescriptorBytes)) == 0;
}

void CEA861::KeepLoadedCopies()
{
    loadedDataBlockCount_ = DataBlockCount;
    loadedDescriptorCount_ = 0;
    while (loadedDescriptorCount_ < MaxDescriptors && Descriptors[loadedDescriptorCount_])
        ++loadedDescriptorCount_;
    std::memcpy(loadedDataBlocks_, DataBlocks, sizeof(DataBlocks));
    std::memcpy(loadedDescriptors_, DescriptorBytes, sizeof(DescriptorBytes));
}
