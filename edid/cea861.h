// Codec of the CEA-861 extension block (tag 02h).
//
// Unlike the base block it edits copies: every data block goes into a slot
// of DataBlocks and every non-empty 18-byte descriptor into
// DescriptorBytes when the codec is built; the nodes edit the copies, and
// Encode re-assembles the live block from them (data blocks from byte 4,
// byte 2, descriptors, zero padding, checksum).
//
// Loading never changes a block's bytes: Encode does nothing until one of
// the copies differs from what was loaded, or an edit asks for it (a count
// or a type set by the user), so blocks with gaps or stray bytes stay as
// they are until their first edit. Header bits (bytes 1 and 3) are edited
// in the live block directly.
//
// An edit whose copies would not fit below the checksum is refused whole:
// Encode writes nothing, gives the overrun message once and puts the copies
// back to what the live block holds, so no descriptor or data block is cut
// off to make room.
//
// The content of the data blocks is built in files of its own, one hook per
// family: BuildShortBlock (tags 1, 2, 4, 5), BuildVendorSpecificBlock
// (tag 3) and BuildExtendedBlock (tag 7). Their setters use the shared
// handlers below and end in Encode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "edid/display_descriptor.h"
#include "edid/ec_bit_field.h"
#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_registry.h"

class CEA861 : public ECHelper {
public:
    static constexpr int MaxDescriptors = 16;
    static constexpr int MaxDataBlocks = 64;
    static constexpr int SlotSize = 36;
    // Content may run up to byte 126; byte 127 is the checksum.
    static constexpr int ContentEnd = 127;

    CEA861(ECEntry *parent, int blockIndex, int length, uint8_t *bytes, ECTreeView *tree);
    ~CEA861() override;

    CEA861(const CEA861 &) = delete;
    CEA861 &operator=(const CEA861 &) = delete;

    void Message(std::string_view text, int level) override;
    void GetName(char *buffer, int size) override;

    // A 128-byte block whose byte 0 is 02h.
    static bool Recognize(const uint8_t *bytes, int length);
    static void Destroy(CEA861 *codec);
    static void Register(ECCodecRegistry &registry);

    // The choices of a data block node's type list, in order.
    enum TypeChoice {
        TypeAudio = 0,
        TypeVideo,
        TypeVendorSpecific,
        TypeSpeakerAllocation,
        TypeVesaDtc,
        TypeVideoCapability,
        TypeVendorSpecificVideo,
        TypeColorimetry,
        TypeMiscAudio,
        TypeVendorSpecificAudio,
        TypeVddi,
        TypeChoiceCount
    };
    // The 32 bytes the last choice writes.
    static const uint8_t VddiBlockTemplate[32];
    // The 18 bytes a new descriptor gets.
    static const uint8_t NewDescriptorTemplate[18];
    // The name GetDataBlockType shows for a data block (header at block[0]).
    static std::wstring DataBlockTypeName(const uint8_t *block);

    // Re-assembles the live block from the copies. Does nothing while the
    // copies are still those that were loaded, unless an edit already
    // re-encoded the block. Copies that would not fit are refused: the
    // block stays, the copies go back to what it holds.
    void Encode() override;
    // The same; false when the copies were refused, for a setter that has
    // more to write after a resize.
    bool TryEncode();
    // The same, whatever the copies: for edits of the user that work on
    // the live layout (counts, types). False when the copies were refused.
    bool EncodeNow();

    // Shared field handlers of the data-block content (Data = the field's
    // byte in a slot). Every setter that stores a value encodes.
    ECVariant GetByte(int param, uint8_t *data, EntryInfo *info);
    void SetByte(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    // 24-bit little-endian identifier at data.
    ECVariant GetOui(int param, uint8_t *data, EntryInfo *info);
    void SetOui(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    // Length bits of a header byte; the setter does not encode (its node's
    // rethink does).
    ECVariant GetPayloadSize(int param, uint8_t *data, EntryInfo *info);
    void SetPayloadSize(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    // A vendor's identifier at id and the "Payload size" node over the
    // header at node's Data, whose rethink build lists the payload bytes.
    void AddVendorIdAndPayload(ECEntry *node, const wchar_t *idName, uint8_t *id, ECRethinkFn build);
    // "Payload Byte i" over bytes first to L of the block at node's Data.
    void BuildPayloadBytes(ECEntry *node, int first);
    // Rethink of the payload-size node of an extended vendor-specific block:
    // the payload after the extended tag and the identifier, bytes 5 to L.
    void BuildExtendedVendorPayload(ECEntry *node) { BuildPayloadBytes(node, 5); }

    // Data blocks.
    void AddDataBlockNode(ECEntry *node, int slot, int n);
    ECVariant GetDataBlockType(int param, uint8_t *data, EntryInfo *info);
    void SetDataBlockType(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildDataBlock(ECEntry *node);
    // Rethink of the two count nodes: Param 0 the descriptors, 1 the data blocks.
    void RebuildLists(ECEntry *node);

    // Content hooks, each in a file of its own (Data of node = the slot).
    void BuildShortBlock(ECEntry *node);          // tags 1, 2, 4, 5
    void BuildVendorSpecificBlock(ECEntry *node); // tag 3
    void BuildExtendedBlock(ECEntry *node);       // tag 7

    // Rethinks of the short blocks (cea861_short_blocks.cpp).
    void BuildAudioDescriptors(ECEntry *node);
    void BuildAudioDescriptor(ECEntry *node);
    void BuildVideoDescriptors(ECEntry *node);
    void BuildDtcBytes(ECEntry *node);

    // Extended-tag blocks (cea861_extended_blocks.cpp).
    void BuildDisplayDevice(ECEntry *node);
    void SetDeviceVersion(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void SetDeviceAspect(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void SetAudioDelay(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildInterfaceSubfield(ECEntry *node);
    void BuildAdditionalPrimaries(ECEntry *node);
    void BuildRawBlockBytes(ECEntry *node);

    // The vendor-specific data block (cea861_vendor_block.cpp): the kind
    // node over the block's header, the HDMI block up to its latency bytes,
    // other vendors' identifier and payload bytes.
    ECVariant GetVendorKind(int param, uint8_t *data, EntryInfo *info);
    void SetVendorKind(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildVendorBlock(ECEntry *node);
    // Other vendors' payload, every byte after the identifier: 4 to L.
    void BuildVendorPayload(ECEntry *node) { BuildPayloadBytes(node, 4); }
    ECVariant GetPhysicalAddress(int param, uint8_t *data, EntryInfo *info);
    void SetPhysicalAddress(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetExtensionFields(int param, uint8_t *data, EntryInfo *info);
    void SetExtensionFields(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildHdmiExtension(ECEntry *node);
    ECVariant GetMaxTmds(int param, uint8_t *data, EntryInfo *info);
    void SetMaxTmds(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetLatencyFields(int param, uint8_t *data, EntryInfo *info);
    void SetLatencyFields(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildLatencyFields(ECEntry *node);
    ECVariant GetLatency(int param, uint8_t *data, EntryInfo *info);
    void SetLatency(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // The HDMI video part of an HDMI vendor-specific data block
    // (cea861_hdmi_video.cpp): setter and rethink of "HDMI Video present",
    // whose Data is the block's byte 8 (Data - 8 the block) and Param 5.
    // Its parts are located and resized through cea861_hdmi_layout.h.
    void SetHdmiVideoPresent(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildHdmiVideo(ECEntry *node);
    // Below it every node's Data is the block, and Param the index of its
    // VIC, mask bit or 3D entry.
    void Set3dMulti(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void Build3dAll(ECEntry *node);
    void SetHdmiVicLength(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildHdmiVicList(ECEntry *node);
    void Set3dListLength(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void Build3dEntryList(ECEntry *node);
    void Set3dStructure(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void Build3dDetail(ECEntry *node);

    ECVariant Scratch;
    ECEntry *Root = nullptr; // the block node; owned
    uint8_t DescriptorBytes[MaxDescriptors][DisplayDescriptor::DescriptorLength] = {};
    std::unique_ptr<DisplayDescriptor> Descriptors[MaxDescriptors];
    uint8_t DataBlocks[MaxDataBlocks][SlotSize] = {};
    int DataBlockCount = 0;

    // The live block.
    uint8_t *Bytes() const { return bytes_; }
    // True once the block has been re-encoded since it was loaded.
    bool Encoded() const { return encoded_; }

private:
    // A length node over bits 4-0 of the header at parent's Data (0-31),
    // not encoding: its rethink does.
    ECEntry *AddLengthNode(ECEntry *parent, const wchar_t *name, ECRethinkFn rethink);

    // Header fields (cea861.cpp).
    ECVariant GetVersion(int param, uint8_t *data, EntryInfo *info);
    void SetVersion(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetNativeCount(int param, uint8_t *data, EntryInfo *info);
    void SetNativeCount(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetDescriptorCount(int param, uint8_t *data, EntryInfo *info);
    void SetDescriptorCount(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetDataBlockCount(int param, uint8_t *data, EntryInfo *info);
    void SetDataBlockCount(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void EncodeOnChange(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // Scans of the live block (cea861_scan.cpp).
    void ScanDescriptors(ECEntry *countNode);
    void ScanDataBlocks();
    // Where descriptors start (0: none), and the data-block scan's end.
    int DescriptorStart() const;
    int DataBlockEnd() const;
    // Number of 18-byte positions from max(byte 2, 4) that end by byte 126.
    int DescriptorPositions() const;
    void ClearDescriptors();

    // Re-encoding (cea861_encode.cpp).
    bool Reassemble();
    // The overrun message of the step the copies would not fit in; null
    // when they fit.
    const char *Overrun() const;
    int SaveCEABlock(const uint8_t *slot, int position);
    int SaveBlock(const uint8_t *descriptor, int position);
    // The copies the live block holds: as loaded, then as last encoded.
    bool CopiesHeld() const;
    void KeepHeldCopies();
    void RestoreHeldCopies();

    uint8_t *bytes_ = nullptr;
    ECEntry *dataBlockCountNode_ = nullptr;
    bool encoded_ = false;
    // The copies the live block holds: to tell an edit from a re-read, and
    // to go back to when an edit does not fit.
    uint8_t heldDescriptors_[MaxDescriptors][DisplayDescriptor::DescriptorLength] = {};
    uint8_t heldDataBlocks_[MaxDataBlocks][SlotSize] = {};
    int heldDataBlockCount_ = 0;
    int heldDescriptorCount_ = 0;
};
