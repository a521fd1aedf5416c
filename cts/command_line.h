#pragma once
// Pendrik's command line: "-x", "-y", "-w" and "-h" with a number attached
// set the main window's left, top, width and height.
#include <string_view>

struct WindowBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Decimal, or hexadecimal after a leading "$" or "0x". Characters that are
// not digits are skipped; a digit too large for the base, a misplaced "$"
// or "x", or a value beyond the int range gives the default, and so does
// an empty text.
int ParseCommandLineNumber(std::string_view text, int defaultValue);

// Applies one argument (any letter case); others are ignored.
void ApplyCommandLineArg(std::string_view arg, WindowBounds &bounds);
