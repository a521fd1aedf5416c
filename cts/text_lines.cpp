/*
 * Each CR or LF ends a line, and a CR LF pair counts as one break. For example, "a\r\n\nb" gives
 * "a", "", "b", and empty text gives no lines.
 */
#include "cts/text_lines.h"

namespace cts {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

} // namespace cts
