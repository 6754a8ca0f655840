#include "runtime/graphics/fonts.h"

#include <array>
#include <utility>

#include "runtime/core/text.h"

namespace rt::gfx {

namespace {

struct Substitute {
  const char* family;
  const char* face;
};

// Courier New, Arial and Times New Roman have metric-compatible faces, so
// column tables made for them still hold. The library's terminal font is a
// fixed-pitch face; the symbol font is drawn by the window runtime itself.
constexpr std::array kSubstitutes{
    Substitute{"Courier New", "Liberation Mono"},
    Substitute{"Courier", "Liberation Mono"},
    Substitute{"Tessel Crt", "Liberation Mono"},
    Substitute{"Arial", "Liberation Sans"},
    Substitute{"Helvetica", "Liberation Sans"},
    Substitute{"MS Sans Serif", "Liberation Sans"},
    Substitute{"Times New Roman", "Liberation Serif"},
    Substitute{"Times", "Liberation Serif"},
    Substitute{"Marlett", "DejaVu Sans"},
};

}  // namespace

std::string SubstituteFamily(std::string_view family) {
  const std::string name = AllTrim(family);
  for (const Substitute& s : kSubstitutes) {
    if (Upper(name) == Upper(s.family)) return s.face;
  }
  return name;
}

}  // namespace rt::gfx
