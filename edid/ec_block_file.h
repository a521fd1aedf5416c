// Block-collection files without any file access: the hex-dump reader and
// writer and the raw layout. The library instance (ec_primary.h) does the
// file handling and reporting around them.
//
// Hex dump: 8-bit text, CR LF line ends, one commented name line and 16
// lines of 8 bytes per block:
//   ;Created with Korvane EDID Editor library
//
//   ;0 - <block name>:
//   $00 - 00 ff ff ff  ff ff ff 00
//   ...
//
//   ;End of file
// The reader takes more than the writer gives: ";" and "//" comments to the
// line end, a "$" address (its two digits are not data), digits in either
// case, "0x" prefixes, anything else as separator.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

class ECCollection;

// A raw file holds at most 256 blocks.
inline constexpr int EC_MAX_FILE_BYTES = 32768;
// A hex dump holds at most this many digits (256 blocks).
inline constexpr int EC_MAX_DUMP_DIGITS = 2 * EC_MAX_FILE_BYTES;
// A hex-dump file is read up to this size: 256 blocks with a comment on
// every line and "0x" before every byte stay far below it, and a device or
// endless stream picked by mistake cannot keep the reader going.
inline constexpr int EC_MAX_DUMP_FILE_BYTES = 4 << 20;
// Room a parse target needs: one digit past the limit is still stored.
inline constexpr int EC_DUMP_BUFFER_SIZE = EC_MAX_FILE_BYTES + 2;
// Room enough for the digits of a text of length characters: a digit is one
// character, so a short text needs far less than a full file.
constexpr size_t ECDumpRoom(size_t length)
{
    constexpr size_t full = EC_DUMP_BUFFER_SIZE;
    return length / 2 + 1 < full ? length / 2 + 1 : full;
}

// Reads a hex dump in pieces of any size, so a file need not be held whole.
// Digits go to out, two per byte, high nibble first; out must be zeroed and
// hold EC_DUMP_BUFFER_SIZE bytes, or ECDumpRoom of the characters fed.
// Reading stops for good once more than EC_MAX_DUMP_DIGITS digits were seen.
class ECHexDumpParser {
public:
    explicit ECHexDumpParser(uint8_t *out) : out_(out) {}

    // Returns false once the digit limit is exceeded (the rest is ignored).
    bool Feed(const char *text, size_t length);
    // Ends the text: a "0" at the very end is a digit.
    void Finish();

    int Digits() const { return digits_; }
    bool Overflowed() const { return digits_ > EC_MAX_DUMP_DIGITS; }

private:
    void Char(char c);
    void Digit(int value);

    uint8_t *out_;
    int digits_ = 0;
    int skip_ = 0;
    // A "0" or "/" waits for the next character to decide what it is.
    bool pendingZero_ = false;
    bool pendingSlash_ = false;
};

// Whole-text form: the number of digits stored (EC_MAX_DUMP_DIGITS + 1 when
// the text holds more); *overflow tells whether it did. Null text or a
// negative length read nothing.
int ECParseHexDump(uint8_t *out, const char *text, int length, bool *overflow = nullptr);

enum class ECBlockFileKind {
    Raw,         // ".bin", any case
    HexDump,     // ".ecd" or no extension
    UnknownDump, // any other extension: read as a hex dump after a warning
};

// Kind of a file from its name (the extension of the last path component).
ECBlockFileKind ECBlockFileKindOf(const std::string &fileName);
// Whether a name is saved raw; anything else is saved as a hex dump.
inline bool ECSavesRaw(const std::string &fileName)
{
    return ECBlockFileKindOf(fileName) == ECBlockFileKind::Raw;
}

// The hex dump of every block of the collection (8-bit text).
std::string ECWriteHexDump(const ECCollection &collection);
// The 128 bytes of every block, in order.
std::string ECWriteRawBlocks(const ECCollection &collection);
