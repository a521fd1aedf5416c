#include "edid/ec_label.h"

#include <cwchar>
#include <ostream>

#include "platform/cp1252_wide.h"

// The program's image from its first byte up to where the writable data
// starts, set by the linker and the C library's start-up file: literals live
// there, unchanged, for as long as the program runs. Writable data is left
// out, since a buffer there may be rewritten after it was labelled. Weak, so
// a toolchain without them only loses the borrowing.
extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));
extern "C" const char __data_start[] __attribute__((weak));

bool ECLabel::IsLiteral(const void *p)
{
    const char *start = __ehdr_start;
    const char *end = __data_start;
    const char *at = static_cast<const char *>(p);
    return start && end && start < end && at >= start && at < end;
}

void ECLabel::Assign(const wchar_t *text)
{
    if (!text)
        text = L"";
    if (IsLiteral(text)) {
        borrowed_ = text;
        size_ = kUncounted;
        copied_ = false;
        return;
    }
    borrowed_ = nullptr;
    own_.assign(text);
}

void PrintTo(const ECLabel &label, std::ostream *os)
{
    *os << '"' << kv::wideToCp1252(label.str()) << '"';
}
