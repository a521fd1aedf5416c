// Field lines of the DPCD 1.2 map outside the HDCP block.
#include "dpcd/dpcd_registers.h"

std::string DPCD_Registers::FieldText12(int32_t address, uint8_t value) const
{
    // The per-register field lines are not decoded yet.
    return "   <Cannot decode>";
}
