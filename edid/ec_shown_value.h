// Turning what an editor's controls hold into the value a node is set to,
// and the value that stands for the text a node shows, so that the editor,
// the tests and the fuzz targets agree on both.
#pragma once

#include <string>

#include "edid/ec_variant.h"

class ECEntry;

// What the user typed, picked or ticked; which part counts depends on the kind.
struct ECInput {
    std::wstring Text; // the edit's text (numbers, reals, texts) or the list's text
    int Index = -1;    // the list's item index, -1 when none is picked
    bool Checked = false;
};

enum class ECInputResult {
    Value,         // *value holds what to set
    NoValue,       // the kind has nothing to set
    InvalidNumber, // not decimal, $hex or 0xhex, or beyond 32 bits (*value: -1)
    InvalidReal,   // not one number in the C locale (*value: its leading number)
};

// The value for input by node's kind. Invalid input still yields a value, so
// callers that must drive a setter whatever the text can do so; the editor
// refuses it instead.
ECInputResult ECInputValue(int kind, const ECInput &input, ECVariant *value);

// The list item a node's value shows: the item equal to its text when that
// is not empty (-1 when no item is), else its stored index.
int ECShownChoice(ECEntry *node);

// Reads node and gives the value that stands for its shown text: numbers
// through ECCollection::ParseNumber of the text, reals through the shown
// (formatted) text, texts as they are, bits as they are, lists by the item
// equal to the shown text (-1 when none is; the stored index when the
// getter names no item). False for kinds without an editable value.
bool ECShownValue(ECEntry *node, ECVariant *value);

// The level-16 texts of refused input.
inline constexpr const wchar_t *EC_INVALID_NUMBER_TEXT =
    L"Invalid number - Enter a decimal number, $hex or 0xhex";
inline constexpr const wchar_t *EC_INVALID_REAL_TEXT = L"Invalid number - Enter a decimal number";
