/*
 * Defers the text of numbers, reals and bad checksums: setters store the value in a union and tag
 * it pending, str() prints and caches it, while Shown prints into a caller's stack buffer without
 * caching, for AppendTo and equality. Borrowed literals stay pointers until str() copies them.
 */
#include "edid/ec_value_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include "edid/ec_label.h"
#include "edid/ec_text.h"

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

void ECValueText::SetBadChecksum(uint8_t expected, uint8_t got)
{
    pending_ = Pending::BadChecksum;
    // Packs both bytes for PrintPending: expected 0x12, got 0x34 gives 0x1234.
    decimal_ = expected * 256 + got;
}

void ECValueText::SetView(std::wstring_view text)
{
    // Literals are borrowed; other text, and any longer than 32 bits can count, is copied into
    // owned storage.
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
    // Only the active union member is copied; a pending value leaves this text_ as it was.
    switch (other.pending_) {
    case Pending::None:
        text_ = other.text_;
        break;
    case Pending::Decimal:
    case Pending::BadChecksum:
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

size_t ECValueText::PrintPending(wchar_t (&wide)[32]) const
{
    if (pending_ == Pending::BadChecksum) {
        constexpr std::wstring_view text = L"Bad (Expected XXh, Got XXh)";
        std::copy(text.begin(), text.end(), wide);
        // Positions 14 and 23 are the two XX placeholders of the template.
        ECPutHexByte(&wide[14], static_cast<uint8_t>(decimal_ >> 8));
        ECPutHexByte(&wide[23], static_cast<uint8_t>(decimal_));
        return text.size();
    }
    // 32 chars hold any int64 (at most 20) or a 6-digit general form with exponent.
    char digits[32];
    std::to_chars_result printed{};
    if (pending_ == Pending::Decimal)
        printed = std::to_chars(digits, digits + sizeof digits, decimal_);
    else
        printed = std::to_chars(digits, digits + sizeof digits, real_, std::chars_format::general, 6);
    std::copy(digits, printed.ptr, wide);
    return static_cast<size_t>(printed.ptr - digits);
}

void ECValueText::Print() const
{
    if (Printable()) {
        wchar_t wide[32];
        const size_t length = PrintPending(wide);
        // Const yet caching: text_ and pending_ are mutable, so later reads skip printing.
        pending_ = Pending::None;
        text_.assign(wide, length);
    } else if (pending_ == Pending::Borrowed) {
        pending_ = Pending::None;
        text_.assign(borrowed_, length_);
    }
}

std::wstring_view ECValueText::Shown(wchar_t (&wide)[32]) const
{
    if (Printable())
        return std::wstring_view(wide, PrintPending(wide));
    return view();
}

void ECValueText::AppendTo(std::wstring &out) const
{
    wchar_t wide[32];
    out.append(Shown(wide));
}

bool operator==(const ECValueText &a, const ECValueText &b)
{
    using P = ECValueText::Pending;
    if (a.pending_ == b.pending_) {
        // The same tag and the same raw value are equal at once; reals compare by bits, so 0.0 and
        // -0.0 go on to the text test.
        if ((a.pending_ == P::Decimal || a.pending_ == P::BadChecksum) && a.decimal_ == b.decimal_)
            return true;
        if (a.pending_ == P::Real && std::bit_cast<uint64_t>(a.real_) == std::bit_cast<uint64_t>(b.real_))
            return true;
    }
    wchar_t wideA[32], wideB[32];
    // Otherwise the shown texts decide, so Decimal 5 equals the text "5".
    return a.Shown(wideA) == b.Shown(wideB);
}
