#pragma once
// A field's hot keys: aHotKeys holds {key, block} pairs.

#include "runtime/core/value.h"

// Runs the block of every pair for `nKey`, in list order, with `control` as
// its argument; true when any pair names the key. The list is copied first,
// since a block may change it.
bool RunHotKeys(const rt::Value& aHotKeys, double nKey, const rt::Value& control);
