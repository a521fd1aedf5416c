// A node's shown texts and summaries, as the editor, the tests and the fuzz
// targets read them.
#include "edid/ec_entry.h"

#include <cwchar>
#include <new>

#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

// True when fmt holds exactly one conversion of a kind in allowed (with
// flags, width, precision and at most an h length), so a codec's Format
// can never read an argument of the wrong type.
bool OneConversion(std::wstring_view fmt, const wchar_t *allowed)
{
    int conversions = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != L'%')
            continue;
        ++i;
        if (i < fmt.size() && fmt[i] == L'%')
            continue;
        while (i < fmt.size() && wcschr(L"-+ #0", fmt[i]) && fmt[i] != 0)
            ++i;
        while (i < fmt.size() && fmt[i] >= L'0' && fmt[i] <= L'9')
            ++i;
        if (i < fmt.size() && fmt[i] == L'.') {
            ++i;
            while (i < fmt.size() && fmt[i] >= L'0' && fmt[i] <= L'9')
                ++i;
        }
        while (i < fmt.size() && fmt[i] == L'h')
            ++i;
        if (i >= fmt.size() || !wcschr(allowed, fmt[i]) || fmt[i] == 0)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// The one place a shown value is put between its node's Prefix and Suffix:
// print appends the value to out in between.
template <class Print>
void Affixed(const EntryInfo &info, std::wstring &out, Print print)
{
    out.append(info.Prefix.view());
    print();
    out.append(info.Suffix.view());
}

} // namespace

// Each shown text is appended to a string the caller may keep: the summary
// and the editor read every field, and a string per field costs more than
// its printing.
void ECEntry::AppendInt(std::wstring &out) const
{
    const ECVariant &v = Info->LastValue;
    if (Info->Flags & 0x8) {
        // The number alone through the format: no text argument, so the
        // fast printing paths apply.
        const bool usable = OneConversion(Info->Format.view(), L"diouxXc");
        Affixed(*Info, out, [&] {
            out.append(L"0x");
            kv::appendFormatC(out, usable ? Info->Format.c_str() : L"%x", v.Int);
        });
        return;
    }
    AppendAffixedValue(out, v.Text);
}

void ECEntry::AppendReal(std::wstring &out) const
{
    const bool usable = OneConversion(Info->Format.view(), L"eEfFgGaA");
    Affixed(*Info, out, [&] { kv::appendFormatC(out, usable ? Info->Format.c_str() : L"%g", Info->LastValue.Real); });
}

void ECEntry::AppendBit(std::wstring &out) const
{
    AppendAffixed(out, (Info->LastValue.Int == 1 ? Info->TrueText : Info->FalseText).view());
}

void ECEntry::AppendChoice(std::wstring &out) const
{
    const ECVariant &v = Info->LastValue;
    if (!v.Text.empty()) {
        AppendAffixedValue(out, v.Text);
        return;
    }
    int kind = GetKind();
    if (kind != ECT_LIST && kind != ECT_LIST_TEXT) {
        AppendAffixed(out, {});
        return;
    }
    const size_t at = out.size();
    try {
        std::wstring_view line;
        if (!ECLineAt(Info->Format.view(), static_cast<uint32_t>(v.Int), &line)) {
            out.append(L"Index reference out of range");
            return;
        }
        AppendAffixed(out, line);
    } catch (const std::bad_alloc &) {
        out.resize(at);
        out.append(L"Failed to retrieve data");
    }
}

void ECEntry::AppendAffixed(std::wstring &out, std::wstring_view value) const
{
    Affixed(*Info, out, [&] { out.append(value); });
}

// A number's text is printed straight into out.
void ECEntry::AppendAffixedValue(std::wstring &out, const ECValueText &value) const
{
    Affixed(*Info, out, [&] { value.AppendTo(out); });
}

std::wstring ECEntry::Formatted(void (ECEntry::*append)(std::wstring &) const)
{
    ReadValue();
    std::wstring out;
    (this->*append)(out);
    return out;
}

std::wstring ECEntry::FormatInt() { return Formatted(&ECEntry::AppendInt); }
std::wstring ECEntry::FormatReal() { return Formatted(&ECEntry::AppendReal); }
std::wstring ECEntry::FormatBit() { return Formatted(&ECEntry::AppendBit); }
std::wstring ECEntry::FormatChoice() { return Formatted(&ECEntry::AppendChoice); }

std::wstring ECEntry::FormatByKind()
{
    std::wstring out;
    AppendShown(out);
    return out;
}

void ECEntry::AppendLastShown(std::wstring &out) const
{
    switch (GetKind()) {
    case ECT_INT:
    case ECT_HEX:
        AppendInt(out);
        break;
    case ECT_FLOAT:
        AppendReal(out);
        break;
    case ECT_BIT:
        AppendBit(out);
        break;
    case ECT_TEXT:
    case ECT_LIST:
    case ECT_ACTION:
    case ECT_LIST_TEXT:
    case ECT_COMMAND:
        AppendChoice(out);
        break;
    case ECT_GROUP:
        out.append(Info->LastValue.Text.view());
        break;
    default:
        break;
    }
}

void ECEntry::AppendShown(std::wstring &out)
{
    // Kinds without a value read nothing.
    const int kind = GetKind();
    if (kind < ECT_INT || kind > ECT_COMMAND)
        return;
    ReadValue();
    AppendLastShown(out);
}

std::wstring ECEntry::GetSummary()
{
    std::wstring out;
    AppendSummary(out);
    return out;
}

// Into one string: a sub-tree's summary is appended where it goes, not
// built apart and copied in.
void ECEntry::AppendSummary(std::wstring &out)
{
    bool handledOne = false;
    const int count = ChildCount();
    for (int i = 0; i < count; ++i) {
        ECEntry *child = GetChild(i);
        if (!child || child->HasChildren())
            continue;
        int kind = child->GetKind();
        if (kind == ECT_NONE || kind > ECT_COMMAND)
            continue;
        if (kind == ECT_GROUP) {
            child->AppendShown(out);
        } else {
            // The value first: a getter may rename its node.
            child->ReadValue();
            out += child->Info->Name.view();
            out += L'=';
            child->AppendLastShown(out);
            out += L'\n';
        }
        handledOne = true;
    }
    for (int i = 0; i < count; ++i) {
        ECEntry *child = GetChild(i);
        if (!child || !child->HasChildren())
            continue;
        int kind = child->GetKind();
        if (kind == ECT_NONE || kind > ECT_COMMAND)
            continue;
        if (kind != ECT_GROUP)
            child->ReadValue(); // the value first, as above
        if (handledOne)
            out += L" = \n";
        out += child->Info->Name.view();
        if (kind == ECT_GROUP) {
            out += L"= \n = \n";
        } else {
            out += L'=';
            child->AppendLastShown(out);
            out += L"\n = \n";
        }
        child->AppendSummary(out);
        handledOne = true;
    }
}

ECVariant ECEntry::SummaryGetter(int, uint8_t *, EntryInfo *)
{
    ECVariant v;
    v.SetText(GetSummary());
    return v;
}
