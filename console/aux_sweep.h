#pragma once
// The AUX channel sensitivity sweep's numbers: reading the start and stop
// texts, the allowed range and the number of progress steps.
#include <QString>

namespace auxsweep {
constexpr int kMin = 30;
constexpr int kMax = 1200;

// The text as a decimal integer; fallback when it is not a number. A digit
// string too long for an int reads as out of range, never as the fallback.
int Value(const QString &text, int fallback);
inline bool InRange(int mVpp) { return mVpp >= kMin && mVpp <= kMax; }
// Progress steps for a sweep: one per level and one more.
inline int Steps(int start, int stop, int decrement) { return (start - stop) / decrement + 2; }
} // namespace auxsweep
