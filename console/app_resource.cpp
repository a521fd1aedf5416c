/*
 * Gives a program file its version text: the build's major.minor.patch when the file resolves to
 * the running program, "<Unknown>" otherwise, with one such object kept for the whole process.
 */
#include "console/app_resource.h"

#include <QCoreApplication>
#include <QFileInfo>

appresource_t::appresource_t(const QString &fileName) : file_name(fileName) { read_version(); }

void appresource_t::read_version()
{
    version = QStringLiteral("<Unknown>");
    const QString self = QCoreApplication::applicationFilePath();
    // Canonical paths resolve links first, and a missing file gives an empty canonical path, so it
    // can never match.
    if (file_name.isEmpty() || self.isEmpty() ||
        QFileInfo(file_name).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
        return;
    version = QString::asprintf("%i.%i.%i", KV_VERSION_MAJOR, KV_VERSION_MINOR, KV_VERSION_PATCH);
}

const appresource_t &get_app_resource(const QString &fileName)
{
    // A function-local static, built once on the first call; fileName on any later call is
    // ignored.
    static const appresource_t resource(fileName);
    return resource;
}

const appresource_t &get_exe_resource() { return get_app_resource(QCoreApplication::applicationFilePath()); }
