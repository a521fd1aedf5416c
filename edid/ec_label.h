// A text of a field descriptor: a name, a format, a hint, a prefix.
//
// Most are literals of a codec, assigned anew for every node and often on
// every read: a literal is borrowed, not copied, so a tree costs no heap for
// them. Text made at run time is the label's own. The std::wstring view that
// callers of the engine read is made when first asked for and then kept.
// A descriptor holds seven labels, so a label is kept to three words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "edid/ec_text_operators.h"

// Set by the linker and the C library's start-up file: the program's image
// from its first byte up to where the writable data starts. Literals live
// there, unchanged, for as long as the program runs. Writable data is left
// out, since a buffer there may be rewritten after it was labelled. Weak, so
// a toolchain without them only loses the borrowing.
extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));
extern "C" const char __data_start[] __attribute__((weak));

class ECLabel : public ECTextOperators<ECLabel> {
public:
    ECLabel() = default;
    ECLabel(const wchar_t *text) { Assign(text); }
    ECLabel(std::wstring text) { Own(std::move(text)); }
    ECLabel(const ECLabel &other) { *this = other; }
    ECLabel(ECLabel &&other) noexcept { Take(other); }
    ~ECLabel() { Release(); }

    ECLabel &operator=(const ECLabel &other);
    ECLabel &operator=(ECLabel &&other) noexcept
    {
        if (this != &other) {
            Count(other.text_);
            Release();
            Take(other);
        }
        return *this;
    }
    ECLabel &operator=(const wchar_t *text)
    {
        Assign(text);
        return *this;
    }
    ECLabel &operator=(std::wstring text)
    {
        Own(std::move(text));
        return *this;
    }

    std::wstring_view view() const { return std::wstring_view(text_, size()); }
    // How often the text changed; assigning the text it already has is no
    // change. A rename is seen by this, whatever buffer the new text took:
    // a short run-time text may be written over the old one in place.
    uint32_t Changes() const { return changes_; }
    const wchar_t *c_str() const { return text_; }
    size_t size() const
    {
        if (size_ == kUncounted)
            size_ = static_cast<uint32_t>(std::char_traits<wchar_t>::length(text_));
        return size_;
    }
    bool empty() const { return *text_ == 0; }
    void clear() { Assign(L""); }

    const std::wstring &str() const;
    operator const std::wstring &() const { return str(); }

    friend bool operator==(const ECLabel &a, const ECLabel &b) { return a.view() == b.view(); }

    // names[n] of a table of literals (borrowed) when n is within it, else
    // format printed with n: "Timing 3" and the like, which every block has.
    static ECLabel Numbered(const wchar_t *const *names, size_t count, int n, const wchar_t *format);

    // True when text lies in the program's literals, which never change.
    static bool IsLiteral(const void *text)
    {
        const auto start = reinterpret_cast<uintptr_t>(&__ehdr_start[0]);
        const auto end = reinterpret_cast<uintptr_t>(&__data_start[0]);
        const auto at = reinterpret_cast<uintptr_t>(text);
        return at >= start && at < end && start != 0;
    }

private:
    // Borrows text when it is a literal, else copies it.
    void Assign(const wchar_t *text)
    {
        if (text && IsLiteral(text)) {
            if (text == text_)
                return;
            Count(text);
            Release();
            text_ = text;
            size_ = kUncounted;
            return;
        }
        Own(std::wstring(text ? text : L""));
    }
    void Own(std::wstring text);
    void Count(const wchar_t *text)
    {
        if (std::wcscmp(text_, text) != 0)
            ++changes_;
    }
    void Take(ECLabel &other) noexcept
    {
        text_ = other.text_;
        size_ = other.size_;
        own_ = other.own_;
        if (*other.text_)
            ++other.changes_;
        other.text_ = L"";
        other.size_ = 0;
        other.own_ = nullptr;
    }
    void Release() noexcept
    {
        if (own_)
            DeleteOwn();
    }
    void DeleteOwn() noexcept;

    // Most labels are never read while a tree is built: a literal's length
    // is counted when first needed.
    static constexpr uint32_t kUncounted = ~uint32_t(0);

    const wchar_t *text_ = L"";     // a literal, or own_'s text
    mutable uint32_t size_ = 0;     // of text_, or kUncounted
    uint32_t changes_ = 0;          // fills the word size_ leaves
    mutable std::wstring *own_ = nullptr; // run-time text, or the copy of a literal once read
};
