#include "edid/ec_text.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Qt puts the user's locale in force at start; formats here must print a
// point whatever it is.
class CLocaleScope {
public:
    CLocaleScope() { previous_ = uselocale(CLocale()); }
    ~CLocaleScope() { uselocale(previous_); }
    static locale_t CLocale()
    {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }

private:
    locale_t previous_;
};

// Windows-1252 0x80-0x9F; 0 marks the five unassigned codes.
const wchar_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::wstring ECFormat(const wchar_t *fmt, ...)
{
    CLocaleScope c;
    std::wstring out(128, L'\0');
    for (;;) {
        va_list ap;
        va_start(ap, fmt);
        int n = vswprintf(out.data(), out.size(), fmt, ap);
        va_end(ap);
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        // vswprintf does not say how much it needs: grow until it fits.
        if (out.size() > (1u << 22))
            return std::wstring();
        out.resize(out.size() * 4);
    }
}

std::string ECFormatA(const char *fmt, ...)
{
    CLocaleScope c;
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

std::wstring ECWiden(const std::string &text)
{
    std::wstring out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            out.push_back(kCp1252High[b - 0x80]);
        else
            out.push_back(static_cast<wchar_t>(b));
    }
    return out;
}

std::string ECNarrow(const std::wstring &text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        char mapped = '?';
        if (ch >= 0x80 && ch < 0xA0 && kCp1252High[ch - 0x80] == 0)
            mapped = static_cast<char>(ch); // unassigned codes pass through both ways
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] != 0 && kCp1252High[i] == ch)
                mapped = static_cast<char>(0x80 + i);
        out.push_back(mapped);
    }
    return out;
}

std::wstring ECLower(const std::wstring &text)
{
    std::wstring out(text);
    for (wchar_t &ch : out)
        if (ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
    return out;
}

std::vector<std::wstring> ECSplitLines(const std::wstring &text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        wchar_t ch = text[i];
        if (ch == L'\r' || ch == L'\n') {
            lines.push_back(text.substr(start, i - start));
            if (ch == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

namespace {

// The leading [blanks][sign]digits[.digits][e[sign]digits] of text, as ASCII.
std::string LeadingNumber(const std::wstring &text, bool allowFraction)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    std::string out;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        out.push_back(static_cast<char>(text[i++]));
    size_t digits = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        out.push_back(static_cast<char>(text[i++]));
        ++digits;
    }
    if (allowFraction) {
        if (i < text.size() && text[i] == L'.') {
            out.push_back('.');
            ++i;
            while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
                out.push_back(static_cast<char>(text[i++]));
                ++digits;
            }
        }
        if (digits > 0 && i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
            size_t j = i + 1;
            std::string exp = "e";
            if (j < text.size() && (text[j] == L'+' || text[j] == L'-'))
                exp.push_back(static_cast<char>(text[j++]));
            size_t expDigits = 0;
            while (j < text.size() && text[j] >= L'0' && text[j] <= L'9') {
                exp.push_back(static_cast<char>(text[j++]));
                ++expDigits;
            }
            if (expDigits > 0)
                out += exp;
        }
    }
    return digits > 0 ? out : std::string();
}

} // namespace

double ECLeadingReal(const std::wstring &text)
{
    std::string number = LeadingNumber(text, true);
    if (number.empty())
        return 0.0;
    return strtod_l(number.c_str(), nullptr, CLocaleScope::CLocale());
}

int ECLeadingInt(const std::wstring &text)
{
    std::string number = LeadingNumber(text, false);
    if (number.empty())
        return 0;
    errno = 0;
    long long v = strtoll(number.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
