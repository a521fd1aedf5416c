// The two-byte standard timing code as a field tree: the "Timing N" list
// (Defined / Undefined) and, for a defined code, its resolution, aspect
// ratio and refresh rate. The base block's eight codes and the six of a
// standard timing identifications descriptor share the same layout and
// texts, so both codecs hold one of these and build their codes with it.
#pragma once

#include <cstdint>
#include <string>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"

class ECStandardTimingFields {
public:
    // Messages go to owner.
    ECStandardTimingFields(ECTreeView *tree, ECHelper *owner) : tree_(tree), owner_(owner) {}

    // Adds the list node "Timing <number>" over the code at code (its first
    // byte) under parent; rethink rebuilds its children (normally a forwarder
    // to BuildTiming) and runs once here.
    ECEntry *AddTiming(ECEntry *parent, int number, uint8_t *code, ECRethinkFn rethink);
    // Deletes the children of a timing node and, unless its code is 01 01,
    // adds "X-Resolution", "Y-Resolution", "Aspect ratio" and "Refresh rate".
    void BuildTiming(ECEntry *node);

    // Handlers; data is the code's first byte (state, X, Y) or its second
    // byte (aspect, refresh).
    ECVariant GetState(int param, uint8_t *data, EntryInfo *info);
    void SetState(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetXResolution(int param, uint8_t *data, EntryInfo *info);
    void SetXResolution(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetYResolution(int param, uint8_t *data, EntryInfo *info);
    ECVariant GetAspect(int param, uint8_t *data, EntryInfo *info);
    void SetAspect(int param, uint8_t *data, EntryInfo *info, ECVariant value);
    ECVariant GetRefresh(int param, uint8_t *data, EntryInfo *info);
    void SetRefresh(int param, uint8_t *data, EntryInfo *info, ECVariant value);

private:
    ECTreeView *tree_ = nullptr;
    ECHelper *owner_ = nullptr;
};
