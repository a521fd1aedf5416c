#pragma once
// Reading files the operator picks. A file dialog reaches anything: a device,
// a fifo, a link to /dev/zero. Such a "file" can block the open for good or
// never end, so only regular files are opened, and only a bounded amount is
// read from them.
#include <cstddef>
#include <string>

namespace kv {

// The texts of the two refusals.
inline constexpr char kNotRegularFile[] = "Not a regular file";
std::string fileTooLargeText(size_t maxBytes); // "File is larger than N bytes"

// A descriptor open for reading, or -1 with *why set: the system's text, or
// "Not a regular file" for anything else (never opened then, so a device
// sees no open).
int openRegularFile(const std::string &path, std::string *why);

// The whole file at path when it is a regular file of at most maxBytes;
// false with *why set otherwise ("File is larger than N bytes" past the
// limit).
bool readRegularFile(const std::string &path, size_t maxBytes, std::string *out, std::string *why);

} // namespace kv
