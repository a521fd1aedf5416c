// Content of the extended-tag data blocks (tag 7), chosen by the extended
// tag in byte 1. Data of the type node is the slot.
#include "edid/cea861.h"

void CEA861::BuildExtendedBlock(ECEntry *) {}
