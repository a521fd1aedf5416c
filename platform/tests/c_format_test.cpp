#include <gtest/gtest.h>

#include <locale.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>

#include "platform/c_format.h"

namespace {

TEST(CFormat, FormatsLongTextsWhole)
{
    const std::string long_part(1000, 'x');
    const std::string out = kv::formatC("<%s|%d>", long_part.c_str(), 42);
    EXPECT_EQ(out, "<" + long_part + "|42>");

    // The wide buffer starts small and has to grow.
    const std::wstring wide_part(1000, L'y');
    EXPECT_EQ(kv::formatC(L"<%ls|%d>", wide_part.c_str(), 42), L"<" + wide_part + L"|42>");
}

TEST(CFormat, DecimalPointUnderAGermanLocale)
{
    locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const locale_t previous = uselocale(german);
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.1f", 0.5);
    const std::string formatted = kv::formatC("%.1f%% %f", 0.5, 1.001);
    const std::wstring wide = kv::formatC(L"%.2f %s", 2.25, "kg");
    const double parsed = strtod_l("1.5", nullptr, kv::cLocale());
    const locale_t after = uselocale(previous);
    freelocale(german);

    EXPECT_STREQ(plain, "0,5"); // the locale really is in force
    EXPECT_EQ(formatted, "0.5% 1.001000");
    EXPECT_EQ(wide, L"2.25 kg");
    EXPECT_EQ(parsed, 1.5);
    EXPECT_EQ(after, german); // the caller's locale is given back
}

std::wstring LibraryPrint(const wchar_t *format, ...)
{
    wchar_t buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, 512, format, args);
    va_end(args);
    return n < 0 ? L"<error>" : std::wstring(buffer, static_cast<size_t>(n));
}

// Integer-only formats take a shorter way than the others: they must still
// print exactly what the C library prints.
TEST(CFormat, IntegerFormatsPrintAsTheLibraryDoes)
{
    const wchar_t *const formats[] = {
        L"%d", L"%i", L"%u", L"%x", L"%X", L"%5d", L"%-5d|", L"%05d", L"%+d", L"% d", L"%.3d", L"%8.3d",
        L"%08.3d", L"%-08d|", L"%#x", L"%#X", L"%#08x", L"%.0d", L"%.0x", L"%.2Xh", L"%hd", L"%hhd", L"%hu",
        L"%hhx", L"%+05d", L"%- 6d|", L"Block %d [VESA EDID]", L"%d%%", L"100%% %x"};
    const int values[] = {0, 1, -1, 7, 42, -42, 255, 1000, 65535, 70000, -70000, INT_MAX, INT_MIN};
    for (const wchar_t *format : formats)
        for (int value : values)
            EXPECT_EQ(kv::formatC(format, value), LibraryPrint(format, value))
                << kv::formatC("%ls with %d", format, value);

    const long wide = -1234567890123L;
    EXPECT_EQ(kv::formatC(L"%ld|%lx|%llu", wide, wide, 18446744073709551615ull),
              LibraryPrint(L"%ld|%lx|%llu", wide, wide, 18446744073709551615ull));
    EXPECT_EQ(kv::formatC(L"V%d.%d and %.2X-%.2X", 1, 4, 0x36, 0x47), L"V1.4 and 36-47");
    // Formats the shorter way does not take still print in full.
    EXPECT_EQ(kv::formatC(L"%*d|%c|%ls|%g", 4, 7, 'Y', L"kg", 0.5), L"   7|Y|kg|0.5");
}

// Appending prints what formatC prints after what the string held, whichever
// way the format takes, a failed integer-only attempt leaving nothing behind.
TEST(CFormat, AppendingKeepsTheTextBefore)
{
    const std::wstring before = L"held: ";
    const std::wstring long_part(300, L'z');
    struct Case {
        std::wstring expected;
        std::function<void(std::wstring &)> append;
    };
    const Case cases[] = {
        {L"Block 7 [x]", [](std::wstring &out) { kv::appendFormatC(out, L"Block %d [x]", 7); }},
        {L"7 and 0.125", [](std::wstring &out) { kv::appendFormatC(out, L"%d and %.3f", 7, 0.125); }},
        {L"<" + long_part + L">", [&](std::wstring &out) { kv::appendFormatC(out, L"<%ls>", long_part.c_str()); }},
    };
    for (const Case &c : cases) {
        std::wstring out = before;
        c.append(out);
        EXPECT_EQ(out, before + c.expected);
    }
}

} // namespace
