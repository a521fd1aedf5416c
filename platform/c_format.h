#pragma once
// printf-style formatting that always uses the C locale, so "%f" prints a
// point even when the program runs under a locale with a decimal comma.
// No Qt here: the EDID engine and the DPCD decoders use it.
#include <locale.h>

#include <cstdarg>
#include <string>

namespace kv {

std::string formatC(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string formatCv(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
// Wide text. In a wide format "%s" takes a narrow char*; use "%ls" for
// wchar_t* arguments.
std::wstring formatC(const wchar_t *format, ...);
std::wstring formatCv(const wchar_t *format, va_list args);
// The same text appended to out, which keeps what it held; for callers that
// print many values into one string. No argument may point into out.
void appendFormatC(std::wstring &out, const wchar_t *format, ...);
void appendFormatCv(std::wstring &out, const wchar_t *format, va_list args);

// The C locale, for the *_l functions (strtod_l); created once, never freed.
locale_t cLocale();

} // namespace kv
