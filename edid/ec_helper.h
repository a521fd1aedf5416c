// Base of every block codec, and the field handlers all codecs share.
//
// A codec builds its block's nodes under the collection root handed to it,
// points their Data into the block's live bytes, and deletes its top node
// (and so its sub-tree) in its destructor. Its messages go through Message
// to its top node, which passes them up to the collection:
//   void MyCodec::Message(const std::string &text, int level)
//   { PostToNode(Root, text, level); }
// Codecs send EC_MSG_ERROR when a setter refuses a value (naming the
// permitted range, bytes left unchanged) and EC_MSG_WARNING when a value is
// stored with reduced precision.
#pragma once

#include <cstdint>
#include <string>

#include "edid/ec_variant.h"
#include "edid/ec_view.h"

class ECEntry;

class ECHelper {
public:
    virtual ~ECHelper() = default;
    // text is 8-bit (Windows-1252).
    virtual void Message(const std::string &text, int level) = 0;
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

protected:
    // Hands an 8-bit message to node (normally the codec's top node).
    static void PostToNode(ECEntry *node, const std::string &text, int level);
    // GetName's work: name as 8-bit text, at most size - 1 characters and a 0.
    static void WriteName(char *buffer, int size, const std::wstring &name);
};
