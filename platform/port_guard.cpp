#include "platform/port_guard.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kv {

namespace {
bool underPts(const QString &path) { return path.startsWith(QLatin1String("/dev/pts/")); }

bool terminalNode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    return (maj >= 136 && maj <= 143) // pseudo-terminal device sides
           || (maj == 5 && min <= 2)  // /dev/tty, /dev/console, /dev/ptmx
           || (maj == 4 && min < 64)  // virtual consoles (serial lines start at 64)
           || maj == 3;               // old-style pseudo-terminals
}
} // namespace

bool isTerminalNotSerialLine(const QString &path)
{
    if (underPts(path) || terminalNode(path))
        return true;
    // A link is judged by where it leads, also when that is gone.
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (underPts(target.isEmpty() ? info.symLinkTarget() : target))
            return true;
    }
    return false;
}

QString portRefusal(const QString &path, const std::vector<PortInfo> &offered)
{
    if (!isTerminalNotSerialLine(path))
        return {};
    for (const PortInfo &p : offered)
        if (samePort(p.devicePath, path))
            return {};
    return path + QStringLiteral(" is not an offered serial port");
}

QString portRefusal(const QString &path) { return portRefusal(path, enumeratePorts()); }

} // namespace kv
