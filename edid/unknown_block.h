// Codec of a block no other codec knows, tried last: the block is kept, so
// loading, reading from a sink, saving and writing back never drop it.
//
// Its tree is small: the block node ":/<index>", named with the index and
// the tag (byte 0), its checksum, and the bytes as read-only lines of 16.
// Nothing but the checksum is ever written.
#pragma once

#include <cstdint>
#include <string>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_registry.h"

class ECUnknownBlock : public ECHelper {
public:
    ECUnknownBlock(ECEntry *parent, int blockIndex, uint8_t *bytes, ECTreeView *tree);
    ~ECUnknownBlock() override;

    ECUnknownBlock(const ECUnknownBlock &) = delete;
    ECUnknownBlock &operator=(const ECUnknownBlock &) = delete;

    void Message(std::string_view text, int level) override;
    void GetName(char *buffer, int size) override;

    // Any 128-byte block that is not all zero.
    static bool Recognize(const uint8_t *bytes, int length);
    static void Register(ECCodecRegistry &registry);

    // "Unknown extension (tag 50h)".
    static std::wstring KindName(const uint8_t *bytes);

    ECEntry *Root = nullptr; // the block node; owned

private:
    uint8_t *bytes_;
};
