/*
 * Field handlers shared by the block codecs. Bit and reserved-mask handlers read and write one
 * byte chosen by Data, with param as the bit index or mask. Checksums are summed eight bytes at a
 * time and shown through a compile-time table of "Good" texts. The row builders wrap a table row
 * in getter and setter lambdas that hold a pointer to the row, and every stored value ends in
 * Encode. Messages are widened from Windows-1252 before they reach a node.
 */
#include "edid/ec_helper.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "edid/ec_entry.h"
#include "edid/ec_text.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

void ECHelper::GetName(char *, int) {}

ECVariant ECHelper::GetBit(int param, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    // Only the low three bits of param pick the bit, so param 9 reads bit 1.
    v.SetBool(((*data >> (param & 7)) & 1) != 0);
    return v;
}

void ECHelper::SetBit(int param, uint8_t *data, EntryInfo *, ECVariant value)
{
    // The old bit is cleared, then the low bit of Int is ORed in: byte 0b1010, bit 1, Int 0 gives
    // 0b1000.
    const int bit = param & 7;
    *data = static_cast<uint8_t>((*data & ~(1u << bit)) | ((value.Int & 1u) << bit));
}

ECVariant ECHelper::GetReservedState(int param, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    // param is a mask, not a bit index: any masked bit that is set reads "Bad".
    v.SetText((*data & param) != 0 ? L"Bad" : L"Good");
    return v;
}

void ECHelper::ClearReserved(int param, uint8_t *data, EntryInfo *, ECVariant)
{
    *data = static_cast<uint8_t>(*data & ~param);
}

namespace {

// The sum of a block's 128 bytes, eight at a time: every set of a field
// reads the checksum twice and writes it once.
unsigned SumOfBlock(const uint8_t *block)
{
    uint64_t lanes = 0; // four 16-bit sums, each at most 16 * 2 * 255
    for (int i = 0; i < 128; i += 8) {
        uint64_t word;
        std::memcpy(&word, block + i, 8);
        // The mask keeps the even bytes and the shift brings in the odd ones, each into its own
        // 16-bit lane. A lane gets two bytes per word over 16 words, at most 8160, so no carry
        // spills into the next lane.
        lanes += (word & 0x00FF00FF00FF00FFu) + ((word >> 8) & 0x00FF00FF00FF00FFu);
    }
    // Folding the four lanes gives the full byte sum, at most 128 * 255 = 32640.
    return static_cast<unsigned>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
}

// The last byte that makes a block sum to 0, given the sum of the others.
uint8_t ChecksumFor(unsigned others)
{
    // The result is the two's-complement of the low byte: others ending in 0x5A give 0xA6, and a
    // multiple of 256 gives 0.
    return static_cast<uint8_t>((256 - (others & 0xFF)) & 0xFF);
}

} // namespace

uint8_t ECHelper::BlockChecksum(const uint8_t *block)
{
    // The full sum includes block[127], so taking it away cannot wrap and leaves the sum of bytes
    // 0-126.
    return ChecksumFor(SumOfBlock(block) - block[127]);
}

namespace {

// "Good (XXh)" for every checksum byte, made at compile time: a good sum is
// what a block shows after every change, and a literal is borrowed, not
// copied (ec_value_text.h).
struct GoodChecksumTexts {
    // Ten visible characters plus a zero terminator per entry.
    wchar_t text[256][11] = {};
};

constexpr GoodChecksumTexts MakeGoodChecksumTexts()
{
    GoodChecksumTexts t;
    for (int b = 0; b < 256; ++b) {
        const wchar_t good[] = L"Good (XXh)";
        for (int i = 0; i < 10; ++i)
            t.text[b][i] = good[i];
        // The two hex digits overwrite "XX", which starts at index 6 after "Good (".
        ECPutHexByte(&t.text[b][6], static_cast<uint8_t>(b));
    }
    return t;
}

// Static storage lets GetChecksum hand out a view into the table rather than a built string.
constexpr GoodChecksumTexts kGoodChecksumTexts = MakeGoodChecksumTexts();

} // namespace

ECVariant ECHelper::GetChecksum(int, uint8_t *data, EntryInfo *)
{
    const unsigned sum = SumOfBlock(data);
    ECVariant v;
    // A block whose bytes, checksum included, sum to 0 modulo 256 is good; the text shows the
    // stored byte.
    if ((sum & 0xFF) == 0) {
        v.SetText(std::wstring_view(kGoodChecksumTexts.text[data[127]], 10));
        return v;
    }
    // Otherwise both the byte that would make the sum 0 and the stored byte are reported.
    v.Text.SetBadChecksum(ChecksumFor(sum - data[127]), data[127]);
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
    // Data is the block's start, so the handlers see all 128 bytes.
    auto *node = new ECEntry(tree, blockNode, info, block, 0);
    node->AddDependency(contentPattern);
    return node;
}

ECEntry *ECHelper::Add(ECEntry *parent, EntryInfo *info, uint8_t *data, int param, ECRethinkFn rethink)
{
    return new ECEntry(Tree, parent, info, data, param, std::move(rethink));
}

void ECHelper::SetBitEncode(int param, uint8_t *data, EntryInfo *info, ECVariant value)
{
    SetBit(param, data, info, std::move(value));
    Encode();
}

void ECHelper::ClearReservedEncode(int param, uint8_t *data, EntryInfo *info, ECVariant value)
{
    ClearReserved(param, data, info, std::move(value));
    Encode();
}

ECEntry *ECHelper::AddIntField(ECEntry *parent, const IntField &row, uint8_t *data)
{
    const IntField *f = &row;
    ECGetter getter = [f](int, uint8_t *d, EntryInfo *) {
        // The row is captured by pointer. The shown value is raw * Scale + Offset: raw 10, Scale
        // 2, Offset 5 shows 25.
        return ECVariant::FromInt(static_cast<int>(ECReadField(f->Bits, d)) * f->Scale + f->Offset);
    };
    ECSetter setter = [this, f](int, uint8_t *d, EntryInfo *, ECVariant v) {
        // The range applies to the shown value; a refused value leaves the bytes as they were and
        // skips Encode.
        if (v.Int < f->Min || v.Int > f->Max) {
            Message(f->Refusal ? std::string(f->Refusal)
                               : kv::formatC("Out of range - Possible range %d-%d", f->Min, f->Max),
                    EC_MSG_ERROR);
            return;
        }
        // The inverse of the getter: 25 stores (25 - 5) / 2 = 10, and integer division truncates
        // values that fall between steps.
        ECWriteField(f->Bits, d, static_cast<uint32_t>((v.Int - f->Offset) / f->Scale));
        Encode();
    };
    return Add(parent, MakeEntryInfo(row.Kind, row.Name, row.Format, row.Hint, std::move(setter), std::move(getter)),
               data);
}

ECEntry *ECHelper::AddListField(ECEntry *parent, const ListField &row, uint8_t *data)
{
    const ListField *r = &row;
    ECGetter getter = [r](int, uint8_t *d, EntryInfo *) {
        return ECVariant::FromText(LineOrReserved(r->Choices, ECReadField(r->Bits, d)));
    };
    ECSetter setter = [this, r](int, uint8_t *d, EntryInfo *, ECVariant v) {
        // Int is taken as a line index into Choices.
        if (v.Int < 0 || static_cast<size_t>(v.Int) >= ECLineCount(r->Choices))
            return; // nothing chosen
        ECWriteField(r->Bits, d, static_cast<uint32_t>(v.Int));
        Encode();
    };
    return Add(parent, MakeEntryInfo(ECT_LIST, row.Name, row.Choices, row.Hint, std::move(setter), std::move(getter)),
               data + row.Byte);
}

std::wstring_view ECHelper::LineOrReserved(const wchar_t *choices, uint32_t code)
{
    std::wstring_view line;
    return ECLineAt(choices, code, &line) ? line : std::wstring_view(L"RESERVED");
}

ECEntry *ECHelper::AddBitField(ECEntry *parent, const wchar_t *name, const wchar_t *format, uint8_t *data, int bit)
{
    return Add(parent,
               MakeEntryInfo(ECT_BIT, name, format, L"", ECBindSetter<&ECHelper::SetBitEncode>(this), &ECHelper::GetBit),
               data, bit);
}

ECEntry *ECHelper::AddReservedMask(ECEntry *parent, const wchar_t *name, uint8_t *data, uint8_t mask)
{
    return Add(parent,
               MakeEntryInfo(ECT_ACTION, name, L"", L"", ECBindSetter<&ECHelper::ClearReservedEncode>(this),
                             &ECHelper::GetReservedState),
               data, mask);
}

ECEntry *ECHelper::AddReservedBits(ECEntry *parent, uint8_t *data, const uint8_t *masks)
{
    ECGetter getter = [masks](int, uint8_t *d, EntryInfo *) {
        // Each of the three bytes is tested against its own mask.
        const bool bad = (d[0] & masks[0]) || (d[1] & masks[1]) || (d[2] & masks[2]);
        return ECVariant::FromText(bad ? L"Bad" : L"Good");
    };
    ECSetter setter = [this, masks](int, uint8_t *d, EntryInfo *, ECVariant) {
        for (int i = 0; i < 3; ++i)
            d[i] = static_cast<uint8_t>(d[i] & ~masks[i]);
        Encode();
    };
    return Add(parent, MakeEntryInfo(ECT_ACTION, L"Reserved bits", L"", L"", std::move(setter), std::move(getter)),
               data);
}

void ECHelper::PostToNode(ECEntry *node, std::string_view text, int level)
{
    if (!node)
        return;
    // Widened into storage kept between messages, as a setter that refuses
    // a value posts one on every set. A message posted while a handler is
    // still reading another gets storage of its own.
    static thread_local std::wstring kept;
    static thread_local bool reading = false;
    // A message sent while a handler is still reading kept would otherwise clear that text under
    // it, so a nested call gets a string of its own.
    if (reading) {
        node->SendMessage(level, kv::cp1252ToWide(text));
        return;
    }
    struct Reading {
        Reading() { reading = true; }
        ~Reading() { reading = false; }
    } guard;
    kept.clear();
    kv::appendCp1252ToWide(kept, text);
    node->SendMessage(level, kept);
}

void ECHelper::WriteName(char *buffer, int size, const std::wstring &name)
{
    if (!buffer || size <= 0)
        return;
    const std::string text = kv::wideToCp1252(name);
    // One character is kept back for the terminator: size 4 and "Hello" write "Hel" and a 0.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}
