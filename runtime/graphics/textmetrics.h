// Text measured once, independent of any device: unhinted outlines at a
// fixed high resolution, in page units (0.1 mm). Preview, print and PDF place
// text alike because they all use these figures.
#pragma once

#include <string_view>

#include "runtime/graphics/fontattributes.h"

namespace rt::gfx {

// Resolution at which fonts are measured and drawn before scaling.
inline constexpr double kReferenceDpi = 1440;
inline constexpr double kPageUnitsPerInch = 254;
// Page units per pixel of a reference font.
inline constexpr double kUnitsPerReferencePixel = kPageUnitsPerInch / kReferenceDpi;

struct TextExtent {
  double width = 0;    // advance of the whole text
  double ascent = 0;   // above the baseline
  double descent = 0;  // below the baseline, positive
};

// The extent of `text` (Windows-1252) in `spec`, in page units. Safe from any thread.
TextExtent MeasureText(const FontAttributes& spec, std::string_view text);

}  // namespace rt::gfx
