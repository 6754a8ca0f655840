/*
 * Looks a key up in a list of key and block pairs and evaluates the matching blocks.
 */
#include "library/controls/hotkeys.h"

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

bool RunHotKeys(const rt::Value& aHotKeys, double nKey, const rt::Value& control) {
  if (!aHotKeys.isArray()) return false;
  bool matched = false;
  const auto pairs = aHotKeys.array()->items;
  for (const rt::Value& pair : pairs) {
    if (!pair.isArray() || pair.array()->get(1) != rt::Value(nKey)) continue;
    // A pair without a block still counts as a match.
    matched = true;
    if (pair.array()->get(2).isBlock()) rt::Eval(pair.array()->get(2), control);
  }
  return matched;
}
