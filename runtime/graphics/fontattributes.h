// What a text needs of its font: the family as the program names it, the
// nominal size and the style. Resolved to an installed face only when text
// is measured or drawn.
#pragma once

#include <string>

namespace rt::gfx {

struct FontAttributes {
  std::string family = "Courier New";  // Windows-1252
  double pointSize = 12;
  bool bold = false;
  bool italic = false;
  bool underscore = false;
  int weight = 400;  // Weight class: 400 normal, 700 bold.

  bool operator==(const FontAttributes&) const = default;
};

}  // namespace rt::gfx
