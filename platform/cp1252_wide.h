#pragma once
// Windows-1252, the encoding of the 8-bit texts of the logic, without Qt so
// the EDID engine and the DPCD decoders can use it. The five bytes that
// Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 control
// characters of the same value, so that every byte survives a round trip.
#include <string>
#include <string_view>

namespace kv {

char32_t cp1252Char(unsigned char byte);
// '?' for a character without a Windows-1252 byte.
char cp1252Byte(char32_t ch);

std::wstring cp1252ToWide(std::string_view text);
// The same appended to out, whose storage a caller may keep and reuse.
void appendCp1252ToWide(std::wstring &out, std::string_view text);
// Characters without a Windows-1252 byte become '?'.
std::string wideToCp1252(std::wstring_view text);

} // namespace kv
