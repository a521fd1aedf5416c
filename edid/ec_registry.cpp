/*
 * Keeps codec types sorted by rank so Recognize returns the first one, in that order, whose
 * recogniser accepts a 128-byte block; Standard builds the shared registry once, on first call.
 */
#include "edid/ec_registry.h"

#include <algorithm>

ECCodecRegistry &ECCodecRegistry::Standard()
{
    static ECCodecRegistry *registry = [] {
        auto *r = new ECCodecRegistry;
        ECRegisterStandardCodecs(*r);
        return r;
    }();
    return *registry;
}

void ECCodecRegistry::Register(ECCodecType type)
{
    // Removing a same-named entry first means a replacement is ranked again and lands after its
    // equal-rank peers.
    Unregister(type.Name);
    auto at = std::upper_bound(types_.begin(), types_.end(), type.Rank,
                               [](int rank, const ECCodecType &t) { return rank < t.Rank; });
    types_.insert(at, std::move(type));
}

bool ECCodecRegistry::Unregister(const std::string &name)
{
    auto it = std::find_if(types_.begin(), types_.end(),
                           [&](const ECCodecType &t) { return t.Name == name; });
    if (it == types_.end())
        return false;
    types_.erase(it);
    return true;
}

const ECCodecType *ECCodecRegistry::Recognize(const uint8_t *bytes, int length) const
{
    if (!bytes || length != 128)
        return nullptr;
    // Entries lacking either function are skipped rather than offered.
    for (const auto &type : types_)
        if (type.Recognize && type.Create && type.Recognize(bytes, length))
            return &type;
    return nullptr;
}
