#pragma once
// Conversion between the 8-bit texts of the logic (Windows-1252 bytes) and
// the screen's QString, on the table of cp1252_wide.h: every byte survives a
// round trip.
#include <QString>
#include <string>
#include <string_view>

namespace kv {

QString fromCp1252(std::string_view text);
// Characters without a Windows-1252 byte become '?'.
std::string toCp1252(const QString &text);

} // namespace kv
