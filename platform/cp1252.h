#pragma once
// Conversion between the 8-bit texts of the logic (Windows-1252 bytes) and
// the screen's QString. The five bytes that Windows-1252 leaves undefined
// (81, 8D, 8F, 90, 9D) map to the C1 control characters of the same value,
// so that every byte survives a round trip.
#include <QString>
#include <string>
#include <string_view>

namespace kv {

QString fromCp1252(std::string_view text);
// Characters without a Windows-1252 byte become '?'.
std::string toCp1252(const QString &text);

} // namespace kv
