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
    ECVariant v;
    if ((sum & 0xFF) == 0)
        v.SetText(kv::formatC(L"Good (%.2Xh)", data[127]));
    else
        v.SetText(kv::formatC(L"Bad (Expected %.2Xh, Got %.2Xh)", BlockChecksum(data), data[127]));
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
