/*
 * Keeps two parallel lists of the ports that kv::enumeratePorts reports, refilled on construction
 * and by Refresh. It answers lookups by index or by device path against those lists.
 */
#include "link/system_ser_ports.h"

#include "platform/port_enumerator.h"

SystemSerPorts::SystemSerPorts() { Refresh(); }

void SystemSerPorts::Refresh()
{
    DevicePaths.clear();
    FriendlyNames.clear();
    for (const kv::PortInfo &p : kv::enumeratePorts()) {
        DevicePaths << p.devicePath;
        FriendlyNames << p.friendlyName;
    }
}

QString SystemSerPorts::GetDevicePath(int index) const
{
    // Both lists are checked, so an index valid for only one of them still yields an empty path.
    if (index < 0 || index >= FriendlyNames.size() || index >= DevicePaths.size())
        return {};
    return DevicePaths.at(index);
}

QString SystemSerPorts::GetFriendlyNames() const
{
    QString out;
    for (const QString &n : FriendlyNames)
        out += n + QStringLiteral("\r\n");
    return out;
}

int SystemSerPorts::IndexOfDevicePath(const QString &devicePath) const
{
    // The exact path, with case ignored, is tried over the whole list before any samePort match.
    for (int i = 0; i < DevicePaths.size(); ++i)
        if (DevicePaths.at(i).compare(devicePath, Qt::CaseInsensitive) == 0)
            return i;
    // A kernel name stored before ports were listed by their by-id links.
    for (int i = 0; i < DevicePaths.size(); ++i)
        if (kv::samePort(DevicePaths.at(i), devicePath))
            return i;
    return -1;
}
