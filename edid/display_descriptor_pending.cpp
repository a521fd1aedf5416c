// Descriptor kinds whose fields are not decoded yet. Until they are, these
// kinds show only the reserved-byte check that BuildTree puts first, like
// any other display descriptor; the Quick Config menu stays empty.
#include "edid/display_descriptor.h"

void DisplayDescriptor::BuildRangeLimitsTree(ECEntry *) {}

void DisplayDescriptor::BuildColorPointTree(ECEntry *) {}

void DisplayDescriptor::BuildStandardTimingTree(ECEntry *) {}

void DisplayDescriptor::FillQuickConfigMenu(ECMenu *, ECEntry *, std::function<void(ECEntry *)> picked)
{
    AfterChange = std::move(picked);
}
