// Text helpers of the EDID engine. Formatting in the C locale and the
// Windows-1252 <-> wide conversions are in platform/c_format.h and
// platform/cp1252_wide.h.
#pragma once

#include <string>
#include <vector>

// ASCII-only lower-casing, as used for paths and patterns.
std::wstring ECLower(const std::wstring &text);

// Splits text into lines at CR LF, CR or LF. A terminator at the very end
// does not start an extra empty line.
std::vector<std::wstring> ECSplitLines(const std::wstring &text);

// Leading decimal number of text ("12.5kg" -> 12.5); 0 when there is none.
double ECLeadingReal(const std::wstring &text);
// Leading decimal integer of text, clamped to 32 bits; 0 when there is none.
int ECLeadingInt(const std::wstring &text);
