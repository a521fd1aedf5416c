#include "edid/ec_value_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include "edid/ec_label.h"

void ECValueText::SetDecimal(int64_t n)
{
    pending_ = Pending::Decimal;
    decimal_ = n;
}

void ECValueText::SetReal(double x)
{
    pending_ = Pending::Real;
    real_ = x;
}

void ECValueText::SetView(std::wstring_view text)
{
    if (ECLabel::IsLiteral(text.data()) && text.size() <= UINT32_MAX) {
        pending_ = Pending::Borrowed;
        borrowed_ = text.data();
        length_ = static_cast<uint32_t>(text.size());
        return;
    }
    *this = std::wstring(text);
}

void ECValueText::CopyFrom(const ECValueText &other)
{
    pending_ = other.pending_;
    length_ = other.length_;
    switch (other.pending_) {
    case Pending::None:
        text_ = other.text_;
        break;
    case Pending::Decimal:
        decimal_ = other.decimal_;
        break;
    case Pending::Real:
        real_ = other.real_;
        break;
    case Pending::Borrowed:
        borrowed_ = other.borrowed_;
        break;
    }
}

void ECValueText::Print() const
{
    char digits[32];
    std::to_chars_result printed{};
    switch (pending_) {
    case Pending::Decimal:
        printed = std::to_chars(digits, digits + sizeof digits, decimal_);
        break;
    case Pending::Real:
        printed = std::to_chars(digits, digits + sizeof digits, real_, std::chars_format::general, 6);
        break;
    case Pending::Borrowed:
        pending_ = Pending::None;
        text_.assign(borrowed_, length_);
        return;
    case Pending::None:
        return;
    }
    pending_ = Pending::None;
    wchar_t wide[32];
    const size_t length = static_cast<size_t>(printed.ptr - digits);
    std::copy(digits, printed.ptr, wide);
    text_.assign(wide, length);
}

bool operator==(const ECValueText &a, const ECValueText &b)
{
    using P = ECValueText::Pending;
    if (a.pending_ == b.pending_) {
        if (a.pending_ == P::Decimal && a.decimal_ == b.decimal_)
            return true;
        if (a.pending_ == P::Real && std::bit_cast<uint64_t>(a.real_) == std::bit_cast<uint64_t>(b.real_))
            return true;
    }
    return a.view() == b.view();
}
