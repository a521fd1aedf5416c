/*
 * Turns hex-dump text into bytes with a per-character state machine, tells a file's kind from its
 * name, and writes a collection either as hex-dump text or as raw 128-byte blocks. ECParseHexDump
 * feeds the whole text to an ECHexDumpParser and then calls Finish. That order matters, because a
 * "0" is held back until the next character shows whether it begins a "0x" prefix. Both writers
 * take each block's bytes from CopyOut.
 */
#include "edid/ec_block_file.h"

#include "edid/ec_collection.h"
#include "platform/c_format.h"
#include "platform/hex_digit.h"

namespace {

std::string AsciiLower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

bool ECHexDumpParser::Feed(const char *text, size_t length)
{
    // A null text reads nothing and only reports the present state.
    if (!text)
        return !Overflowed();
    for (size_t i = 0; i < length; ++i) {
        if (Overflowed())
            return false;
        // Once the limit is passed, the rest of the text is not looked at.
        Char(text[i]);
    }
    return !Overflowed();
}

void ECHexDumpParser::Finish()
{
    // A trailing "0" has no following character to decide it, so it is counted as a digit here.
    if (pendingZero_ && !Overflowed())
        Digit(0);
    pendingZero_ = false;
    pendingSlash_ = false;
}

void ECHexDumpParser::Char(char c)
{
    if (pendingZero_) {
        pendingZero_ = false;
        // "0x" is a prefix, not a digit.
        if (c != 'x') {
            Digit(0);
            if (Overflowed())
                return;
        }
    }
    if (pendingSlash_) {
        pendingSlash_ = false;
        if (c == '/')
            skip_ = INT_MAX;
    }
    switch (c) {
    case '\r':
    case '\n':
        skip_ = 0;
        return;
    case ';':
        skip_ = INT_MAX;
        return;
    case '/':
        pendingSlash_ = true;
        return;
    case '$':
        // skip_ counts digits to drop, not characters. For "$08", the zero and the eight are both
        // dropped, and the address never reaches out_. INT_MAX drops digits until a line end
        // resets it.
        skip_ = 2;
        return;
    case '0':
        pendingZero_ = true;
        return;
    default:
        break;
    }
    const int value = kv::hexDigitValue(c);
    if (value >= 0)
        Digit(value);
}

void ECHexDumpParser::Digit(int value)
{
    if (skip_ > 0) {
        --skip_;
        return;
    }
    // Even digits set the high nibble and overwrite the byte; odd ones OR in the low nibble. For
    // example, "a5" gives 0xA0 and then 0xA5. Digits past the buffer are still counted, so
    // Overflowed can see them.
    const int at = digits_ / 2;
    if (at < EC_DUMP_BUFFER_SIZE) {
        if (digits_ % 2 == 0)
            out_[at] = static_cast<uint8_t>(value << 4);
        else
            out_[at] = static_cast<uint8_t>(out_[at] | value);
    }
    ++digits_;
}

int ECParseHexDump(uint8_t *out, const char *text, int length, bool *overflow)
{
    if (overflow)
        *overflow = false;
    if (!out || !text || length < 0)
        return 0;
    ECHexDumpParser parser(out);
    parser.Feed(text, static_cast<size_t>(length));
    parser.Finish();
    if (overflow)
        *overflow = parser.Overflowed();
    // The result counts digits, so the bytes filled are half of it.
    return parser.Digits();
}

ECBlockFileKind ECBlockFileKindOf(const std::string &fileName)
{
    // Only '/' separates path parts here. A name without a dot in its last part, such as
    // "dir.x/file", counts as a hex dump.
    const size_t slash = fileName.find_last_of('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos)
        return ECBlockFileKind::HexDump;
    const std::string extension = AsciiLower(base.substr(dot));
    if (extension == ".bin")
        return ECBlockFileKind::Raw;
    if (extension == ".ecd")
        return ECBlockFileKind::HexDump;
    return ECBlockFileKind::UnknownDump;
}

std::string ECWriteHexDump(const ECCollection &collection)
{
    std::string out = ";Created with Korvane EDID Editor library\r\n";
    for (int i = 0; i < collection.Count(); ++i) {
        const ECRootParser *block = collection.GetParser(i);
        out += kv::formatC("\r\n;%d - %s:\r\n", i, block->GetBlockName().c_str());
        uint8_t bytes[128];
        // A block that does not copy out exactly 128 bytes keeps its name line but gets no data
        // lines.
        if (block->CopyOut(bytes, sizeof bytes) != 128)
            continue;
        for (int offset = 0; offset < 128; offset += 8) {
            const uint8_t *b = bytes + offset;
            out += kv::formatC("$%.2x - %.2x %.2x %.2x %.2x  %.2x %.2x %.2x %.2x\r\n", offset, b[0],
                             b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
        }
    }
    out += "\r\n;End of file\r\n";
    return out;
}

std::string ECWriteRawBlocks(const ECCollection &collection)
{
    std::string out;
    for (int i = 0; i < collection.Count(); ++i) {
        uint8_t bytes[128];
        // Blocks that are not 128 bytes long are left out silently, so the output may hold fewer
        // blocks than the collection.
        if (collection.GetParser(i)->CopyOut(bytes, sizeof bytes) == 128)
            out.append(reinterpret_cast<const char *>(bytes), sizeof bytes);
    }
    return out;
}
