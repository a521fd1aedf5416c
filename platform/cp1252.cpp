#include "platform/cp1252.h"

#include "platform/cp1252_wide.h"

namespace kv {

QString fromCp1252(std::string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    // Every code of the table lies in the basic plane: one QChar per byte.
    for (char c : text)
        out.append(QChar(static_cast<char16_t>(cp1252Char(static_cast<unsigned char>(c)))));
    return out;
}

std::string toCp1252(const QString &text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text.at(i).unicode();
        // One '?' for a character outside the basic plane, not two.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.push_back(cp1252Byte(u));
    }
    return out;
}

} // namespace kv
