#include "console/serial_port_enum.h"

#include "platform/port_enumerator.h"

serialportenum_t::serialportenum_t()
{
    for (const kv::PortInfo &p : kv::enumeratePorts())
        list.push_back({p.friendlyName.toStdString(), p.devicePath.toStdString()});
}
