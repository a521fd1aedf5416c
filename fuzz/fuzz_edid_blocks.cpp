// Blocks from outside (a sink, a file) entering a collection with the
// library's codecs, then every writable field set from the same input.
#include <cstdint>
#include <string>
#include <vector>

#include "edid/ec_collection.h"
#include "edid_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ECCollection collection([](int, const std::wstring &) {});
    for (size_t at = 0; at + 128 <= size && at < 32768; at += 128)
        collection.AddBlock(data + at, 128);
    if (size % 128 != 0)
        collection.AddBlock(data + size - size % 128, static_cast<unsigned>(size % 128));

    EdidPathIndex index(collection.Root.get());
    const std::vector<std::wstring> paths = index.Paths();
    collection.Root->GetSummary();

    size_t next = 0;
    for (const auto &path : paths) {
        ECEntry *node = index.Find(path);
        if (!node || node == collection.BlocksNode || (node->GetFlags() & ECT_READ_ONLY))
            continue;
        node->FormatByKind();
        int value = size ? static_cast<int8_t>(data[next++ % size]) : 0;
        node->SetValue(ECVariant::FromInt(value));
        if ((node->GetFlags() & ECT_RETHINK_ON_SET) && node->Rethink)
            node->CallRethinkFunction();
    }

    std::wstring text;
    for (size_t i = 0; i < size && i < 64; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));
    bool valid = false;
    ECCollection::ParseNumber(text, &valid);
    return 0;
}
