/*
 * Converts what an editor control holds into an ECVariant by node kind, and reads a node back
 * through that same conversion, so a value can be compared with what parsing its shown text would
 * give.
 */
#include "edid/ec_shown_value.h"

#include <cmath>
#include <cstdlib>

#include "edid/ec_collection.h"
#include "edid/ec_entry.h"
#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

// True when text is exactly one finite number in the C locale, blanks around allowed.
bool ReadWholeReal(const std::wstring &text, double *out)
{
    std::string narrow;
    // Only ASCII blanks, signs, digits, '.' and 'e' pass, so the narrowing cast keeps each
    // character, and "inf", "nan" or hex floats fail here before strtod_l sees them.
    for (wchar_t c : text) {
        // Decimal notation only: no hex floats, no "inf" or "nan".
        if (!(c == ' ' || c == '\t' || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E' ||
              (c >= '0' && c <= '9')))
            return false;
        narrow += static_cast<char>(c);
    }
    const char *begin = narrow.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (!*begin)
        return false;
    char *end = nullptr;
    // The C locale makes '.' the decimal point whatever the user's locale.
    const double v = strtod_l(begin, &end, kv::cLocale());
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace

ECInputResult ECInputValue(int kind, const ECInput &input, ECVariant *value)
{
    ECVariant v;
    ECInputResult result = ECInputResult::Value;
    switch (kind) {
    case ECT_INT:
    case ECT_HEX: {
        bool valid = true;
        v.SetInt(ECCollection::ParseNumber(input.Text, &valid));
        if (!valid)
            result = ECInputResult::InvalidNumber;
        break;
    }
    case ECT_FLOAT: {
        double x = 0;
        if (!ReadWholeReal(input.Text, &x)) {
            // Invalid text still gives a value, e.g. "12.5kg" sets 12.5 with InvalidReal.
            x = ECLeadingReal(input.Text);
            result = ECInputResult::InvalidReal;
        }
        v.SetReal(x);
        break;
    }
    case ECT_TEXT:
    case ECT_LIST_TEXT:
        v.SetText(input.Text);
        break;
    case ECT_BIT:
        v.SetBool(input.Checked);
        break;
    case ECT_LIST:
        v.SetInt(input.Index);
        break;
    case ECT_ACTION:
    case ECT_COMMAND:
        v.SetInt(0);
        break;
    default:
        // *value is left untouched for kinds with nothing to set.
        return ECInputResult::NoValue;
    }
    *value = v;
    return result;
}

int ECShownChoice(ECEntry *node)
{
    const ECVariant shown = node->GetValue();
    // Empty text means the getter named no item, so the stored index stands.
    if (shown.Text.empty())
        return shown.Int;
    return ECLineIndex(node->Info->Format.view(), shown.Text.view());
}

bool ECShownValue(ECEntry *node, ECVariant *value)
{
    ECInput input;
    switch (node->GetKind()) {
    case ECT_INT:
    case ECT_HEX:
    case ECT_TEXT:
        input.Text = node->GetValue().Text;
        break;
    case ECT_FLOAT:
        // The formatted text, not the stored double, so the value matches what the node shows.
        input.Text = node->FormatReal();
        break;
    case ECT_BIT:
        input.Checked = node->GetValue().IsTrue();
        break;
    case ECT_LIST:
        input.Index = ECShownChoice(node);
        break;
    default:
        return false;
    }
    // The result is not checked: invalid shown text still yields its fallback value.
    ECInputValue(node->GetKind(), input, value);
    return true;
}
