// Arbitrary CEA-861 blocks: byte 0 is forced to 02h so every input reaches
// the CEA-861 codec. Loading must keep every byte; every node is read;
// then the rest of the input picks nodes and values to set, as the editor
// does. After every set the block's checksum is good, and once the codec
// has re-encoded the block it has the layout Encode promises.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edid/cea861.h"
#include "edid/ec_collection.h"
#include "edid/tests/cea_layout.h"
#include "edid_fuzz_support.h"

namespace {

void Check(const ECCollection &c, const CEA861 &codec)
{
    uint8_t out[128];
    if (c.GetParser(0)->CopyOut(out, 128) != 128 || ECHelper::BlockChecksum(out) != out[127])
        std::abort();
    if (codec.Encoded() && !cea_test::LayoutProblem(out).empty())
        std::abort();
}

// A value for a set: small numbers, the edges of the ranges, or -1.
int Value(uint8_t kind, uint8_t raw)
{
    switch (kind % 4) {
    case 0: return static_cast<int8_t>(raw);
    case 1: return raw;
    case 2: return raw % 2 ? 65 : -1;
    default: return raw * 1000;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t block[128] = {};
    std::memcpy(block, data, size < 128 ? size : 128);
    block[0] = 0x02;
    block[127] = ECHelper::BlockChecksum(block);

    EdidPathIndex index;
    ECCollection c([](int, const std::wstring &) {});
    index.Attach(c);
    if (c.AddBlock(block, 128) != 0)
        std::abort();
    auto *codec = dynamic_cast<CEA861 *>(c.GetParser(0)->Codec.get());
    if (!codec)
        std::abort();
    uint8_t loaded[128];
    c.GetParser(0)->CopyOut(loaded, 128);
    if (std::memcmp(loaded, block, 128) != 0)
        std::abort(); // loading never changes a byte

    for (const auto &path : index.Paths())
        if (ECEntry *node = index.Find(path))
            ReadShown(node);

    // Three bytes per set: which node, what kind of value, the value.
    for (size_t at = 128; at + 3 <= size && at < 128 + 3 * 48; at += 3) {
        ECEntry *node = index.FindAt(data[at] % index.Count());
        if (!node || node == c.BlocksNode || (node->GetFlags() & ECT_READ_ONLY))
            continue;
        node->SetValue(ECVariant::FromInt(Value(data[at + 1], data[at + 2])));
        if ((node->GetFlags() & ECT_RETHINK_ON_SET) && node->Rethink)
            node->CallRethinkFunction();
        Check(c, *codec);
    }
    ReadSummary(c.Root.get());
    Check(c, *codec);
    return 0;
}
