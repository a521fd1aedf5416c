/*
 * Wraps a QSettings opened on an explicit INI path. Reads and writes join section and name into
 * one key, and integers are stored as decimal text. Pending changes are written on Flush() and at
 * destruction.
 */
#include "platform/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace kv {

// QSettings caches the user's config folder on first use; building the
// path ourselves keeps every instance on the current environment.
IniSettings::IniSettings(const QString &organisation, const QString &application)
{
    // For example, organisation "Korvane" and application "DO_DER" give <config
    // folder>/Korvane/DO_DER.ini.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    settings_ = std::make_unique<QSettings>(folder + QLatin1Char('/') + organisation + QLatin1Char('/') + application +
                                                QStringLiteral(".ini"),
                                            QSettings::IniFormat);
}

IniSettings::~IniSettings() { settings_->sync(); }

// The key "section/name" puts name under the INI group [section].
static QString key(const QString &section, const QString &name) { return section + QLatin1Char('/') + name; }

int IniSettings::ReadInteger(const QString &section, const QString &name, int defaultValue) const
{
    QVariant v = settings_->value(key(section, name));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // The text is trimmed and parsed in base 10, so " 42 " gives 42, while "0x10", "4.5" or an
    // empty value gives the default.
    int value = v.toString().trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

QString IniSettings::ReadString(const QString &section, const QString &name, const QString &defaultValue) const
{
    QVariant v = settings_->value(key(section, name));
    // A stored empty value is returned as empty, not replaced by the default.
    return v.isValid() ? v.toString() : defaultValue;
}

void IniSettings::WriteInteger(const QString &section, const QString &name, int value)
{
    settings_->setValue(key(section, name), QString::number(value));
}

void IniSettings::WriteString(const QString &section, const QString &name, const QString &value)
{
    settings_->setValue(key(section, name), value);
}

bool IniSettings::Flush()
{
    settings_->sync();
    // sync() writes the pending changes; status() reports an access or format error from that
    // sync.
    return settings_->status() == QSettings::NoError;
}

QString IniSettings::FileName() const { return settings_->fileName(); }

} // namespace kv
