#pragma once
// Outside text (instrument messages and logs, names, comments) placed into
// HTML must never be read as markup.
#include <string>
#include <string_view>

namespace cts {

// & < > and " as entities; every other byte unchanged (Windows-1252 kept).
std::string HtmlEscape(std::string_view text);

} // namespace cts
