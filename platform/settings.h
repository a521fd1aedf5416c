#pragma once
// The programs' stored settings: an INI file per user and program,
// <config folder>/<organisation>/<application>.ini, read and written by
// section and value name. The config folder is looked up on every
// construction, so a changed XDG_CONFIG_HOME takes effect at once.
#include <QString>
#include <memory>

class QSettings;

namespace kv {

class IniSettings {
public:
    IniSettings(const QString &organisation, const QString &application);
    ~IniSettings();
    IniSettings(const IniSettings &) = delete;
    IniSettings &operator=(const IniSettings &) = delete;

    // A value that is missing or not a whole number gives the default.
    int ReadInteger(const QString &section, const QString &name, int defaultValue) const;
    QString ReadString(const QString &section, const QString &name, const QString &defaultValue) const;
    void WriteInteger(const QString &section, const QString &name, int value);
    void WriteString(const QString &section, const QString &name, const QString &value);

    // Writes pending changes; false when the file could not be written.
    bool Flush();
    QString FileName() const;

private:
    std::unique_ptr<QSettings> settings_;
};

// Pendrik's settings.
inline std::unique_ptr<IniSettings> pendrikSettings()
{
    return std::make_unique<IniSettings>(QStringLiteral("Korvane"), QStringLiteral("DO_DER"));
}

} // namespace kv
