// Blocks from outside (a sink, a file) entering a collection with the
// library's codecs, then every writable field set from the same input.
// Every block kept holds its checksum, and the collection keeps exactly the
// blocks it accepted, at most 256.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "edid/ec_collection.h"
#include "edid_fuzz_support.h"

namespace {

void Add(ECCollection &collection, const uint8_t *bytes, unsigned length)
{
    const int before = collection.Count();
    const int index = collection.AddBlock(bytes, length);
    const int expected = index < 0 ? before : before + 1;
    if ((index >= 0 && index != before) || collection.Count() != expected || collection.Count() > 256)
        std::abort();
}

// 128-byte blocks end in the byte that makes their sum 0 modulo 256.
void CheckSums(const ECCollection &collection)
{
    for (int i = 0; i < collection.Count(); ++i) {
        uint8_t out[128];
        const ECRootParser *parser = collection.GetParser(i);
        if (parser->Length != 128)
            continue;
        if (parser->CopyOut(out, 128) != 128)
            std::abort();
        unsigned sum = 0;
        for (uint8_t b : out)
            sum += b;
        if (sum % 256 != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ECCollection collection([](int, const std::wstring &) {});
    for (size_t at = 0; at + 128 <= size && at < 32768; at += 128)
        Add(collection, data + at, 128);
    if (size % 128 != 0)
        Add(collection, data + size - size % 128, static_cast<unsigned>(size % 128));
    CheckSums(collection);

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

    CheckSums(collection);

    std::wstring text;
    for (size_t i = 0; i < size && i < 64; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));
    bool valid = false;
    ECCollection::ParseNumber(text, &valid);
    return 0;
}
