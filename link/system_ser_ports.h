#pragma once
// The serial ports present, each with its device path and friendly name;
// entry i of both lists describes the same port.
#include <QString>
#include <QStringList>

class SystemSerPorts {
public:
    SystemSerPorts();
    void Refresh();
    // Empty for an index outside the list.
    QString GetDevicePath(int index) const;
    // All friendly names, each followed by CR LF.
    QString GetFriendlyNames() const;
    // Compared without regard to letter case, else by the node both
    // resolve to; -1 when not listed.
    int IndexOfDevicePath(const QString &devicePath) const;
    int Count() const { return static_cast<int>(FriendlyNames.size()); }
    const QStringList &Names() const { return FriendlyNames; }

private:
    QStringList DevicePaths;
    QStringList FriendlyNames;
};
