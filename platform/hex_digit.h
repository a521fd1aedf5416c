#pragma once
// The value of one hexadecimal digit, for every reader of hex text (HEX
// files, block dumps, the hex-edit control, command-line numbers).

namespace kv {

// 0..15 for 0-9, a-f and A-F; -1 for anything else.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace kv
