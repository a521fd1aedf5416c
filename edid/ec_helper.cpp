#include "edid/ec_helper.h"

#include <algorithm>
#include <cstring>

#include "edid/ec_entry.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

void ECHelper::GetName(char *, int) {}

ECVariant ECHelper::GetBit(int param, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    v.SetBool(((*data >> (param & 7)) & 1) != 0);
    return v;
}

void ECHelper::SetBit(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    const int bit = param & 7;
    *data = static_cast<uint8_t>((*data & ~(1u << bit)) | ((value.Int & 1u) << bit));
}

ECVariant ECHelper::GetReservedState(int param, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    v.SetText((*data & param) != 0 ? L"Bad" : L"Good");
    return v;
}

void ECHelper::ClearReserved(int param, uint8_t *data, EntryInfo *, ECVariant)
{
    *data = static_cast<uint8_t>(*data & ~param);
}

uint8_t ECHelper::BlockChecksum(const uint8_t *block)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += block[i];
    return static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF);
}

ECVariant ECHelper::GetChecksum(int, uint8_t *data, EntryInfo *)
{
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += data[i];
    // Read after every change of the block: written straight, not through printf.
    auto hex = [](std::wstring &out, uint8_t byte) {
        static const wchar_t digits[] = L"0123456789ABCDEF";
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
        out.push_back(L'h');
    };
    std::wstring text;
    text.reserve(32);
    if ((sum & 0xFF) == 0) {
        text.append(L"Good (");
    } else {
        text.append(L"Bad (Expected ");
        hex(text, BlockChecksum(data));
        text.append(L", Got ");
    }
    hex(text, data[127]);
    text.push_back(L')');
    ECVariant v;
    v.SetText(std::move(text));
    return v;
}

void ECHelper::SetChecksum(int, uint8_t *data, EntryInfo *, ECVariant)
{
    data[127] = BlockChecksum(data);
}

ECVariant ECHelper::GetZero(int, uint8_t *, EntryInfo *)
{
    ECVariant v;
    v.SetInt(0);
    return v;
}

ECEntry *ECHelper::AddChecksumField(ECTreeView *tree, ECEntry *blockNode, uint8_t *block,
                                    const std::wstring &contentPattern)
{
    EntryInfo *info = MakeEntryInfo(ECT_ACTION | ECT_REWRITE_ON_DEPEND, L"Checksum", L"", L"",
                                    &ECHelper::SetChecksum, &ECHelper::GetChecksum);
    auto *node = new ECEntry(tree, blockNode, info, block, 0);
    node->AddDependency(contentPattern);
    return node;
}

void ECHelper::PostToNode(ECEntry *node, const std::string &text, int level)
{
    if (node)
        node->SendMessage(level, kv::cp1252ToWide(text));
}

void ECHelper::WriteName(char *buffer, int size, const std::wstring &name)
{
    if (!buffer || size <= 0)
        return;
    const std::string text = kv::wideToCp1252(name);
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}
