// The block codecs a collection recognises blocks with.
//
// Each codec registers one ECCodecType: a recogniser that looks at the
// block's first bytes and a factory that builds the codec on the live bytes.
// Blocks are offered to the recognisers by rank, lowest first (ties in
// registration order); only blocks of exactly 128 bytes are offered.
// The library's own codecs are registered in ECRegisterStandardCodecs
// (ec_standard_codecs.cpp): a codec adds one line there calling its own
// static Register function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "edid/ec_view.h"

class ECHelper;
class ECEntry;

// Recognition order of the standard block kinds.
inline constexpr int EC_RANK_BASE_BLOCK = 10; // bytes 0-7 are 00 FF FF FF FF FF FF 00
inline constexpr int EC_RANK_CEA861 = 20;     // byte 0 is 0x02
inline constexpr int EC_RANK_BLOCK_MAP = 30;  // byte 0 is 0xF0
inline constexpr int EC_RANK_DISPLAYID = 40;  // byte 0 is 0x70
inline constexpr int EC_RANK_UNRECOGNISED = 10000; // any other block that is not all zero: kept as it is

struct ECCodecType {
    int Rank = 0;
    std::string Name;
    std::function<bool(const uint8_t *bytes, int length)> Recognize;
    // Builds the codec's nodes under root (the collection root); bytes are
    // the block's live bytes, which the codec's nodes point into. May throw:
    // the block is then refused.
    std::function<ECHelper *(ECEntry *root, int blockIndex, int length, uint8_t *bytes,
                             ECTreeView *tree)>
        Create;
};

class ECCodecRegistry {
public:
    // The library's codecs; filled by ECRegisterStandardCodecs on first use.
    static ECCodecRegistry &Standard();

    // Adds a codec; one already registered under the same name is replaced.
    void Register(ECCodecType type);
    bool Unregister(const std::string &name);
    // The codec for a block, or null when none accepts it.
    const ECCodecType *Recognize(const uint8_t *bytes, int length) const;
    size_t Count() const { return types_.size(); }

private:
    std::vector<ECCodecType> types_;
};

void ECRegisterStandardCodecs(ECCodecRegistry &registry);

// The usual entry of a codec class with a static Recognize(bytes, length)
// and a constructor (root, index, length, bytes, tree).
template <class Codec>
ECCodecType ECCodecTypeOf(int rank, std::string name)
{
    ECCodecType type;
    type.Rank = rank;
    type.Name = std::move(name);
    type.Recognize = &Codec::Recognize;
    type.Create = [](ECEntry *root, int index, int length, uint8_t *bytes, ECTreeView *tree) -> ECHelper * {
        return new Codec(root, index, length, bytes, tree);
    };
    return type;
}
