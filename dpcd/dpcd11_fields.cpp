// Field lines of the DPCD 1.1 map outside the HDCP block.
#include "dpcd/dpcd_registers.h"

std::string DPCD_Registers::FieldText11(int32_t address, uint8_t value) const
{
    // The per-register field lines are not decoded yet.
    return "   <Cannot decode>";
}
