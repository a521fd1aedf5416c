/*
 * Text helpers that split choice lists into lines at CR LF, CR or LF, look lines up by index or
 * content, and read a leading decimal number. All line functions share ForEachLine, so they agree
 * on where lines fall; long literal lists get their line offsets cached per thread so repeated
 * lookups skip the walk.
 */
#include "edid/ec_text.h"

#include "edid/ec_label.h"

#include "platform/c_format.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

std::wstring ECLower(const std::wstring &text)
{
    std::wstring out(text);
    for (wchar_t &ch : out)
        ch = ECLowerChar(ch);
    return out;
}

namespace {

// Calls visit(start, length) for each line of text until it returns false.
template <class Visit>
void ForEachLine(std::wstring_view text, Visit visit)
{
    size_t start = 0;
    size_t i = 0;
    // CR LF counts as one terminator, and each terminator ends a line even when it is empty:
    // "a\r\n\nb" yields "a", "", "b".
    while (i < text.size()) {
        const wchar_t ch = text[i];
        if (ch != L'\r' && ch != L'\n') {
            ++i;
            continue;
        }
        if (!visit(start, i - start))
            return;
        if (ch == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        start = ++i;
    }
    // Text after the last terminator is one more line; a terminator at the end adds none. This
    // visit's result is ignored since nothing follows.
    if (start < text.size())
        visit(start, text.size() - start);
}

} // namespace

std::vector<std::wstring> ECSplitLines(const std::wstring &text)
{
    std::vector<std::wstring> lines;
    ForEachLine(text, [&](size_t start, size_t length) {
        lines.push_back(text.substr(start, length));
        return true;
    });
    return lines;
}

namespace {

// The lines of a codec's literal choice lists, found once: a list of some
// hundred lines (the video codes) is read on every evaluation of each of
// its fields. A literal never changes, so its place and length name it.
struct LiteralLines {
    const wchar_t *text = nullptr;
    size_t size = 0;
    std::vector<std::pair<uint32_t, uint32_t>> lines; // start, length
};

const LiteralLines *LinesOfLiteral(std::wstring_view text)
{
    constexpr size_t kKept = 16;
    // Thread-local slots need no locking; the 16 are reused in turn, so a returned entry holds its
    // lines only until that slot is refilled.
    static thread_local LiteralLines kept[kKept];
    static thread_local size_t next = 0;
    // Keyed by address and size: only literals qualify, as their bytes never change under the same
    // address.
    for (const LiteralLines &k : kept)
        if (k.text == text.data() && k.size == text.size())
            return &k;
    // Offsets are kept as 32-bit values, so larger texts are not cached.
    if (!ECLabel::IsLiteral(text.data()) || text.size() > UINT32_MAX)
        return nullptr;
    LiteralLines &k = kept[next];
    next = (next + 1) % kKept;
    k.text = text.data();
    k.size = text.size();
    k.lines.clear();
    ForEachLine(text, [&](size_t start, size_t length) {
        k.lines.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(length));
        return true;
    });
    return &k;
}

} // namespace

bool ECLineAt(std::wstring_view text, size_t index, std::wstring_view *line)
{
    // Short lists are cheaper to walk than to look up.
    if (text.size() > 256) {
        if (const LiteralLines *k = LinesOfLiteral(text)) {
            if (index >= k->lines.size())
                return false;
            *line = text.substr(k->lines[index].first, k->lines[index].second);
            return true;
        }
    }
    // Short texts and ones that are not literals are walked, stopping at the wanted line.
    size_t at = 0;
    bool found = false;
    ForEachLine(text, [&](size_t start, size_t length) {
        if (at++ != index)
            return true;
        *line = text.substr(start, length);
        found = true;
        return false;
    });
    return found;
}

std::wstring_view ECLine(std::wstring_view text, size_t index)
{
    std::wstring_view line;
    // A missing line and an empty one both give an empty view.
    return ECLineAt(text, index, &line) ? line : std::wstring_view();
}

int ECLineIndex(std::wstring_view text, std::wstring_view line)
{
    int at = 0;
    int found = -1;
    ForEachLine(text, [&](size_t start, size_t length) {
        if (text.substr(start, length) == line) {
            found = at;
            return false;
        }
        ++at;
        return true;
    });
    return found;
}

size_t ECLineCount(std::wstring_view text)
{
    size_t count = 0;
    ForEachLine(text, [&](size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

namespace {

// The leading [blanks][sign]digits[.digits][e[sign]digits] of text, as ASCII.
std::string LeadingNumber(std::wstring_view text, bool allowFraction)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    std::string out;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        out.push_back(static_cast<char>(text[i++]));
    // Counts integer and fraction digits together, so ".5" is a number but "." or "-" alone is
    // none.
    size_t digits = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        out.push_back(static_cast<char>(text[i++]));
        ++digits;
    }
    if (allowFraction) {
        if (i < text.size() && text[i] == L'.') {
            out.push_back('.');
            ++i;
            while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
                out.push_back(static_cast<char>(text[i++]));
                ++digits;
            }
        }
        // The exponent is kept only with at least one digit: "1e" and "2e+x" stop before the e.
        if (digits > 0 && i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
            size_t j = i + 1;
            std::string exp = "e";
            if (j < text.size() && (text[j] == L'+' || text[j] == L'-'))
                exp.push_back(static_cast<char>(text[j++]));
            size_t expDigits = 0;
            while (j < text.size() && text[j] >= L'0' && text[j] <= L'9') {
                exp.push_back(static_cast<char>(text[j++]));
                ++expDigits;
            }
            if (expDigits > 0)
                out += exp;
        }
    }
    // Every character pushed is ASCII, as the C conversions below expect.
    return digits > 0 ? out : std::string();
}

} // namespace

namespace {

// Most texts are words ("Yes", "Good (12h)"): no number can start there.
bool MayStartNumber(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    if (i == text.size())
        return false;
    const wchar_t ch = text[i];
    // '.' is allowed since LeadingNumber accepts a fraction without integer digits.
    return (ch >= L'0' && ch <= L'9') || ch == L'+' || ch == L'-' || ch == L'.';
}

} // namespace

double ECLeadingReal(std::wstring_view text)
{
    if (!MayStartNumber(text))
        return 0.0;
    std::string number = LeadingNumber(text, true);
    if (number.empty())
        return 0.0;
    // The C locale reads '.'; a huge exponent such as "1e999" overflows to infinity, as strtod
    // does.
    return strtod_l(number.c_str(), nullptr, kv::cLocale());
}

int ECLeadingInt(std::wstring_view text)
{
    if (!MayStartNumber(text))
        return 0;
    // Without fractions, "12.5" reads as 12.
    std::string number = LeadingNumber(text, false);
    if (number.empty())
        return 0;
    errno = 0;
    // strtoll saturates on overflow, and the checks below clamp to int: "99999999999" gives
    // INT_MAX.
    long long v = strtoll(number.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
