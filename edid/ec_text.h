// Text helpers of the EDID engine. Formatting in the C locale and the
// Windows-1252 <-> wide conversions are in platform/c_format.h and
// platform/cp1252_wide.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The two upper-case hexadecimal digits of b, as "%.2X" prints them, put at
// out[0] and out[1]: texts read on every change put bytes in place rather
// than print them.
// (The digits are a table of their own: one local to the function is
// copied onto the stack on every call in the sanitizer builds.)
inline constexpr wchar_t kECHexDigits[] = L"0123456789ABCDEF";
constexpr void ECPutHexByte(wchar_t *out, uint8_t b)
{
    out[0] = kECHexDigits[b >> 4];
    out[1] = kECHexDigits[b & 0xF];
}

// ASCII-only lower-casing, as used for paths and patterns.
inline wchar_t ECLowerChar(wchar_t ch)
{
    return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}
std::wstring ECLower(const std::wstring &text);

// Splits text into lines at CR LF, CR or LF. A terminator at the very end
// does not start an extra empty line.
std::vector<std::wstring> ECSplitLines(const std::wstring &text);
// Line index of text as ECSplitLines splits it, without splitting the rest;
// false when text has no such line.
bool ECLineAt(std::wstring_view text, size_t index, std::wstring_view *line);
// Line index of text, empty when there is none; a view into text.
std::wstring_view ECLine(std::wstring_view text, size_t index);
// Index of the first line of text that is exactly line; -1 when none.
int ECLineIndex(std::wstring_view text, std::wstring_view line);
// The number of lines ECSplitLines makes of text.
size_t ECLineCount(std::wstring_view text);

// Leading decimal number of text ("12.5kg" -> 12.5); 0 when there is none.
double ECLeadingReal(std::wstring_view text);
// Leading decimal integer of text, clamped to 32 bits; 0 when there is none.
int ECLeadingInt(std::wstring_view text);
