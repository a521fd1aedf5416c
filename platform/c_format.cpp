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

std::wstring formatCv(const wchar_t *format, va_list args)
{
    CLocaleScope scope;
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
