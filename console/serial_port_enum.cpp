/*
 * Copies each enumerated platform port's friendly name and device path into standard strings,
 * keeping the enumeration order.
 */
#include "console/serial_port_enum.h"

#include "platform/port_enumerator.h"

serialportenum_t::serialportenum_t() : serialportenum_t(kv::enumeratePorts()) {}

serialportenum_t::serialportenum_t(const std::vector<kv::PortInfo> &ports)
{
    for (const kv::PortInfo &p : ports)
        list.push_back({p.friendlyName.toStdString(), p.devicePath.toStdString()});
}
