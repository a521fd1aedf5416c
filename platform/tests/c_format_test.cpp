#include <gtest/gtest.h>

#include <locale.h>

#include <cstdio>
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

} // namespace
