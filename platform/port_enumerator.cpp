#include "platform/port_enumerator.h"

#include <QSerialPortInfo>
#include <QSet>

namespace kv {

std::vector<PortInfo> parseExtraPorts(const QString &spec)
{
    std::vector<PortInfo> out;
    for (const QString &raw : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        int eq = entry.indexOf(QLatin1Char('='));
        PortInfo p;
        if (eq >= 0) {
            p.friendlyName = entry.left(eq).trimmed();
            p.devicePath = entry.mid(eq + 1).trimmed();
        } else {
            p.devicePath = entry;
        }
        if (p.devicePath.isEmpty())
            continue;
        if (p.friendlyName.isEmpty())
            p.friendlyName = p.devicePath;
        out.push_back(p);
    }
    return out;
}

std::vector<PortInfo> enumeratePorts()
{
    std::vector<PortInfo> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortInfo p;
        p.devicePath = info.systemLocation();
        // A port without a readable description is named after its device
        // node, so no two entries share a name.
        QString desc = info.description().trimmed();
        if (desc.isEmpty())
            desc = QStringLiteral("Serial port");
        p.friendlyName = QStringLiteral("%1 (%2)").arg(desc, info.portName());
        ports.push_back(p);
    }
    for (PortInfo &p : parseExtraPorts(qEnvironmentVariable("KORVANE_EXTRA_PORTS")))
        ports.push_back(p);

    QSet<QString> seen;
    for (PortInfo &p : ports) {
        if (seen.contains(p.friendlyName))
            p.friendlyName = QStringLiteral("%1 (%2)").arg(p.friendlyName, p.devicePath);
        const QString base = p.friendlyName;
        for (int n = 2; seen.contains(p.friendlyName); ++n)
            p.friendlyName = QStringLiteral("%1 #%2").arg(base).arg(n);
        seen.insert(p.friendlyName);
    }
    return ports;
}

} // namespace kv
