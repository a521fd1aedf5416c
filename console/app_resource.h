#pragma once
// The version of a program file, as Solvard's caption and firmware dialog
// show it: "major.minor.patch" of the running program (its version is set in
// the build), "<Unknown>" for any other file.
#include <QString>

class appresource_t {
public:
    explicit appresource_t(const QString &fileName);
    const QString &get_version() const { return version; }

private:
    void read_version();

    QString version;
    QString file_name;
};

// One object, made on the first call with that file name; later calls
// return it whatever they pass.
const appresource_t &get_app_resource(const QString &fileName);
// get_app_resource for the running program.
const appresource_t &get_exe_resource();
