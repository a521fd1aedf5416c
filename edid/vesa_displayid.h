// Codec of a DisplayID extension (tag 70h): recognised and shown as one
// read-only node, nothing decoded. It has no name, so block files and the
// block-collection dialog show an empty one, and no checksum field: byte 127
// is put right as the block enters the collection and nothing edits it.
#pragma once

#include <cstdint>
#include <string>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_registry.h"

class VESA_DisplayID : public ECHelper {
public:
    VESA_DisplayID(ECEntry *root, int index, int length, uint8_t *bytes, ECTreeView *tree);
    ~VESA_DisplayID() override;

    VESA_DisplayID(const VESA_DisplayID &) = delete;
    VESA_DisplayID &operator=(const VESA_DisplayID &) = delete;

    void Message(std::string_view text, int level) override;

    static bool Recognize(const uint8_t *bytes, int length);
    static void Register(ECCodecRegistry &registry);

    ECEntry *TopNode = nullptr; // owned
};
