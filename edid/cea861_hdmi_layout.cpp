// Locating the variable parts of an HDMI vendor-specific data block, and
// resizing one of them in place.
#include "edid/cea861_hdmi_layout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "edid/ec_bit_field.h"
#include "edid/ec_helper.h"
#include "platform/c_format.h"

namespace {

// Same bits as the payload size: L in bits 4-0 of the header.
const ECBitField kLength = {{{0, 0, 5, 0}}};

} // namespace

int HdmiBlockLength(const uint8_t *block)
{
    return static_cast<int>(ECReadField(kLength, block));
}

int HdmiLatencyByteCount(const uint8_t *block)
{
    // Bits 7-6 of byte 8 set the count: below 0x40 (00) gives 0, 0x40-0xBF (01, 10) gives 2, 0xC0
    // and above (11) gives 4.
    return block[8] < 0x40 ? 0 : block[8] < 0xC0 ? 2 : 4;
}

int FindHdmiVideoByte(const uint8_t *block)
{
    // With L below 8, byte 8 lies outside the block, so nothing after it can be located.
    if (HdmiBlockLength(block) < 8)
        return HdmiNotFound;
    // For example, byte 8 = 0xC0 places V at 9 + 4 = 13.
    return 9 + HdmiLatencyByteCount(block);
}

int HdmiVideoPartSize(const uint8_t *block)
{
    const int v = FindHdmiVideoByte(block);
    if (v == HdmiNotFound)
        return 0;
    // The + 2 counts V and V + 1 themselves: HDMI_VIC_LEN 2 and HDMI_3D_LEN 5 give 9 bytes
    // starting at V.
    return static_cast<int>(ECReadField(HdmiVicLength, block + v) + ECReadField(Hdmi3dLength, block + v)) + 2;
}

int FindHdmiVicList(const uint8_t *block)
{
    const int v = FindHdmiVideoByte(block);
    if (v == HdmiNotFound || ECReadField(HdmiVicLength, block + v) == 0)
        return HdmiNotFound;
    return v + 2;
}

int Find3dAllBytes(const uint8_t *block)
{
    const int v = FindHdmiVideoByte(block);
    if (v == HdmiNotFound)
        return HdmiNotFound;
    return v + 2 + static_cast<int>(ECReadField(HdmiVicLength, block + v));
}

int Find3dPartEnd(const uint8_t *block)
{
    const int s = Find3dAllBytes(block);
    if (s == HdmiNotFound)
        return HdmiNotFound;
    const int v = FindHdmiVideoByte(block);
    // The clamp to L + 1 keeps the entry walk inside the block even when HDMI_3D_LEN claims more
    // bytes than L holds.
    return std::min(s + static_cast<int>(ECReadField(Hdmi3dLength, block + v)), HdmiBlockLength(block) + 1);
}

int Hdmi3dAllAndMaskSize(int multiCode)
{
    // Codes 0, 1 and 2 map to 0, 2 and 4 bytes.
    return multiCode == 3 ? HdmiNotFound : 2 * multiCode;
}

int Find3dEntry(const uint8_t *block, int k)
{
    const int v = FindHdmiVideoByte(block);
    if (v == HdmiNotFound)
        return HdmiNotFound;
    // 3D_Structure_ALL, then 3D_MASK, in front of the list.
    const int inFront = Hdmi3dAllAndMaskSize(static_cast<int>(ECReadField(Hdmi3dMulti, block + v)));
    if (inFront == HdmiNotFound)
        return HdmiNotFound;
    // Find3dAllBytes cannot fail here, because V was already found.
    int at = Find3dAllBytes(block) + inFront;
    if (k == Hdmi3dListStart)
        return at;
    const int end = Find3dPartEnd(block);
    // Each step checks against end before matching k. With entries 0x00, 0x08 plus its detail
    // byte, and 0x06, entry 2 starts 3 bytes into the list.
    for (int entry = 0;; ++entry) {
        if (at >= end)
            return HdmiNotFound;
        if (entry == k)
            return at;
        at += (block[at] & 0x08) ? 2 : 1;
    }
}

bool ResizeHdmiPart(ECHelper &codec, uint8_t *block, const HdmiPartResize &r)
{
    // An unchanged size returns before any validation, even for a malformed block.
    if (r.NewSize == r.OldSize)
        return true;
    const int length = HdmiBlockLength(block);
    const int newLength = length + r.NewSize - r.OldSize;
    // The part and the bytes behind it must lie within the block; then the
    // new L never falls in front of the part.
    if (r.Start < 1 || r.OldSize < 0 || r.NewSize < 0 || r.Start + r.OldSize > length + 1) {
        codec.Message(HdmiInvalidEncoding, EC_MSG_ERROR);
        return false;
    }
    if (newLength > HdmiMaxLength) {
        const int excess = newLength - HdmiMaxLength;
        codec.Message(excess == 1 ? std::string("Insufficient space - VSDB max. length (31 bytes) Exceeded by 1 byte")
                                  : kv::formatC("Insufficient space - VSDB max. length (31 bytes) Exceeded by %d bytes",
                                                excess),
                      EC_MSG_ERROR);
        return false;
    }
    const int tailFrom = r.Start + r.OldSize;
    // The tail runs from the old end of the part through byte L.
    const int tailSize = length + 1 - tailFrom;
    if (tailSize > 0)
        std::memmove(block + r.Start + r.NewSize, block + tailFrom, static_cast<size_t>(tailSize));
    if (r.NewSize > r.OldSize)
        std::memset(block + tailFrom, 0, static_cast<size_t>(r.NewSize - r.OldSize));
    // L and the count bits lie in front of Start, so the move leaves them in place. Writing them
    // afterwards leaves each at its final value.
    ECWriteField(kLength, block, static_cast<uint32_t>(newLength));
    if (r.StoreCount)
        r.StoreCount(block);
    return true;
}
