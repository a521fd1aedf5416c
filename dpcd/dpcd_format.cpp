/*
 * Formats printf-style text into a std::string while this thread uses the C locale, so numbers
 * come out the same under any program locale. Short results fit the 256-byte stack buffer; a
 * longer result is measured by the first vsnprintf and then formatted again into a heap buffer.
 */
#include "dpcd/dpcd_format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {
locale_t CLocale()
{
    // Created once and never freed: it lives as long as the program.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches this thread to the C locale for the lifetime of the object.
class CLocaleScope {
public:
    CLocaleScope()
    {
        // If the C locale could not be created, the thread keeps its current locale and previous_
        // stays null, so the destructor restores nothing.
        if (locale_t c = CLocale())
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

std::string DpcdFormat(const char *format, ...)
{
    CLocaleScope scope;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args, so the second pass for long text needs this untouched
    // copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    // A negative return is a formatting error and gives an empty string.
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
