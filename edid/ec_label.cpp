/*
 * Holds the out-of-line parts of ECLabel. Run-time text goes into thread-recycled storage, copies
 * keep borrowing literals, and the std::wstring returned by str() is built lazily. Every path that
 * replaces the text calls Count first, so Changes() moves only when the characters differ.
 */
#include "edid/ec_label.h"

#include <cwchar>
#include <new>
#include <ostream>

#include "edid/ec_pool.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

namespace {

// A label's own text, from recycled storage like the nodes that hold it.
using TextStorage = ECRecycler<std::wstring>;

std::wstring *NewText(std::wstring text)
{
    // Placement-new into a recycled block; DeleteText must destroy the string and give the block
    // back with the same size.
    return new (TextStorage::Take(sizeof(std::wstring))) std::wstring(std::move(text));
}

void DeleteText(std::wstring *text) noexcept
{
    if (!text)
        return;
    text->~basic_string();
    TextStorage::Give(text, sizeof(std::wstring));
}

} // namespace

ECLabel ECLabel::Numbered(const wchar_t *const *names, size_t count, int n, const wchar_t *format)
{
    if (n >= 0 && static_cast<size_t>(n) < count)
        return ECLabel(names[n]);
    return ECLabel(kv::formatC(format, n));
}

void ECLabel::DeleteOwn() noexcept
{
    DeleteText(own_);
    own_ = nullptr;
}

void ECLabel::Own(std::wstring text)
{
    Count(text.c_str());
    // When own_ already holds the current text, its buffer is reused by move-assignment. When own_
    // is only the cached copy of a borrowed literal, its c_str differs from text_, so it is
    // released and a new node is taken.
    if (own_ && own_->c_str() == text_) {
        *own_ = std::move(text);
    } else {
        Release();
        own_ = NewText(std::move(text));
    }
    text_ = own_->c_str();
    size_ = static_cast<uint32_t>(own_->size());
}

ECLabel &ECLabel::operator=(const ECLabel &other)
{
    if (this == &other)
        return *this;
    Count(other.text_);
    // Only text the other label owns is copied. A borrowed literal is shared by pointer, and the
    // other label's str() cache is not carried over.
    if (other.own_ && other.own_->c_str() == other.text_) {
        Own(*other.own_);
        return *this;
    }
    Release();
    text_ = other.text_;
    size_ = other.size_;
    return *this;
}

const std::wstring &ECLabel::str() const
{
    if (!own_)
        own_ = NewText(std::wstring(view()));
    return *own_;
}

void ECPrintQuoted(std::wstring_view text, std::ostream *os)
{
    *os << '"' << kv::wideToCp1252(text) << '"';
}
