// The one table of font substitutes, shared by the window runtime and the
// graphics runtime: the families the program names, mapped to installed
// faces (metric-compatible Liberation faces where they exist).
#pragma once

#include <string>
#include <string_view>

namespace rt::gfx {

// The installed family to use for `family` (compared without regard to
// case); a family without a substitute is returned unchanged.
std::string SubstituteFamily(std::string_view family);

}  // namespace rt::gfx
