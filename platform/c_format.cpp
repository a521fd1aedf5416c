#include "platform/c_format.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace kv {

locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

namespace {

// Switches this thread to the C locale for the lifetime of the object: Qt
// puts the user's locale in force at start.
class CLocaleScope {
public:
    CLocaleScope()
    {
        if (locale_t c = cLocale())
            previous_ = uselocale(c);
    }
    ~CLocaleScope()
    {
        if (previous_)
            uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

} // namespace

std::string formatCv(const char *format, va_list args)
{
    CLocaleScope scope;
    char small[256];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

std::string formatC(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = formatCv(format, args);
    va_end(args);
    return out;
}

namespace {

// The 8-bit twin of a wide format that takes no text or character
// argument and is plain ASCII: it prints the same, through the 8-bit
// printf, which costs a fraction of the wide one. False when there is none
// or it does not fit.
bool NarrowTwin(const wchar_t *format, char *out, size_t size)
{
    size_t n = 0;
    bool inConversion = false;
    for (const wchar_t *at = format; *at; ++at) {
        const wchar_t ch = *at;
        if (ch <= 0 || ch > 0x7F || n + 1 >= size)
            return false;
        if (inConversion) {
            if (ch == L's' || ch == L'S' || ch == L'c' || ch == L'C' || ch == L'n')
                return false;
            // A letter other than a length modifier ends the conversion.
            if (((ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || ch == L'%') &&
                !wcschr(L"hlLqjzt", ch))
                inConversion = false;
        } else if (ch == L'%') {
            inConversion = true;
        }
        out[n++] = static_cast<char>(ch);
    }
    out[n] = 0;
    return !inConversion;
}

} // namespace

std::wstring formatCv(const wchar_t *format, va_list args)
{
    CLocaleScope scope;
    char narrowFormat[128];
    if (NarrowTwin(format, narrowFormat, sizeof narrowFormat)) {
        char small[256];
        va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(small, sizeof small, narrowFormat, again);
        va_end(again);
        if (n >= 0 && static_cast<size_t>(n) < sizeof small)
            return std::wstring(small, small + n); // ASCII: numbers and the format's own text
    }
    std::wstring out(128, L'\0');
    for (;;) {
        va_list again;
        va_copy(again, args);
        const int n = std::vswprintf(out.data(), out.size(), format, again);
        va_end(again);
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

std::wstring formatC(const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring out = formatCv(format, args);
    va_end(args);
    return out;
}

} // namespace kv
