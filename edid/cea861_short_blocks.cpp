// Content of the short data blocks: audio (tag 1), video (tag 2), speaker
// allocation (tag 4) and VESA DTC (tag 5). Data of the type node is the slot.
#include "edid/cea861.h"

void CEA861::BuildShortBlock(ECEntry *) {}
