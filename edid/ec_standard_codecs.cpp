#include "edid/ec_registry.h"
#include "edid/unknown_block.h"
#include "edid/vesa_bme.h"
#include "edid/vesa_displayid.h"
#include "edid/vesa_edid.h"

// One line per codec of the library, e.g. VESA_EDID::Register(registry).
void ECRegisterStandardCodecs(ECCodecRegistry &registry)
{
    VESA_EDID::Register(registry);
    VESA_BME::Register(registry);
    VESA_DisplayID::Register(registry);
    // Last: keeps whatever no codec above took.
    ECUnknownBlock::Register(registry);
}
