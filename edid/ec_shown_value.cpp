#include "edid/ec_shown_value.h"

#include <algorithm>

#include "edid/ec_collection.h"
#include "edid/ec_entry.h"
#include "edid/ec_text.h"

bool ECShownValue(ECEntry *node, ECVariant *value)
{
    const ECVariant shown = node->GetValue();
    ECVariant v;
    switch (node->GetKind()) {
    case ECT_INT:
    case ECT_HEX:
        v.SetInt(ECCollection::ParseNumber(shown.Text));
        break;
    case ECT_FLOAT:
        v.SetReal(ECLeadingReal(node->FormatReal()));
        break;
    case ECT_TEXT:
        v.SetText(shown.Text);
        break;
    case ECT_BIT:
        v.SetBool(shown.IsTrue());
        break;
    case ECT_LIST: {
        int index = shown.Int;
        if (!shown.Text.empty()) {
            const auto items = ECSplitLines(node->GetFormat());
            auto it = std::find(items.begin(), items.end(), shown.Text);
            index = it == items.end() ? -1 : static_cast<int>(it - items.begin());
        }
        v.SetInt(index);
        break;
    }
    default:
        return false;
    }
    *value = v;
    return true;
}
