// Register titles of the DPCD 1.1 map.
#include "dpcd/dpcd_registers.h"
#include "platform/c_format.h"

std::string DPCD_Registers::GetRegisterTitle11(int32_t a) const
{
    // The HDCP block is titled alike in both maps.
    if (a >= 0x68000 && a <= 0x68FFF)
        return HdcpTitle(a);
    // The DPCD 1.1 register names are not decoded yet.
    return kv::formatC("Unhandled NATIVE address\r\n%.5x", static_cast<unsigned>(a));
}
