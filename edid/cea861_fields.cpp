// Field handlers shared by the data-block content: bytes, identifiers and
// payload sizes. Data is the field's byte inside a slot; every setter that
// stores a value re-encodes.
#include "edid/cea861.h"

#include "platform/c_format.h"

namespace {

// Bits 4-0 of a data block header.
const ECBitField kPayloadSize = {{{0, 0, 5, 0}}};
// Three pieces assemble one 24-bit value: byte 0 supplies bits 7-0, byte 1 bits 15-8 and byte 2
// bits 23-16, so the bytes 03 0C 00 read as 0x000C03.
const ECBitField kOui = {{{0, 0, 8, 0}, {1, 0, 8, 8}, {2, 0, 8, 16}}};

} // namespace

ECVariant CEA861::GetByte(int, uint8_t *data, EntryInfo *)
{
    // The result is the shared Scratch member, loaded with the byte that data points at.
    Scratch.SetInt(*data);
    return Scratch;
}

void CEA861::SetByte(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // An out-of-range value leaves the byte unchanged and skips Encode.
    if (value.Int < 0 || value.Int > 255) {
        Message("Out of range - Possible range 0-255", EC_MSG_ERROR);
        return;
    }
    *data = static_cast<uint8_t>(value.Int);
    Encode();
}

ECVariant CEA861::GetOui(int, uint8_t *data, EntryInfo *)
{
    Scratch.SetInt(static_cast<int>(ECReadField(kOui, data)));
    return Scratch;
}

void CEA861::SetOui(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // The bound is the largest value the three bytes of kOui can hold.
    if (value.Int < 0 || value.Int > 0xFFFFFF) {
        Message("Out of range - Possible range 0-16777215", EC_MSG_ERROR);
        return;
    }
    ECWriteField(kOui, data, static_cast<uint32_t>(value.Int));
    Encode();
}

ECVariant CEA861::GetPayloadSize(int, uint8_t *data, EntryInfo *)
{
    Scratch.SetInt(static_cast<int>(ECReadField(kPayloadSize, data)));
    return Scratch;
}

void CEA861::SetPayloadSize(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // Unlike the other setters, this one does not call Encode itself.
    if (value.Int < 4 || value.Int > 31) {
        Message("Out of range - Possible range 4-31", EC_MSG_ERROR);
        return;
    }
    ECWriteField(kPayloadSize, data, static_cast<uint32_t>(value.Int));
}

void CEA861::AddVendorIdAndPayload(ECEntry *node, const wchar_t *idName, uint8_t *id, ECRethinkFn build)
{
    // The identifier node is bound to id. The size node is bound to the header byte node->Data
    // with param 0, and build serves as its rethink.
    Add(node,
        MakeEntryInfo(ECT_HEX, idName, L"%.6x", L"0-16777215", ECBindSetter<&CEA861::SetOui>(this),
                      ECBindGetter<&CEA861::GetOui>(this)),
        id);
    ECEntry *size = Add(node,
                        MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Payload size", L"",
                                      L"0-27 bytes", ECBindSetter<&CEA861::SetPayloadSize>(this),
                                      ECBindGetter<&CEA861::GetPayloadSize>(this)),
                        node->Data, 0, build);
    // Calling build once here creates the payload byte children straight away, before any size is
    // set.
    build(size);
}

void CEA861::BuildPayloadBytes(ECEntry *node, int first)
{
    node->DeleteChilds();
    Encode();
    uint8_t *block = node->Data;
    const int length = static_cast<int>(ECReadField(kPayloadSize, block));
    // Adds one node for each byte from first to L inclusive: with first 4 and L 6, nodes Payload
    // Byte 0-2 sit on bytes 4-6. When L is below first, no node is added.
    for (int i = 0; first + i <= length; ++i)
        Add(node,
            MakeEntryInfo(ECT_INT, kv::formatC(L"Payload Byte %d", i), L"", L"",
                          ECBindSetter<&CEA861::SetByte>(this), ECBindGetter<&CEA861::GetByte>(this)),
            block + first + i);
}
