#include "edid/ec_label.h"

#include <cwchar>
#include <ostream>

#include "platform/cp1252_wide.h"

// Bounds of the program's image up to the end of its initialised data, set
// by the linker: literals live there for as long as the program runs. Weak,
// so a toolchain without them only loses the borrowing.
extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));
extern "C" const char _edata[] __attribute__((weak, visibility("hidden")));

namespace {

bool InStaticData(const void *p)
{
    const char *start = __ehdr_start;
    const char *end = _edata;
    const char *at = static_cast<const char *>(p);
    return start && end && start < end && at >= start && at < end;
}

} // namespace

void ECLabel::Assign(const wchar_t *text)
{
    if (!text)
        text = L"";
    if (InStaticData(text)) {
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
