// Where the variable parts of an HDMI vendor-specific data block lie, and
// the one resize every part of it goes through.
//
// Offsets count from the block's header (byte 0, length L in bits 4-0);
// block is the block's slot in CEA861::DataBlocks. The latency bytes, the
// HDMI video part, its VIC list and its 3D part follow each other, so each
// is found from the count bits in front of it; a part that cannot be found
// is HdmiNotFound.
//
// A block read from a sink may claim parts that run past L. The resize
// refuses to move anything in such a block: moving "the bytes behind a
// part" would otherwise cut into the fields before it or drag bytes from
// beyond the block's end into it.
#pragma once

#include <cstdint>
#include <functional>

#include "edid/ec_bit_field.h"

class ECHelper;

// Count fields of the HDMI video part, counted from the HDMI video byte V:
// 3D_Multi_present (of V), HDMI_VIC_LEN and HDMI_3D_LEN (of V + 1).
inline constexpr ECBitField Hdmi3dMulti = {{{0, 5, 2, 0}}};
inline constexpr ECBitField HdmiVicLength = {{{1, 5, 3, 0}}};
inline constexpr ECBitField Hdmi3dLength = {{{1, 0, 5, 0}}};

inline constexpr int HdmiNotFound = -1;
inline constexpr int HdmiMaxLength = 31;
// Find3dEntry's k for the start of the entry list itself.
inline constexpr int Hdmi3dListStart = -1;
// What refuses an edit of a block whose parts cannot be moved soundly.
inline constexpr char HdmiInvalidEncoding[] = "Invalid encoding - Please re-build HDMI VSDB from scratch";

// L, bits 4-0 of the header.
int HdmiBlockLength(const uint8_t *block);
// Latency bytes that byte 8 announces: 0, 2 (also for the invalid code 01)
// or 4. Byte 8 must be within the block.
int HdmiLatencyByteCount(const uint8_t *block);

// V: HdmiNotFound when L is below 8, else 9, 11 or 13 by bits 7-6 of byte 8.
int FindHdmiVideoByte(const uint8_t *block);
// HDMI_VIC_LEN + HDMI_3D_LEN + 2 from byte V + 1; 0 when V is not found.
int HdmiVideoPartSize(const uint8_t *block);
// V + 2; not found when V is not, or HDMI_VIC_LEN is 0.
int FindHdmiVicList(const uint8_t *block);
// S = V + 2 + HDMI_VIC_LEN, where the 3D part starts; not found with V.
int Find3dAllBytes(const uint8_t *block);
// Bytes of 3D_Structure_ALL and 3D_MASK in front of the 3D entry list for
// a 3D_Multi_present code (0, 2 or 4); HdmiNotFound for the reserved 11.
int Hdmi3dAllAndMaskSize(int multiCode);
// One past the last byte of the 3D part: S + HDMI_3D_LEN, but never beyond
// L; not found with V.
int Find3dPartEnd(const uint8_t *block);
// Start of 3D entry k (entries of 1 byte, or 2 when bit 3 of their first
// byte is set), found when every start up to it lies within the 3D part
// (bytes behind it are padding, not entries); with Hdmi3dListStart, the
// start of the list whatever L is. Not found without S or while
// 3D_Multi_present is 11, which gives the list no defined start.
int Find3dEntry(const uint8_t *block, int k);

// A change of the size of one part: the part starts at byte Start and
// grows or shrinks from OldSize to NewSize bytes. StoreCount writes the
// part's new count bits, which lie in front of the part, after the bytes
// have moved (may be empty).
struct HdmiPartResize {
    int Start = 0;
    int OldSize = 0;
    int NewSize = 0;
    std::function<void(uint8_t *block)> StoreCount;
};

// Resizes a part of the block in place. Refuses, with a message to codec
// and without changing a byte, when the part or the bytes it would move do
// not lie within bytes 1 to L ("Invalid encoding - Please re-build HDMI
// VSDB from scratch"), or when the new length exceeds 31 ("Insufficient
// space - VSDB max. length (31 bytes) Exceeded by N bytes", or "by 1
// byte"). Otherwise sets L and the count bits, moves the bytes behind the
// part, up to and including byte L, to follow its new end, and zeroes the
// bytes it grew by. Bytes beyond the new L keep what they held. True when
// the block was resized; a size that stays changes nothing and is true.
bool ResizeHdmiPart(ECHelper &codec, uint8_t *block, const HdmiPartResize &resize);
