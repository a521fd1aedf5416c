#include "edid/ec_registry.h"

// One line per codec of the library, e.g. VESA_EDID::Register(registry).
void ECRegisterStandardCodecs(ECCodecRegistry &registry)
{
    (void)registry;
}
