#include "platform/cp1252_wide.h"

#include <array>

namespace kv {

namespace {

// Bytes 80..9F; the rest equal their Unicode code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t cp1252Char(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t(byte);
}

char cp1252Byte(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == ch)
            return static_cast<char>(0x80 + i);
    return '?';
}

std::wstring cp1252ToWide(std::string_view text)
{
    std::wstring out;
    appendCp1252ToWide(out, text);
    return out;
}

void appendCp1252ToWide(std::wstring &out, std::string_view text)
{
    out.reserve(out.size() + text.size());
    for (char c : text)
        out.push_back(static_cast<wchar_t>(cp1252Char(static_cast<unsigned char>(c))));
}

std::string wideToCp1252(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    // A negative wchar_t is no character: as char32_t it is out of range and becomes '?'.
    for (wchar_t ch : text)
        out.push_back(cp1252Byte(static_cast<char32_t>(ch)));
    return out;
}

} // namespace kv
