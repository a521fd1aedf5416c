/*
 * Locates or creates a per-user data subfolder and creates files with the next free number inside
 * it. userDataSubfolder tries the writable generic data location first. Failing that, it uses
 * korvane-<euid> under the temp path, which must be a real directory owned by the effective user
 * and is set to mode 0700. The path comes back with a trailing slash, or empty when neither place
 * works. createNumberedFile opens with O_EXCL, so existing names are skipped and never
 * overwritten.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
bool makeFolder(const QString &path, bool privateFolder)
{
    if (!QDir().mkpath(path))
        return false;
    if (privateFolder) {
        // Under the shared temp folder: ours alone, and not a link.
        struct stat st {};
        QByteArray p = QFile::encodeName(path);
        // lstat rather than stat means a symbolic link fails the directory test.
        if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return false;
        ::chmod(p.constData(), 0700);
    }
    return true;
}
} // namespace

std::string userDataSubfolder(const std::string &name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString sub = QString::fromStdString(name);
    if (!base.isEmpty() && QDir::isAbsolutePath(base)) {
        QString path = QDir(base).filePath(sub);
        if (makeFolder(path, false))
            return QFile::encodeName(QDir::cleanPath(path)).toStdString() + "/";
    }
    const QString tempRoot = QDir::tempPath();
    if (tempRoot.isEmpty() || QDir::isRelativePath(tempRoot))
        return {};
    QString tmp = QDir(tempRoot).filePath(QStringLiteral("korvane-%1").arg(::geteuid()));
    if (!makeFolder(tmp, true))
        return {};
    QString path = QDir(tmp).filePath(sub);
    if (!makeFolder(path, false))
        return {};
    return QFile::encodeName(QDir::cleanPath(path)).toStdString() + "/";
}

int createNumberedFile(const std::string &folder, const std::string &prefix,
                       const std::string &suffix, std::string *created)
{
    for (unsigned n = 0; n < 100000; ++n) {
        std::string name = folder + prefix + std::to_string(n) + suffix;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (created)
                *created = name;
            return fd;
        }
        // Any error other than an existing name ends the search at once.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace kv
