/*
 * Parses the window-bounds arguments. ApplyCommandLineArg lowercases one argument, picks a field
 * by the letter after the dash and passes the remaining text to ParseCommandLineNumber, with that
 * field's current value as the default, so a malformed number leaves the bound unchanged.
 */
#include "cts/command_line.h"

#include "platform/hex_digit.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <string>

int ParseCommandLineNumber(std::string_view text, int defaultValue)
{
    if (text.empty())
        return defaultValue;
    // Accumulated in 64 bits and checked after every digit, so passing INT_MAX is caught before
    // the final cast.
    int64_t value = 0;
    int base = 10;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '$') {
            if (i != 0)
                return defaultValue;
            base = 16;
            continue;
        }
        // Accepted only as the second character after a leading '0', so "0x10" and "$10" both give
        // 16.
        if (c == 'x' || c == 'X') {
            if (i != 1 || text[0] != '0')
                return defaultValue;
            base = 16;
            continue;
        }
        const int digit = kv::hexDigitValue(c);
        // Other characters are skipped, so "1_000" reads as 1000.
        if (digit < 0)
            continue;
        if (digit >= base)
            return defaultValue;
        value = value * base + digit;
        if (value > INT_MAX)
            return defaultValue;
    }
    return static_cast<int>(value);
}

void ApplyCommandLineArg(std::string_view arg, WindowBounds &bounds)
{
    std::string lower(arg);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 2 || lower[0] != '-')
        return;
    // The text after the option letter, e.g. "800" for "-W800"; a bare "-w" leaves it empty, which
    // keeps the current value.
    std::string_view rest = std::string_view(lower).substr(2);
    switch (lower[1]) {
    case 'x': bounds.Left = ParseCommandLineNumber(rest, bounds.Left); break;
    case 'y': bounds.Top = ParseCommandLineNumber(rest, bounds.Top); break;
    case 'w': bounds.Width = ParseCommandLineNumber(rest, bounds.Width); break;
    case 'h': bounds.Height = ParseCommandLineNumber(rest, bounds.Height); break;
    default: break;
    }
}
