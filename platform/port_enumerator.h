#pragma once
// The serial ports both programs offer: the system's ports, then the
// entries of KORVANE_EXTRA_PORTS (";"-separated "path" or "name=path"),
// which is how pseudo-terminals such as the simulated instrument appear.
// A system port is offered by its /dev/serial/by-id/ link when udev made
// one: kernel names (ttyUSB0) follow plug order, the link stays with the
// adapter, so a stored port keeps naming the same instrument.
#include <QString>
#include <vector>

namespace kv {

struct PortInfo {
    QString devicePath;
    QString friendlyName; // unique within one enumeration
};

// A port as the system reports it.
struct SystemPort {
    QString location;    // /dev/ttyUSB0
    QString portName;    // ttyUSB0
    QString description; // may be empty
};

std::vector<PortInfo> enumeratePorts();

// What enumeratePorts() builds from the system's ports, a by-id folder and
// a KORVANE_EXTRA_PORTS value; separate so tests can stand in for each.
std::vector<PortInfo> describePorts(const std::vector<SystemPort> &system, const QString &byIdFolder,
                                    const QString &extraSpec);

// The link in byIdFolder that resolves to location, or location itself
// when there is none. Dangling links are ignored; of several links to one
// node the first by name is taken.
QString stablePortPath(const QString &location, const QString &byIdFolder);

// The extra entries alone, parsed from a KORVANE_EXTRA_PORTS value.
std::vector<PortInfo> parseExtraPorts(const QString &spec);

// Whether two device paths name the same port: equal apart from letter case
// (a stored port is matched without case), or resolving to the same node, so
// a stored kernel name such as /dev/ttyUSB0 finds its by-id entry.
bool samePort(const QString &a, const QString &b);

} // namespace kv
