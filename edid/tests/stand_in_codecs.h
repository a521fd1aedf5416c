// Minimal block codecs for the block-file and host-interface tests: they
// recognise the four standard block kinds by their first bytes and decode
// nothing, so file handling can be tested whatever codecs the library has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edid/ec_registry.h"

namespace blockfile_test {

// Adds the stand-ins to the library's own registry, ranked after every real
// codec, so blocks of the four kinds are always recognised. Idempotent.
void EnsureStandInCodecs();

// A private registry: the stand-ins named "Base", "Extension", "Map" and
// "DisplayID"; a "Chatty" codec for blocks starting 0x55 that, while being
// built, sends one message of each level 16, 32, 48, 49 and 50 (text
// "level <n>"); and a "Fragile" codec for blocks starting 0x66 whose field
// follows the block count and throws while FragileThrows is set.
const ECCodecRegistry &FileTestRegistry();
extern bool FragileThrows;

// A base block with a correct checksum; seed varies bytes 8-126.
std::vector<uint8_t> BaseBlock(uint8_t seed = 0);
// A 128-byte block starting with tag, the rest filled from seed, checksum correct.
std::vector<uint8_t> TaggedBlock(uint8_t tag, uint8_t seed = 0);

} // namespace blockfile_test
