// Text helpers of the EDID engine: printf-style formatting that never
// depends on the user's locale, and the 8-bit (Windows-1252) <-> wide
// conversions used where codec messages enter the wide field tree.
#pragma once

#include <string>
#include <vector>

// printf into a wide string in the C locale. Note: in a wide format "%s"
// takes a narrow char*, use "%ls" for wchar_t* arguments.
std::wstring ECFormat(const wchar_t *fmt, ...);
// printf into an 8-bit string in the C locale.
std::string ECFormatA(const char *fmt, ...);

// Windows-1252 bytes to wide text.
std::wstring ECWiden(const std::string &text);
// Wide text to Windows-1252 bytes; characters without a code become '?'.
std::string ECNarrow(const std::wstring &text);

// ASCII-only lower-casing, as used for paths and patterns.
std::wstring ECLower(const std::wstring &text);

// Splits text into lines at CR LF, CR or LF. A terminator at the very end
// does not start an extra empty line.
std::vector<std::wstring> ECSplitLines(const std::wstring &text);

// Leading decimal number of text ("12.5kg" -> 12.5); 0 when there is none.
double ECLeadingReal(const std::wstring &text);
// Leading decimal integer of text, clamped to 32 bits; 0 when there is none.
int ECLeadingInt(const std::wstring &text);
