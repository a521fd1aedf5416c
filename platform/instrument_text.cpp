/*
 * Formats an untrusted printf-style text with one 16-bit value by parsing each conversion itself
 * and handing snprintf only a format it rebuilt. The first d, i, u, x, X, o or c conversion is
 * rebuilt from its flags, clamped width and precision, always with an l length, and printed with
 * the value. Every later or other conversion, and any unfinished one at the end, is copied as
 * written. Output stops once it reaches maxLen and is then cut to exactly that length.
 */
#include "platform/instrument_text.h"

#include <cstdio>
#include <cstring>

namespace kv {

namespace {
constexpr int kMaxField = 255; // width and precision beyond this are clamped

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::string formatInstrumentText(const char *text, size_t len, uint16_t arg, size_t maxLen)
{
    std::string out;
    if (!text)
        return out;
    // The text may hold a 0 byte before len; nothing past it is read.
    size_t end = 0;
    while (end < len && text[end] != '\0')
        ++end;

    bool argUsed = false;
    size_t i = 0;
    // The limit is checked only before each step, so the final conversion may overshoot maxLen;
    // the resize at the end trims it.
    while (i < end && out.size() < maxLen) {
        char c = text[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < end && text[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // Parse one conversion: flags, width, precision, length, type.
        size_t j = i + 1;
        std::string flags;
        while (j < end && isFlag(text[j]))
            flags.push_back(text[j++]);
        int width = -1;
        while (j < end && isDigit(text[j])) {
            // Clamping keeps a width such as 99999 from overflowing int. A cap of 255 for width
            // and precision also keeps the rebuilt conversion's output within buf.
            width = (width < 0 ? 0 : width) * 10 + (text[j++] - '0');
            if (width > kMaxField)
                width = kMaxField;
        }
        int precision = -1;
        bool hasPrecision = false;
        if (j < end && text[j] == '.') {
            hasPrecision = true;
            precision = 0;
            ++j;
            while (j < end && isDigit(text[j])) {
                precision = precision * 10 + (text[j++] - '0');
                if (precision > kMaxField)
                    precision = kMaxField;
            }
        }
        char length = 0;
        // Only one h or l is taken. In "%hhd" the second h becomes the type, so the conversion is
        // copied literally.
        if (j < end && (text[j] == 'h' || text[j] == 'l'))
            length = text[j++];
        char type = j < end ? text[j] : '\0';
        bool integer = type && std::strchr("diuxXoc", type) != nullptr;
        if (!integer || argUsed) {
            // Not ours to format: copy the whole conversion literally.
            size_t stop = type ? j + 1 : j;
            out.append(text + i, stop - i);
            i = stop;
            continue;
        }
        argUsed = true;
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (hasPrecision)
            spec += "." + std::to_string(precision);
        char buf[600];
        int n = 0;
        if (type == 'c') {
            spec += 'c';
            // %c prints the low byte, so an argument of 0x0141 prints A.
            n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<int>(static_cast<unsigned char>(arg)));
        } else if (type == 'd' || type == 'i') {
            // With h the value is read as signed 16-bit: 0xFFFF prints -1 with "%hd" and 65535
            // with "%d". The text's own length letter is dropped, and l is used with a long
            // argument.
            long v = length == 'h' ? static_cast<long>(static_cast<int16_t>(arg)) : static_cast<long>(arg);
            spec += "l";
            spec += type;
            n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        } else {
            // Unsigned conversions always see all 16 bits, so "%hx" of 0xFFFF prints ffff.
            unsigned long v = arg;
            spec += "l";
            spec += type;
            n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        }
        if (n > 0) {
            size_t take = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
            for (size_t k = 0; k < take; ++k)
                if (buf[k] != '\0')
                    out.push_back(buf[k]);
        }
        // j is at the type letter, so the scan resumes just after the conversion.
        i = j + 1;
    }
    if (out.size() > maxLen)
        out.resize(maxLen);
    return out;
}

} // namespace kv
