/*
 * Keeps the three views of an ECVariant in step: numeric setters store the number in both Int and
 * Real, text setters take Int and Real from the text's leading number, and a choice carries only
 * its index. EntryInfo objects come from an ECRecycler pool, and MakeEntryInfo fills an empty
 * format from the flag bits before building one.
 */
#include "edid/ec_variant.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "edid/ec_pool.h"
#include "edid/ec_text.h"

bool GetCodecVersion(int *major, int *minor, int *build)
{
    if (major)
        *major = EC_VERSION_MAJOR;
    if (minor)
        *minor = EC_VERSION_MINOR;
    if (build)
        *build = EC_VERSION_BUILD;
    return true;
}


void ECVariant::SetInt(int32_t n)
{
    Int = n;
    Text.SetDecimal(n);
    Real = n;
}

void ECVariant::SetUnsigned(uint32_t n)
{
    // Int takes the unsigned value through a narrowing cast while Real keeps it whole, e.g.
    // 4294967295 gives Real 4294967295.0 but a negative Int.
    Int = static_cast<int32_t>(n);
    Text.SetDecimal(n);
    Real = n;
}

namespace {

int32_t TruncateToInt(double x)
{
    if (std::isnan(x))
        return 0;
    // Values at or past the 32-bit range clamp instead of reaching the cast: 3e9 gives INT_MAX and
    // -3e9 gives INT_MIN, while -2.7 truncates toward zero to -2.
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int32_t>(x);
}

} // namespace

void ECVariant::SetReal(double x)
{
    Int = TruncateToInt(x);
    Text.SetReal(x);
    Real = x;
}

void ECVariant::SetText(std::wstring s)
{
    Text = std::move(s);
    Int = ECLeadingInt(Text.view());
    Real = ECLeadingReal(Text.view());
}

void ECVariant::SetText(std::wstring_view s)
{
    Text.SetView(s);
    Int = ECLeadingInt(s);
    Real = ECLeadingReal(s);
}

void ECVariant::SetBool(bool b)
{
    SetInt(b ? 1 : 0);
}

void ECVariant::SetChoice(int32_t i)
{
    Int = i;
    Text.clear();
    Real = 0.0;
}

bool ECVariant::SameAs(const ECVariant &other) const
{
    // Plain == would make two NaN reals differ, so a NaN counts as equal to another NaN.
    bool sameReal = Real == other.Real || (std::isnan(Real) && std::isnan(other.Real));
    return Int == other.Int && sameReal && Text == other.Text;
}

namespace {
using InfoStorage = ECRecycler<EntryInfo>;
} // namespace

void *EntryInfo::operator new(size_t size)
{
    return InfoStorage::Take(size);
}

void EntryInfo::operator delete(void *p, size_t size) noexcept
{
    InfoStorage::Give(p, size);
}

EntryInfo *MakeEntryInfo(int flags, ECLabel name, ECLabel format, ECLabel hint,
                         ECSetter setter, ECGetter getter)
{
    // Only an empty format is filled in; bit 0x2 is tested first, so flags that carry both bits
    // get %g.
    if (format.empty()) {
        if (flags & 0x2)
            format = L"%g";
        else if (flags & 0x8)
            format = L"%x";
    }
    return new EntryInfo(flags, std::move(name), std::move(format), std::move(hint), std::move(setter),
                         std::move(getter));
}
