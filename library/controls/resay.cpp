/*
 * Packs three colour channels into one number, and gives a static already on show a new look and
 * text; the presentation parameters are set first, so a single configure() serves them all before
 * the caption changes.
 */
#include "library/controls/resay.h"

#include <algorithm>

#include "library/util/argument.h"
#include "runtime/core/array.h"
#include "runtime/gui/controls/guistatic.h"

rt::Value kpRGB(const rt::Value& aArray) {
  if (!aArray.isArray() || aArray.array()->size() < 3) return {};
  rt::Array& rgb = *aArray.array();
  // All three entries are tested before the first is written back, so a refused array stays as it
  // was.
  for (std::size_t i = 1; i <= 3; ++i)
    if (!rgb.at(i).isNumber()) return {};
  long long colour = 16777216;
  long long weight = 1;
  for (std::size_t i = 1; i <= 3; ++i, weight *= 256) {
    rgb.at(i) = std::clamp(rgb.at(i).num(), 0.0, 255.0);
    // {255, 128, 0} gives 16777216 + 255 + 128 * 256 = 16810239. The cast drops fractions from the
    // sum only; the array keeps them.
    colour += static_cast<long long>(rgb.at(i).num()) * weight;
  }
  return rt::Value(colour);
}

void kpReSay(const rt::Value& oSay, const rt::Value& cCaption, const rt::Value& aColor,
             const rt::Value& cCompName) {
  auto say = oSay.as<rt::GuiStatic>();
  if (!say) util::RaiseArgumentError("kpReSay", "not a text static");
  bool changed = false;
  if (!rt::Empty(aColor) && aColor.isArray()) {
    say->setPresParam(rt::gui::pp::kForeground, aColor.array()->get(1));
    say->setPresParam(rt::gui::pp::kBackground, aColor.array()->get(2));
    changed = true;
  }
  if (!rt::Empty(cCompName)) {
    say->setPresParam(rt::gui::pp::kFont, cCompName);
    changed = true;
  }
  if (changed) say->configure();
  say->setCaption(cCaption);
}
