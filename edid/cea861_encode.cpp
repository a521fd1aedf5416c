// Re-assembling the live block from the copies: data blocks packed from
// byte 4, byte 2, the descriptors, zero padding up to byte 126, checksum.
#include "edid/cea861.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRun = DisplayDescriptor::DescriptorLength;

} // namespace

int CEA861::SaveCEABlock(const uint8_t *slot, int position)
{
    const int size = 1 + (slot[0] & 0x1F);
    std::memcpy(bytes_ + position, slot, static_cast<size_t>(size));
    return position + size;
}

int CEA861::SaveBlock(const uint8_t *descriptor, int position)
{
    std::memcpy(bytes_ + position, descriptor, kRun);
    return position + kRun;
}

namespace {

bool Empty(const uint8_t *descriptor)
{
    return std::all_of(descriptor, descriptor + kRun, [](uint8_t b) { return b == 0; });
}

} // namespace

const char *CEA861::Overrun() const
{
    const int count = std::min(DataBlockCount, MaxDataBlocks);
    int position = 4;
    for (int slot = 0; slot < count; ++slot)
        position += 1 + (DataBlocks[slot][0] & 0x1F);
    if (position > ContentEnd)
        return "SaveCEABlock() Failed - Target space overrun";
    for (int i = 0; i < MaxDescriptors && Descriptors[i]; ++i)
        if (!Empty(DescriptorBytes[i]))
            position += kRun;
    if (position > ContentEnd)
        return "SaveBlock() Failed - Target space overrun";
    return nullptr;
}

void CEA861::Encode()
{
    TryEncode();
}

bool CEA861::TryEncode()
{
    if (!encoded_ && CopiesHeld())
        return true;
    return EncodeNow();
}

bool CEA861::EncodeNow()
{
    if (!Reassemble())
        return false;
    encoded_ = true;
    return true;
}

bool CEA861::Reassemble()
{
    // Content that would run over the checksum is refused before a byte is
    // written: packing what fits would drop a descriptor or a data block the
    // user never touched. The copies go back to what the block holds, so the
    // setter's rethink and the shown value find the block as it was, and the
    // further encodes of the same edit find nothing to refuse.
    if (const char *overrun = Overrun()) {
        RestoreHeldCopies();
        Message(std::string("CEA-861 codec internal error triggered with message:\r\n'") + overrun + "'.",
                EC_MSG_ERROR);
        return false;
    }
    const int count = std::min(DataBlockCount, MaxDataBlocks);
    const bool anyDescriptor = Descriptors[0] != nullptr;
    if (count == 0 && !anyDescriptor && (bytes_[3] & 0x0F) == 0) {
        bytes_[2] = 0;
        std::memset(bytes_ + 4, 0, ContentEnd - 4);
        SetChecksum(0, bytes_, nullptr, ECVariant());
        KeepHeldCopies();
        return true;
    }
    int position = 4;
    for (int slot = 0; slot < count; ++slot)
        position = SaveCEABlock(DataBlocks[slot], position);
    bytes_[2] = static_cast<uint8_t>(position);
    // A descriptor whose bytes were all cleared is dropped, as the scan would.
    for (int i = 0; i < MaxDescriptors && Descriptors[i]; ++i)
        if (!Empty(DescriptorBytes[i]))
            position = SaveBlock(DescriptorBytes[i], position);
    std::memset(bytes_ + position, 0, static_cast<size_t>(ContentEnd - position));
    SetChecksum(0, bytes_, nullptr, ECVariant());
    KeepHeldCopies();
    return true;
}

bool CEA861::CopiesHeld() const
{
    int descriptors = 0;
    while (descriptors < MaxDescriptors && Descriptors[descriptors])
        ++descriptors;
    return DataBlockCount == heldDataBlockCount_ && descriptors == heldDescriptorCount_ &&
           std::memcmp(DataBlocks, heldDataBlocks_, sizeof(DataBlocks)) == 0 &&
           std::memcmp(DescriptorBytes, heldDescriptors_, sizeof(DescriptorBytes)) == 0;
}

void CEA861::KeepHeldCopies()
{
    heldDataBlockCount_ = DataBlockCount;
    heldDescriptorCount_ = 0;
    while (heldDescriptorCount_ < MaxDescriptors && Descriptors[heldDescriptorCount_])
        ++heldDescriptorCount_;
    std::memcpy(heldDataBlocks_, DataBlocks, sizeof(DataBlocks));
    std::memcpy(heldDescriptors_, DescriptorBytes, sizeof(DescriptorBytes));
}

void CEA861::RestoreHeldCopies()
{
    // The descriptor objects change only with a scan of the live block,
    // whose content always fits: their bytes are all that goes back.
    DataBlockCount = heldDataBlockCount_;
    std::memcpy(DataBlocks, heldDataBlocks_, sizeof(DataBlocks));
    std::memcpy(DescriptorBytes, heldDescriptors_, sizeof(DescriptorBytes));
}
