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
#include <string>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"

class DisplayDescriptor : public ECHelper {
public:
    // Descriptor of a base block decoded with revision 3 or 4, numbered 1-4.
    DisplayDescriptor(ECTreeView *tree, ECEntry *parent, int revision, int number, uint8_t *bytes);
    // Descriptor of a CEA extension: every kind is valid there.
    DisplayDescriptor(ECTreeView *tree, ECEntry *parent, int number, uint8_t *bytes);
    ~DisplayDescriptor() override;

    DisplayDescriptor(const DisplayDescriptor &) = delete;
    DisplayDescriptor &operator=(const DisplayDescriptor &) = delete;

    void Message(const std::string &text, int level) override;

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
    static std::wstring KindName(const uint8_t *bytes);
    // The bytes a switch to kind writes (all 18); false for an index outside the list.
    static bool KindTemplate(int kind, uint8_t *out);

    ECTreeView *Tree = nullptr;
    int Revision = AnyRevision;
    ECEntry *Root = nullptr; // owned; Data is byte 0 of the descriptor
    std::function<void(ECEntry *)> AfterChange;

    // Top node.
    ECVariant GetKind(int param, uint8_t *data, EntryInfo *info);
    void SetKind(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void BuildTree(ECEntry *node);

    // Detailed timing.
    ECVariant GetTimingField(int param, uint8_t *data, EntryInfo *info);
    void SetTimingField(int param, uint8_t *data, EntryInfo *info, ECVariant value);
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

    // Kinds whose fields come with their own code; until then they show only
    // the reserved-byte check. Each builds under Root after that check.
    void BuildRangeLimitsTree(ECEntry *root);
    void BuildColorPointTree(ECEntry *root);
    void BuildStandardTimingTree(ECEntry *root);
    // The QuickConfig closure of Root.
    void FillQuickConfigMenu(ECMenu *menu, ECEntry *node, std::function<void(ECEntry *)> picked);

private:
    void Create(ECEntry *parent, int number, uint8_t *bytes);
    void BuildDetailedTiming(ECEntry *root);
    void BuildTextDescriptor(ECEntry *root);
    ECEntry *AddSyncList(ECEntry *parent, const wchar_t *name, int bit, const wchar_t *format,
                         int extraFlags = 0, ECRethinkFn rethink = nullptr);
};
