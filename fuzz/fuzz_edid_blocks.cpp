// Blocks from outside (a sink, a file) entering a collection with the
// library's codecs, then every writable field set from the same input.
// A block enters when it has 128 bytes, not all zero, and the collection
// holds fewer than 256: then it is appended, else nothing changes. Every
// block held sums to 0 modulo 256, and a version 1.x base block counts the
// blocks after the first, before and after the fields are set.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "edid/ec_collection.h"
#include "edid/vesa_edid.h"
#include "edid_fuzz_support.h"

namespace {

void Add(ECCollection &collection, const uint8_t *bytes, unsigned length)
{
    const int before = collection.Count();
    const bool empty = std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
    const bool taken = length == 128 && !empty && before < 256;
    const int index = collection.AddBlock(bytes, length);
    if (index != (taken ? before : -1) || collection.Count() != before + (taken ? 1 : 0))
        std::abort();
}

bool Bytes(const ECCollection &collection, int i, uint8_t (&out)[128])
{
    return collection.GetParser(i)->CopyOut(out, 128) == 128;
}

// The version 1.x base blocks: their extension count follows the collection.
// (Choosing a version for a block of another major version builds its count
// field but does not rewrite the byte, so only these are held to it.)
std::vector<int> CountingBlocks(const ECCollection &collection)
{
    std::vector<int> out;
    for (int i = 0; i < collection.Count(); ++i) {
        uint8_t b[128];
        if (Bytes(collection, i, b) && VESA_EDID::Recognize(b, 128) && b[18] == 1)
            out.push_back(i);
    }
    return out;
}

void Check(const ECCollection &collection, int count, const std::vector<int> &counting)
{
    if (collection.Count() != count)
        std::abort();
    for (int i = 0; i < count; ++i) {
        uint8_t out[128];
        if (!Bytes(collection, i, out))
            std::abort();
        unsigned sum = 0;
        for (uint8_t b : out)
            sum += b;
        if (sum % 256 != 0)
            std::abort();
        if (std::find(counting.begin(), counting.end(), i) != counting.end() && out[126] != count - 1)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EdidPathIndex index;
    ECCollection collection([](int, const std::wstring &) {});
    index.Attach(collection);
    for (size_t at = 0; at + 128 <= size && at < 32768; at += 128)
        Add(collection, data + at, 128);
    if (size % 128 != 0)
        Add(collection, data + size - size % 128, static_cast<unsigned>(size % 128));
    const int count = collection.Count();
    const std::vector<int> counting = CountingBlocks(collection);
    Check(collection, count, counting);

    const auto &paths = index.Paths();
    ReadSummary(collection.Root.get());

    size_t next = 0;
    for (const auto &path : paths) {
        ECEntry *node = index.Find(path);
        if (!node || node == collection.BlocksNode || (node->GetFlags() & ECT_READ_ONLY))
            continue;
        ReadShown(node);
        int value = size ? static_cast<int8_t>(data[next++ % size]) : 0;
        SetAsTheEditorDoes(collection, node, ECVariant::FromInt(value));
    }

    Check(collection, count, counting);

    std::wstring text;
    for (size_t i = 0; i < size && i < 64; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));
    bool valid = false;
    ECCollection::ParseNumber(text, &valid);
    return 0;
}
