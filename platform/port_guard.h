#pragma once
// The connection step's check before a program opens the port it was given
// (stored, or picked in a list that may be stale). A pseudo-terminal number
// is handed out again to the next terminal window, so a stored /dev/pts/N
// may now be someone's shell: raw mode and probe bytes would land there.
// Terminals that are not serial lines are opened only when offered in the
// port list (the simulated instrument is, through KORVANE_EXTRA_PORTS).
// Deliberately not in SerialDevice: tests and tools open pseudo-terminals
// directly.
#include "platform/port_enumerator.h"

#include <QString>
#include <vector>

namespace kv {

// Empty when path may be opened, else the reason it may not.
QString portRefusal(const QString &path, const std::vector<PortInfo> &offered);
// The same against the ports offered now.
QString portRefusal(const QString &path);

// Whether path (or what it leads to) is a terminal that is not a serial
// line: a pseudo-terminal, the controlling terminal, the console or a
// virtual console.
bool isTerminalNotSerialLine(const QString &path);

} // namespace kv
