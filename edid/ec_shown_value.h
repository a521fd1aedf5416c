// The value an editor sets when the user confirms the text a node shows,
// so that "set it to what it shows" means the same to the editor, the
// tests and the fuzz targets.
#pragma once

#include "edid/ec_variant.h"

class ECEntry;

// Reads node and gives the value that stands for its shown text: numbers
// through ECCollection::ParseNumber of the text, reals through the shown
// (formatted) text, texts as they are, bits as they are, lists by the item
// equal to the shown text (-1 when none is; the stored index when the
// getter names no item). False for kinds without an editable value.
bool ECShownValue(ECEntry *node, ECVariant *value);
