/*
 * Reads sweep-level text only as an optionally signed decimal integer; an overflowing value clamps
 * to INT_MIN or INT_MAX, so it then fails InRange.
 */
#include "console/aux_sweep.h"

#include <QRegularExpression>
#include <climits>

namespace auxsweep {

int Value(const QString &text, int fallback)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return fallback;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (ok)
        return v;
    return t.startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
}

} // namespace auxsweep
