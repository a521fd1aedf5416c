#pragma once
#include <string>

// printf-style formatting that always uses the C locale, so "%f" prints a
// point even when the program runs under a locale with a decimal comma.
std::string DpcdFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
