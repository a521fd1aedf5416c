// The text view of a field value.
//
// A tree reads every field once while it is built, and most values are
// numbers nobody looks at as text: a number's text is printed only when it
// is first read, and so is a bad checksum's, which every change of a
// block's bytes reads, copies and compares. Text from a literal (a choice
// line of a codec's list) is borrowed until read, like a label's
// (ec_label.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edid/ec_text_operators.h"

class ECValueText : public ECTextOperators<ECValueText> {
public:
    ECValueText() = default;
    ECValueText(std::wstring text) : text_(std::move(text)) {}
    ECValueText(const wchar_t *text) : text_(text ? text : L"") {}
    // A text not yet printed or a borrowed one is copied as such; the
    // text left from an earlier value is not (codecs return one reused
    // value from every getter).
    ECValueText(const ECValueText &other) { CopyFrom(other); }
    ECValueText &operator=(const ECValueText &other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    ECValueText(ECValueText &&) noexcept = default;
    ECValueText &operator=(ECValueText &&) noexcept = default;

    ECValueText &operator=(std::wstring text)
    {
        pending_ = Pending::None;
        text_ = std::move(text);
        return *this;
    }
    ECValueText &operator=(const wchar_t *text) { return *this = std::wstring(text ? text : L""); }

    const std::wstring &str() const
    {
        if (pending_ != Pending::None)
            Print();
        return text_;
    }
    operator const std::wstring &() const { return str(); }
    std::wstring_view view() const
    {
        return pending_ == Pending::Borrowed ? std::wstring_view(borrowed_, length_) : std::wstring_view(str());
    }
    const wchar_t *c_str() const { return str().c_str(); }
    size_t size() const { return view().size(); }
    wchar_t operator[](size_t i) const { return view()[i]; }
    bool empty() const { return pending_ == Pending::Borrowed ? length_ == 0 : pending_ == Pending::None && text_.empty(); }
    void clear() { *this = std::wstring(); }

    // The text appended to out; a text not yet printed is printed there only.
    void AppendTo(std::wstring &out) const;

    // Decimal digits of n, with a minus when negative ("%d", "%u").
    void SetDecimal(int64_t n);
    // What "%g" prints, in any locale.
    void SetReal(double x);
    // text itself when it lies in the program's literals, else a copy.
    void SetView(std::wstring_view text);
    // "Bad (Expected XXh, Got XXh)", the bytes in hexadecimal.
    void SetBadChecksum(uint8_t expected, uint8_t got);

    friend bool operator==(const ECValueText &a, const ECValueText &b);

private:
    enum class Pending : uint8_t { None, Decimal, Real, Borrowed, BadChecksum };
    void Print() const;
    // A number or checksum not yet printed (not a borrowed text).
    bool Printable() const { return pending_ != Pending::None && pending_ != Pending::Borrowed; }
    // The text of a pending number or checksum into wide; its length.
    size_t PrintPending(wchar_t (&wide)[32]) const;
    // The text, a pending one printed into wide and left pending.
    std::wstring_view Shown(wchar_t (&wide)[32]) const;
    void CopyFrom(const ECValueText &other);

    mutable std::wstring text_;
    mutable Pending pending_ = Pending::None;
    uint32_t length_ = 0; // of borrowed_
    union {
        int64_t decimal_ = 0; // also a bad checksum's bytes, expected * 256 + got
        double real_;
        const wchar_t *borrowed_;
    };
};
