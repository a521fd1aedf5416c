// Codec of one 18-byte descriptor: a detailed timing, or a display
// descriptor chosen by the tag in byte 3 (texts, range limits, colour
// point, standard timings, ...).
//
// The owner (the base block, or a CEA extension) hands over the place of
// the 18 bytes and the node to hang the descriptor under; every node reads
// and writes those bytes in place, and the field tree is rebuilt whenever
// the top node switches the kind. The owner deletes the object before it
// deletes the parent node or rebuilds its own tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_standard_timing.h"

class DisplayDescriptor : public ECHelper {
public:
    // Descriptor of a base block decoded with revision 3 or 4, numbered 1-4.
    DisplayDescriptor(ECTreeView *tree, ECEntry *parent, int revision, int number, uint8_t *bytes);
    // Descriptor of a CEA extension: every kind is valid there.
    DisplayDescriptor(ECTreeView *tree, ECEntry *parent, int number, uint8_t *bytes);
    ~DisplayDescriptor() override;

    DisplayDescriptor(const DisplayDescriptor &) = delete;
    DisplayDescriptor &operator=(const DisplayDescriptor &) = delete;

    void Message(std::string_view text, int level) override;

    static constexpr int AnyRevision = 0x7FFFFFFF;
    static constexpr int DescriptorLength = 18;

    // Choice indexes of the top node.
    enum Kind {
        KindDetailedTiming = 0,
        KindSerialNumber,
        KindAlphanumeric,
        KindRangeLimits,
        KindProductName,
        KindColorPoint,
        KindStandardTimings,
        KindColorManagement,
        KindCvt3Byte,
        KindEstablishedIII,
        KindDummy,
        KindCount
    };

    // The kind's name as shown by the top node for these 18 bytes.
    static std::wstring_view KindName(const uint8_t *bytes);
    // The bytes a switch to kind writes (all 18); false for an index outside the list.
    static bool KindTemplate(int kind, uint8_t *out);

    int Revision = AnyRevision;
    ECEntry *Root = nullptr; // owned; Data is byte 0 of the descriptor
    std::function<void(ECEntry *)> AfterChange;

    // Top node. SetKind writes the chosen kind's template; an index outside
    // the list, or the kind the bytes already hold, leaves them as they are.
    ECVariant GetKind(int param, uint8_t *data, EntryInfo *info);
    void SetKind(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildTree(ECEntry *node);

    // Detailed timing.
    ECVariant GetPixelClock(int param, uint8_t *data, EntryInfo *info);
    void SetPixelClock(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetStereo(int param, uint8_t *data, EntryInfo *info);
    void SetStereo(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetSyncBit(int param, uint8_t *data, EntryInfo *info);
    void SetSyncBit(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildSyncTree(ECEntry *node);
    void BuildDigitalSyncTree(ECEntry *node);

    // Display descriptors.
    static ECVariant GetReservedZero(int param, uint8_t *data, EntryInfo *info);
    static void SetReservedZero(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetDescriptorText(int param, uint8_t *data, EntryInfo *info);
    void SetDescriptorText(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // Display range limits (display_descriptor_range_limits.cpp).
    void BuildRangeLimitsTree(ECEntry *root);
    void BuildTimingSupport(ECEntry *node);
    ECVariant GetRangeOffsets(int param, uint8_t *data, EntryInfo *info);
    void SetRangeOffsets(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetRate(int param, uint8_t *data, EntryInfo *info);
    void SetRate(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetMaxClock(int param, uint8_t *data, EntryInfo *info);
    void SetMaxClock(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetTimingSupport(int param, uint8_t *data, EntryInfo *info);
    void SetTimingSupport(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetGtfField(int param, uint8_t *data, EntryInfo *info);
    void SetGtfField(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetCvtVersion(int param, uint8_t *data, EntryInfo *info);
    void SetCvtVersion(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetCvtClock(int param, uint8_t *data, EntryInfo *info);
    void SetCvtClock(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetCvtPixels(int param, uint8_t *data, EntryInfo *info);
    void SetCvtPixels(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetPreferredAspect(int param, uint8_t *data, EntryInfo *info);
    void SetPreferredAspect(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetPreferredRefresh(int param, uint8_t *data, EntryInfo *info);
    void SetPreferredRefresh(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // Colour point (display_descriptor_color_point.cpp). Coordinates: param
    // 0 for x, 1 for y, Data the byte holding their low bits.
    void BuildColorPointTree(ECEntry *root);
    void BuildSecondWhitePoint(ECEntry *node);
    ECVariant GetWhiteCoordinate(int axis, uint8_t *data, EntryInfo *info);
    void SetWhiteCoordinate(int axis, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetWhiteGamma(int param, uint8_t *data, EntryInfo *info);
    void SetWhiteGamma(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetSecondPoint(int param, uint8_t *data, EntryInfo *info);
    void SetSecondPoint(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // Standard timing identifications (display_descriptor_standard_timings.cpp).
    void BuildStandardTimingTree(ECEntry *root);
    void BuildStandardTiming(ECEntry *node);

    // Fixed filler bytes of the display descriptors; param picks the filler
    // (FixedBytes enum); the setter writes it.
    enum FixedBytes { RangePadding = 0, ColorPointPadding, SecondPointZeros, StandardTimingsEnd };
    static ECVariant GetFixedBytes(int param, uint8_t *data, EntryInfo *info);
    static void SetFixedBytes(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // Quick Config (display_descriptor_quick_config.cpp).
    // The QuickConfig closure of Root: keeps picked as AfterChange and
    // fills menu with the VESA and CEA timings unless it holds them for
    // this descriptor already.
    void FillQuickConfigMenu(ECMenu *menu, ECEntry *node, std::function<void(ECEntry *)> picked);
    // Copy row tag of the table over the 18 bytes and rebuild; a tag that
    // is not a row does nothing.
    void PickVesaTiming(int tag);
    void PickCeaTiming(int tag);
    // Unique within the process, never reused.
    uint64_t Id() const { return id_; }

private:
    void Create(ECEntry *parent, int number, uint8_t *bytes);
    void BuildDetailedTiming(ECEntry *root);
    void BuildTextDescriptor(ECEntry *root);
    ECEntry *AddReservedByte(ECEntry *parent, const wchar_t *name, uint8_t *byte);
    // parent->Data is the descriptor's byte 0.
    ECEntry *AddFixedBytes(ECEntry *parent, const wchar_t *name, FixedBytes which);
    ECEntry *AddWhitePoint(ECEntry *parent, uint8_t *index, int firstIndex, uint8_t *lowBits, uint8_t *gamma);
    void BuildSecondaryGtf(ECEntry *node);
    void BuildCvt(ECEntry *node);

    void PickTiming(const uint8_t (*table)[DescriptorLength], int count, int tag);

    ECStandardTimingFields standardTimings_;
    const uint64_t id_;
    // Reset when the descriptor goes, so menu items built for it do nothing.
    std::shared_ptr<DisplayDescriptor *> alive_;

    ECEntry *AddSyncList(ECEntry *parent, const wchar_t *name, int bit, const wchar_t *format,
                         int extraFlags = 0, ECRethinkFn rethink = nullptr);
};
