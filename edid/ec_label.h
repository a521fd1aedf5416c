// A text of a field descriptor: a name, a format, a hint, a prefix.
//
// Most are literals of a codec, assigned anew for every node and often on
// every read: a literal is borrowed, not copied, so a tree costs no heap for
// them. Text made at run time is the label's own. The std::wstring view that
// callers of the engine read is made when first asked for and then kept.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class ECLabel {
public:
    ECLabel() = default;
    ECLabel(const wchar_t *text) { Assign(text); }
    ECLabel(std::wstring text) : own_(std::move(text)) {}

    ECLabel &operator=(const wchar_t *text)
    {
        Assign(text);
        return *this;
    }
    ECLabel &operator=(std::wstring text)
    {
        borrowed_ = nullptr;
        own_ = std::move(text);
        return *this;
    }

    std::wstring_view view() const
    {
        return borrowed_ ? std::wstring_view(borrowed_, BorrowedSize()) : std::wstring_view(own_);
    }
    const wchar_t *c_str() const { return borrowed_ ? borrowed_ : own_.c_str(); }
    size_t size() const { return borrowed_ ? BorrowedSize() : own_.size(); }
    bool empty() const { return borrowed_ ? *borrowed_ == 0 : own_.empty(); }
    void clear()
    {
        borrowed_ = nullptr;
        own_.clear();
    }

    const std::wstring &str() const
    {
        if (borrowed_ && !copied_) {
            own_.assign(borrowed_, BorrowedSize());
            copied_ = true;
        }
        return own_;
    }
    operator const std::wstring &() const { return str(); }

    friend bool operator==(const ECLabel &a, const ECLabel &b) { return a.view() == b.view(); }
    friend bool operator==(const ECLabel &a, const std::wstring &b) { return a.view() == b; }
    friend bool operator==(const ECLabel &a, const wchar_t *b) { return a.view() == std::wstring_view(b ? b : L""); }
    friend std::wstring operator+(const ECLabel &a, const std::wstring &b) { return a.str() + b; }
    friend std::wstring operator+(const std::wstring &a, const ECLabel &b) { return a + b.str(); }
    friend std::wstring operator+(const wchar_t *a, const ECLabel &b) { return a + b.str(); }
    friend std::wstring operator+(const ECLabel &a, const wchar_t *b) { return a.str() + b; }
    // For test failure messages.
    friend void PrintTo(const ECLabel &label, std::ostream *os);

    // True when text lies in the program's literals, which never change.
    static bool IsLiteral(const void *text);

private:
    // Borrows text when it lies in the program's own static data (a
    // literal), else copies it.
    void Assign(const wchar_t *text);
    // Most labels are never read while a tree is built: their length is
    // counted when first needed.
    size_t BorrowedSize() const
    {
        if (size_ == kUncounted)
            size_ = std::char_traits<wchar_t>::length(borrowed_);
        return size_;
    }
    static constexpr size_t kUncounted = ~size_t(0);

    const wchar_t *borrowed_ = nullptr; // a literal, or null: the text is own_
    mutable size_t size_ = 0;           // of borrowed_
    mutable std::wstring own_;          // the text, or the copy of borrowed_ once read
    mutable bool copied_ = false;       // own_ holds borrowed_
};
