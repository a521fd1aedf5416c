// Arbitrary 128-byte base blocks: the header is forced so every input
// reaches the base block codec. Every field is read and set to the value it
// shows, as the editor does, and each descriptor is switched through every
// kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "edid/display_descriptor.h"
#include "edid/ec_collection.h"
#include "edid/ec_shown_value.h"
#include "edid_fuzz_support.h"
#include "platform/c_format.h"

namespace {

void SetShown(const ECCollection &collection, ECEntry *node)
{
    ECVariant value;
    if (ECShownValue(node, &value))
        SetAsTheEditorDoes(collection, node, std::move(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t block[128] = {};
    std::memcpy(block, data, size < 128 ? size : 128);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(block, header, 8);

    EdidPathIndex index;
    ECCollection c([](int, const std::wstring &) {});
    index.Attach(c);
    if (c.AddBlock(block, 128) != 0)
        std::abort(); // a block with the header is always a base block

    // Every node is read as it comes, then set when it can be; the root's
    // summary reads the whole tree once the sets are done.
    for (const auto &path : index.Paths()) {
        ECEntry *node = index.Find(path);
        if (!node)
            continue;
        ReadShown(node);
        if (!(node->GetFlags() & ECT_READ_ONLY) && node != c.BlocksNode)
            SetShown(c, node);
    }

    // Input beyond the block picks kinds for the descriptors.
    for (size_t i = 128; i < size && i < 136; ++i) {
        ECEntry *top = index.Find(kv::formatC(L":/0/Version/18-Byte data blocks/Descriptor %d", int(i % 4) + 1));
        if (!top)
            break;
        top->SetValue(ECVariant::FromInt(static_cast<int8_t>(data[i]) % 13));
        top->CallRethinkFunction();
        ReadSummary(top);
    }

    ReadSummary(c.Root.get());

    uint8_t out[128];
    if (c.GetParser(0)->CopyOut(out, 128) != 128 || ECHelper::BlockChecksum(out) != out[127])
        std::abort();
    return 0;
}
