#pragma once
// The serial ports both programs offer: the system's ports, then the
// entries of KORVANE_EXTRA_PORTS (";"-separated "path" or "name=path"),
// which is how pseudo-terminals such as the simulated instrument appear.
#include <QString>
#include <vector>

namespace kv {

struct PortInfo {
    QString devicePath;
    QString friendlyName; // unique within one enumeration
};

std::vector<PortInfo> enumeratePorts();

// The extra entries alone, parsed from a KORVANE_EXTRA_PORTS value.
std::vector<PortInfo> parseExtraPorts(const QString &spec);

} // namespace kv
