// Content of the vendor-specific data block (tag 3). Data of the type node
// is the slot.
#include "edid/cea861.h"

void CEA861::BuildVendorSpecificBlock(ECEntry *) {}
