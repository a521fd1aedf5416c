#pragma once
// Formats a text message of the instrument: a printf-style text with one
// 16-bit argument. The text comes from outside and is never handed to
// printf as a format: only the first integer conversion (d i u x X o c,
// with flags, width, precision and h/l) takes the argument, "%%" becomes
// "%", and any other conversion is copied as it stands.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// The text ends at its first 0 byte or after len bytes; the result is at
// most maxLen bytes.
std::string formatInstrumentText(const char *text, size_t len, uint16_t arg, size_t maxLen = 1024);

} // namespace kv
