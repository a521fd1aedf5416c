// The HDMI video part of the HDMI vendor-specific data block: behind the
// latency bytes, the HDMI video byte, its VIC list and its 3D part.
#include "edid/cea861.h"

void CEA861::SetHdmiVideoPresent(int, uint8_t *, EntryInfo *, ECVariant) {}

void CEA861::BuildHdmiVideo(ECEntry *) {}
