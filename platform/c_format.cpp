/*
 * printf-style formatting under the C locale, for narrow and wide text. Narrow calls run vsnprintf
 * inside a CLocaleScope and retry into a heap buffer when the 256-byte stack buffer is too small.
 * Wide calls try three routes in order. First comes a hand-written printer for formats of plain
 * text and integer conversions only. Next, for ASCII formats without text or character
 * conversions, the narrow vsnprintf runs on an 8-bit copy of the format. Last, vswprintf writes
 * into a growing buffer. Each route works on a copy of the va_list, so a failed route leaves the
 * arguments whole for the next one.
 */
#include "platform/c_format.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace kv {

locale_t cLocale()
{
    // A function-local static is built once, even when several threads call first. If newlocale
    // fails it is null, and CLocaleScope then leaves the thread's locale as it was.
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
        // previous_ stays null only when no switch was made, so there is nothing to restore.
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
    // vsnprintf consumes args; the copy serves the second attempt when the result did not fit.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    // A negative count means a format or encoding error, and the result is then empty.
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
        // A non-ASCII character has no twin. Neither has a format that would not fit with its
        // terminator: with the 128-byte buffer used below, that means 128 characters or more.
        if (ch <= 0 || ch > 0x7F || n + 1 >= size)
            return false;
        if (inConversion) {
            // Text and character conversions and %n are refused, leaving numeric conversions whose
            // output stays ASCII.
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
    // A format that ends inside a conversion, such as "%5", is refused.
    return !inConversion;
}

// One conversion of the integer-only formats below.
struct IntegerSpec {
    bool left = false, zero = false, plus = false, space = false, alternate = false;
    int width = 0;
    // -1 means no precision was written; 0 means a bare ".".
    int precision = -1;
    int length = 0; // -2 hh, -1 h, 0 int, 1 l, 2 ll
    wchar_t conversion = 0;
};

// Reads the conversion after a "%" at *at; false for anything but
// [flags][width][.precision][hh|h|l|ll](d|i|u|x|X) with literal numbers.
bool ReadIntegerSpec(const wchar_t *&at, IntegerSpec &spec)
{
    for (;; ++at) {
        if (*at == L'-')
            spec.left = true;
        else if (*at == L'0')
            spec.zero = true;
        else if (*at == L'+')
            spec.plus = true;
        else if (*at == L' ')
            spec.space = true;
        else if (*at == L'#')
            spec.alternate = true;
        else
            break;
    }
    // Widths and precisions above 64 are refused, which bounds the padding and the digit buffer in
    // AppendInteger. Such a format goes to the C library instead.
    for (; *at >= L'0' && *at <= L'9'; ++at)
        if ((spec.width = spec.width * 10 + (*at - L'0')) > 64)
            return false;
    if (*at == L'.') {
        spec.precision = 0;
        for (++at; *at >= L'0' && *at <= L'9'; ++at)
            if ((spec.precision = spec.precision * 10 + (*at - L'0')) > 64)
                return false;
    }
    // hh is tested before h: "%hhd" sets -2 and skips both letters.
    if (*at == L'h') {
        spec.length = at[1] == L'h' ? -2 : -1;
        at += at[1] == L'h' ? 2 : 1;
    } else if (*at == L'l') {
        spec.length = at[1] == L'l' ? 2 : 1;
        at += at[1] == L'l' ? 2 : 1;
    }
    // Anything else, such as %*d, %o, %f or a missing letter, sends the whole format down the
    // slower routes.
    if (!*at || !wcschr(L"diuxX", *at))
        return false;
    spec.conversion = *at++;
    return true;
}

void AppendInteger(std::wstring &out, const IntegerSpec &spec, va_list &args)
{
    const bool isSigned = spec.conversion == L'd' || spec.conversion == L'i';
    unsigned long long magnitude = 0;
    bool negative = false;
    if (isSigned) {
        // Arguments are read at their promoted type, then narrowed for h and hh as printf does:
        // with hh, 300 becomes 44.
        long long v = spec.length >= 2 ? va_arg(args, long long) : spec.length == 1 ? va_arg(args, long) : va_arg(args, int);
        if (spec.length == -1)
            v = static_cast<short>(v);
        else if (spec.length == -2)
            v = static_cast<signed char>(v);
        negative = v < 0;
        // Negating in unsigned arithmetic keeps the most negative long long exact. For example, -5
        // gives 5.
        magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    } else {
        magnitude = spec.length >= 2   ? va_arg(args, unsigned long long)
                    : spec.length == 1 ? va_arg(args, unsigned long)
                                       : va_arg(args, unsigned);
        if (spec.length == -1)
            magnitude = static_cast<unsigned short>(magnitude);
        else if (spec.length == -2)
            magnitude = static_cast<unsigned char>(magnitude);
    }
    const bool hex = spec.conversion == L'x' || spec.conversion == L'X';
    const wchar_t *digitSet = spec.conversion == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
    // Digits are stored least significant first and emitted in reverse below. At most 64 are
    // needed: 20 decimal digits, or up to 64 when a precision pads them, so 96 is enough.
    wchar_t digits[96];
    int count = 0;
    for (unsigned long long m = magnitude; m != 0; m /= hex ? 16 : 10)
        digits[count++] = digitSet[m % (hex ? 16 : 10)];
    // A precision of 0 with the value 0 leaves no digits, as printf prints nothing for "%.0d" of
    // 0.
    const int minimum = spec.precision >= 0 ? spec.precision : 1;
    while (count < minimum)
        digits[count++] = L'0';

    wchar_t head[3];
    int headCount = 0;
    if (negative)
        head[headCount++] = L'-';
    else if (isSigned && spec.plus)
        head[headCount++] = L'+';
    else if (isSigned && spec.space)
        head[headCount++] = L' ';
    // The 0x prefix goes only on nonzero values: "%#x" prints 255 as 0xff and 0 as 0.
    if (hex && spec.alternate && magnitude != 0) {
        head[headCount++] = L'0';
        head[headCount++] = spec.conversion;
    }
    const int padding = spec.width > headCount + count ? spec.width - headCount - count : 0;
    // Zero padding applies only without '-' and without a precision, printf's rule. The zeros go
    // after the sign: "%05d" of -42 gives -0042.
    const bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
    if (!spec.left && !zeroPad)
        out.append(static_cast<size_t>(padding), L' ');
    out.append(head, static_cast<size_t>(headCount));
    if (zeroPad)
        out.append(static_cast<size_t>(padding), L'0');
    while (count > 0)
        out.push_back(digits[--count]);
    if (spec.left)
        out.append(static_cast<size_t>(padding), L' ');
}

// Formats of plain text and integer conversions (the usual field names and
// values) printed without the C library's stream set-up, which costs many
// times the printing itself. False, out unspecified, for any other format.
bool FormatIntegers(const wchar_t *format, va_list args, std::wstring &out)
{
    // AppendInteger consumes arguments from this copy, so the caller's args stay whole for a
    // fallback route.
    va_list again;
    va_copy(again, args);
    bool done = true;
    for (const wchar_t *at = format; *at && done;) {
        const wchar_t *plain = at;
        while (*at && *at != L'%')
            ++at;
        out.append(plain, static_cast<size_t>(at - plain));
        // A format ending in plain text leaves the loop here with done still true.
        if (!*at)
            break;
        ++at;
        // "%%" prints one percent sign and takes no argument.
        if (*at == L'%') {
            out.push_back(L'%');
            ++at;
            continue;
        }
        IntegerSpec spec;
        done = ReadIntegerSpec(at, spec);
        if (done)
            AppendInteger(out, spec, again);
    }
    va_end(again);
    return done;
}

} // namespace

void appendFormatCv(std::wstring &out, const wchar_t *format, va_list args)
{
    const size_t start = out.size();
    // A failed attempt may already have appended part of the text; the resize drops it before the
    // next route.
    if (FormatIntegers(format, args, out))
        return;
    out.resize(start);
    CLocaleScope scope;
    char narrowFormat[128];
    if (NarrowTwin(format, narrowFormat, sizeof narrowFormat)) {
        char small[256];
        va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(small, sizeof small, narrowFormat, again);
        va_end(again);
        // A result of 256 characters or more falls through to vswprintf instead of retrying the
        // narrow call.
        if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
            // ASCII: numbers and the format's own text.
            out.append(small, small + n);
            return;
        }
    }
    std::wstring wide(128, L'\0');
    for (;;) {
        va_list again;
        va_copy(again, args);
        const int n = std::vswprintf(wide.data(), wide.size(), format, again);
        va_end(again);
        if (n >= 0) {
            out.append(wide, 0, static_cast<size_t>(n));
            return;
        }
        // vswprintf does not say how much it needs: grow until it fits.
        if (wide.size() > (1u << 22))
            return;
        wide.resize(wide.size() * 4);
    }
}

void appendFormatC(std::wstring &out, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormatCv(out, format, args);
    va_end(args);
}

std::wstring formatCv(const wchar_t *format, va_list args)
{
    std::wstring out;
    // Reserving the format's length plus 16 lets most short results need a single allocation.
    out.reserve(std::wcslen(format) + 16);
    appendFormatCv(out, format, args);
    return out;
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
