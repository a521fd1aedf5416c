// Codec of a VESA block map extension (tag F0h): bytes 1-126 each hold the
// tag of one later block, byte 127 the checksum.
//
// A map at collection index 1 lists blocks 2-127, one at index 128 lists
// blocks 129-254; those are the only places it is valid. There it follows
// the collection: its "Block map" node depends on ":/Blocks in collection",
// so every add and clear rewrites the tags (and so the checksum). A map
// anywhere else is reported once, keeps no entries and is never rewritten.
// Nothing of the map is editable but the checksum.
#pragma once

#include <cstdint>
#include <string>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_registry.h"

class VESA_BME : public ECHelper {
public:
    VESA_BME(ECEntry *root, int index, int length, uint8_t *bytes, ECTreeView *tree);
    ~VESA_BME() override;

    VESA_BME(const VESA_BME &) = delete;
    VESA_BME &operator=(const VESA_BME &) = delete;

    void Message(std::string_view text, int level) override;
    // The block node's name, "Block 1 [VESA BME]".
    void GetName(char *buffer, int size) override;

    static bool Recognize(const uint8_t *bytes, int length);
    static void Register(ECCodecRegistry &registry);
    // The shown name of an extension tag ("Unkonw" for tags it does not know).
    static const wchar_t *TagName(uint8_t tag);

    ECVariant GetSummary(int param, uint8_t *data, EntryInfo *info);
    // Name of the tag in byte param of the map.
    ECVariant GetBlockTag(int param, uint8_t *data, EntryInfo *info);
    // Rethink of the "Block map" node: the tags of the blocks the map covers.
    void Rebuild(ECEntry *node);

    ECEntry *TopNode = nullptr; // owned
    int32_t Index = 0;

private:
    // First block the map describes; 0 at an index where no map belongs.
    int FirstMapped() const;

    uint8_t *bytes_ = nullptr;
};
