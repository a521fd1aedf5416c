#pragma once
// Splitting a text into lines at CR, LF or CR LF; a final line break adds
// no empty line.
#include <string>
#include <string_view>
#include <vector>

namespace cts {

std::vector<std::string> SplitLines(std::string_view text);

} // namespace cts
