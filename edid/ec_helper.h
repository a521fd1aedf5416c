// Base of every block codec, and the field handlers all codecs share.
//
// A codec builds its block's nodes under the collection root handed to it,
// points their Data into the block's live bytes, and deletes its top node
// (and so its sub-tree) in its destructor. Its messages go through Message
// to its top node, which passes them up to the collection:
//   void MyCodec::Message(std::string_view text, int level)
//   { PostToNode(Root, text, level); }
// Codecs send EC_MSG_ERROR when a setter refuses a value (naming the
// permitted range, bytes left unchanged) and EC_MSG_WARNING when a value is
// stored with reduced precision.
//
// A plain field is one row of a table: AddIntField, AddListField,
// AddBitField and the reserved-bit checks make its node from the row, read
// and write it through the shared bit-field functions (ec_bit_field.h), and
// end every stored value in Encode. Fields with rules of their own keep
// their own getter and setter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edid/ec_bit_field.h"
#include "edid/ec_variant.h"
#include "edid/ec_view.h"

class ECEntry;

class ECHelper {
public:
    explicit ECHelper(ECTreeView *tree = nullptr) : Tree(tree) {}
    virtual ~ECHelper() = default;
    // text is 8-bit (Windows-1252).
    virtual void Message(std::string_view text, int level) = 0;
    // Writes the codec's display name, at most size - 1 characters and a 0;
    // by default writes nothing.
    virtual void GetName(char *buffer, int size);

    // Shared field handlers; param and data as the node hands them over.
    // Bit param (0-7) of the byte at data, as a boolean.
    static ECVariant GetBit(int param, uint8_t *data, EntryInfo *info);
    // Clears bit param, then ORs in the value's Int (0 or 1).
    static void SetBit(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    // "Bad" when any bit of mask param is set in the byte, else "Good".
    static ECVariant GetReservedState(int param, uint8_t *data, EntryInfo *info);
    // Clears the bits of mask param; the value is ignored.
    static void ClearReserved(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    // Checksum state of the 128-byte block at data: "Good (5Ah)" or
    // "Bad (Expected <correct>h, Got <stored>h)".
    static ECVariant GetChecksum(int param, uint8_t *data, EntryInfo *info);
    // Byte 127 = the value that makes the block sum to 0; the value is ignored.
    static void SetChecksum(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    static ECVariant GetZero(int param, uint8_t *data, EntryInfo *info);

    // The checksum byte that makes bytes 0-127 of block sum to 0 modulo 256.
    static uint8_t BlockChecksum(const uint8_t *block);

    // Builds the usual checksum field of a block under blockNode: "Checksum",
    // ECT_ACTION with ECT_REWRITE_ON_DEPEND, recomputed on any change of a
    // path matching contentPattern (for example "*" + block path + "/Version*").
    static ECEntry *AddChecksumField(ECTreeView *tree, ECEntry *blockNode, uint8_t *block,
                                     const std::wstring &contentPattern);

    // A node under parent in the codec's tree.
    ECEntry *Add(ECEntry *parent, EntryInfo *info, uint8_t *data, int param = 0, ECRethinkFn rethink = nullptr);

    // Called by the row setters once they stored a value: a codec that edits
    // copies of its block re-assembles it here. Nothing by default.
    virtual void Encode() {}

    // An integer field: the value shown is raw * Scale + Offset; a value
    // outside Min-Max is refused with Refusal (default "Out of range -
    // Possible range Min-Max"). Kind ECT_HEX with a Format shows it in hex.
    struct IntField {
        const wchar_t *Name;
        const wchar_t *Hint;
        ECBitField Bits;
        int Min;
        int Max;
        int Scale = 1;
        int Offset = 0;
        const char *Refusal = nullptr;
        int Kind = ECT_INT;
        const wchar_t *Format = L"";
    };
    // A node for row over the bytes at data. row must outlive the node (a
    // static table).
    ECEntry *AddIntField(ECEntry *parent, const IntField &row, uint8_t *data);

    // A choice list over Bits of byte Byte; codes without a line read
    // "RESERVED", a choice outside the list writes nothing.
    struct ListField {
        const wchar_t *Name;
        const wchar_t *Hint;
        const wchar_t *Choices;
        int Byte;
        ECBitField Bits; // Data = the byte
    };
    // A node for row over the bytes from data (its Data is data + Byte). row
    // must outlive the node.
    ECEntry *AddListField(ECEntry *parent, const ListField &row, uint8_t *data);
    // Line code of choices, or "RESERVED" when it has no such line.
    static std::wstring_view LineOrReserved(const wchar_t *choices, uint32_t code);

    // A check box over bit of the byte at data, written with SetBitEncode.
    ECEntry *AddBitField(ECEntry *parent, const wchar_t *name, const wchar_t *format, uint8_t *data, int bit);
    // An action over the byte at data: "Bad" while any bit of mask is set;
    // Re-calculate clears them (ClearReservedEncode).
    ECEntry *AddReservedMask(ECEntry *parent, const wchar_t *name, uint8_t *data, uint8_t mask);
    // "Reserved bits" over data[0..2]: "Bad" while any bit of masks is set;
    // Re-calculate clears them and encodes. masks must outlive the node.
    ECEntry *AddReservedBits(ECEntry *parent, uint8_t *data, const uint8_t *masks);

    // SetBit and ClearReserved, then Encode.
    void SetBitEncode(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    void ClearReservedEncode(int param, uint8_t *data, EntryInfo *info, ECVariant value);

    // The tree the codec's nodes show in; null when headless.
    ECTreeView *Tree = nullptr;

protected:
    // Hands an 8-bit message to node (normally the codec's top node).
    static void PostToNode(ECEntry *node, std::string_view text, int level);
    // GetName's work: name as 8-bit text, at most size - 1 characters and a 0.
    static void WriteName(char *buffer, int size, const std::wstring &name);
};
