// The Quick Config menu of a descriptor's top node.
#include "edid/display_descriptor.h"

void DisplayDescriptor::FillQuickConfigMenu(ECMenu *, ECEntry *, std::function<void(ECEntry *)> picked)
{
    AfterChange = std::move(picked);
}
