// What a text holder of the engine (a label, a value's text) offers beside
// its own equality: comparing with and joining to plain wide strings, and
// printing in test failure messages. T gives view() and str().
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

// Writes text quoted, as test failure messages show it.
void ECPrintQuoted(std::wstring_view text, std::ostream *os);

template <class T>
class ECTextOperators {
public:
    friend bool operator==(const T &a, const std::wstring &b) { return a.view() == b; }
    friend bool operator==(const T &a, const wchar_t *b) { return a.view() == std::wstring_view(b ? b : L""); }
    friend std::wstring operator+(const T &a, const std::wstring &b) { return a.str() + b; }
    friend std::wstring operator+(const std::wstring &a, const T &b) { return a + b.str(); }
    friend std::wstring operator+(const wchar_t *a, const T &b) { return a + b.str(); }
    friend std::wstring operator+(const T &a, const wchar_t *b) { return a.str() + b; }
    friend void PrintTo(const T &text, std::ostream *os) { ECPrintQuoted(text.view(), os); }
};
