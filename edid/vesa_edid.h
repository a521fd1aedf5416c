// Codec of the EDID base block (structure versions 1.0 to 1.4).
//
// Builds the block's field tree under the collection root: the block node
// ":/<index>", its Checksum and Version, and below Version every field of
// the block, each reading and writing the live bytes. Versions 1.0-1.2 are
// decoded with the 1.3 layout, versions above 1.4 with the 1.4 layout; the
// layout in use (3 or 4) is the Param of the version-dependent nodes. The
// four 18-byte descriptors are DisplayDescriptor objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "edid/display_descriptor.h"
#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_registry.h"
#include "edid/ec_standard_timing.h"

class VESA_EDID : public ECHelper {
public:
    VESA_EDID(ECEntry *parent, int blockIndex, int length, uint8_t *bytes, ECTreeView *tree);
    ~VESA_EDID() override;

    VESA_EDID(const VESA_EDID &) = delete;
    VESA_EDID &operator=(const VESA_EDID &) = delete;

    void Message(std::string_view text, int level) override;
    void GetName(char *buffer, int size) override;

    // True for a 128-byte block starting with 00 FF FF FF FF FF FF 00.
    static bool Recognize(const uint8_t *bytes, int length);
    static void Destroy(VESA_EDID *codec);
    // Adds the codec to a collection's block recognition.
    static void Register(ECCodecRegistry &registry);

    // Offsets of the four descriptors in the block.
    static constexpr int DescriptorOffsets[4] = {54, 72, 90, 108};

    std::unique_ptr<DisplayDescriptor> Descriptors[4];
    ECEntry *Root = nullptr; // the block node; owned

    // Rethink functions.
    void BuildTree(ECEntry *version);
    void BuildManufactureDate(ECEntry *node);
    void BuildVideoInput(ECEntry *node);
    void BuildScreenSize(ECEntry *node);
    void BuildStandardTiming(ECEntry *node);

private:
    ECEntry *AddGroup(ECEntry *parent, const wchar_t *name, int extraFlags = 0);
    void BuildVendor(ECEntry *version);
    void BuildBasicParameters(ECEntry *version);
    void BuildTimings(ECEntry *version);

    // Field handlers (vesa_edid_fields.cpp).
    ECVariant GetVersion(int param, uint8_t *data, EntryInfo *info);
    void SetVersion(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetExtensionFlag(int param, uint8_t *data, EntryInfo *info);
    void SetExtensionFlag(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetManufacturer(int param, uint8_t *data, EntryInfo *info);
    void SetManufacturer(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetSerial(int param, uint8_t *data, EntryInfo *info);
    void SetSerial(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetDateKind(int param, uint8_t *data, EntryInfo *info);
    void SetDateKind(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetWeek(int param, uint8_t *data, EntryInfo *info);
    void SetWeek(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetYear(int param, uint8_t *data, EntryInfo *info);
    void SetYear(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetVideoInput(int param, uint8_t *data, EntryInfo *info);
    void SetVideoInput(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetBitDepth(int param, uint8_t *data, EntryInfo *info);
    void SetBitDepth(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetInterface(int param, uint8_t *data, EntryInfo *info);
    void SetInterface(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetScreenKind(int param, uint8_t *data, EntryInfo *info);
    void SetScreenKind(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetAspectRatio(int param, uint8_t *data, EntryInfo *info);
    void SetAspectRatio(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetGamma(int param, uint8_t *data, EntryInfo *info);
    void SetGamma(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetColorType(int param, uint8_t *data, EntryInfo *info);
    void SetColorType(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetChromaticity(int param, uint8_t *data, EntryInfo *info);
    void SetChromaticity(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    uint8_t *bytes_ = nullptr;
    ECStandardTimingFields standardTimings_;
    // Layout the tree was built with: 3 or 4 (0 before the first build or
    // when the major version is not supported).
    int revision_ = 0;
};
