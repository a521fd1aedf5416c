/*
 * Lists serial ports for selection. It takes the ports Qt reports and gives each a stable path
 * under /dev/serial/by-id when a link there resolves to the same device node. Extra ports from an
 * environment variable in "name=path;path" form are appended. Names are then made unique in list
 * order. samePort compares two paths by their text or by the node they resolve to.
 */
#include "platform/port_enumerator.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

namespace kv {

namespace {
const char kByIdFolder[] = "/dev/serial/by-id";

QString resolved(const QString &path)
{
    return QFileInfo(path).canonicalFilePath(); // empty when dangling or missing
}
} // namespace

std::vector<PortInfo> parseExtraPorts(const QString &spec)
{
    std::vector<PortInfo> out;
    for (const QString &raw : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // Only the first '=' splits the entry: "Bench=/dev/ttyX" names /dev/ttyX Bench. An entry
        // without '=' is named after its path, and "Bench=" is dropped.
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

QString stablePortPath(const QString &location, const QString &byIdFolder)
{
    const QString node = resolved(location);
    // A missing or dangling location is kept as given.
    if (node.isEmpty())
        return location;
    const QDir dir(byIdFolder);
    // Links are listed in name order, so when several lead to one node the same first one is
    // chosen each time.
    for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString link = dir.filePath(name);
        if (QFileInfo(link).isSymLink() && resolved(link) == node)
            return link;
    }
    return location;
}

std::vector<PortInfo> describePorts(const std::vector<SystemPort> &system, const QString &byIdFolder,
                                    const QString &extraSpec)
{
    std::vector<PortInfo> ports;
    for (const SystemPort &s : system) {
        PortInfo p;
        p.devicePath = stablePortPath(s.location, byIdFolder);
        // A port without a readable description is named after its device
        // node, so no two entries share a name.
        QString desc = s.description.trimmed();
        if (desc.isEmpty())
            desc = QStringLiteral("Serial port");
        p.friendlyName = QStringLiteral("%1 (%2)").arg(desc, s.portName);
        ports.push_back(p);
    }
    for (PortInfo &p : parseExtraPorts(extraSpec))
        ports.push_back(p);

    QSet<QString> seen;
    for (PortInfo &p : ports) {
        // Earlier entries keep their names. A second "Bench" for /dev/a becomes "Bench (/dev/a)",
        // and a third becomes "Bench (/dev/a) #2".
        if (seen.contains(p.friendlyName))
            p.friendlyName = QStringLiteral("%1 (%2)").arg(p.friendlyName, p.devicePath);
        const QString base = p.friendlyName;
        for (int n = 2; seen.contains(p.friendlyName); ++n)
            p.friendlyName = QStringLiteral("%1 #%2").arg(base).arg(n);
        seen.insert(p.friendlyName);
    }
    return ports;
}

std::vector<PortInfo> enumeratePorts()
{
    std::vector<SystemPort> system;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        system.push_back({info.systemLocation(), info.portName(), info.description()});
    return describePorts(system, QString::fromLatin1(kByIdFolder), qEnvironmentVariable("KORVANE_EXTRA_PORTS"));
}

bool samePort(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const QString ra = resolved(a);
    // Two differing paths that both fail to resolve count as different ports.
    return !ra.isEmpty() && ra == resolved(b);
}

} // namespace kv
