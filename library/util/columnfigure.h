#pragma once
// A figure in a column of fixed width, as the report and the import notes
// print it. May be called from any thread.

#include <string>

#include "runtime/core/value.h"

namespace util {

// The number `figure` as kpFixup(figure, width) gives it (thousands grouped
// with ",", the decimals it carries, right-aligned in `width` places) when
// that text fits the width; otherwise `width` asterisks, as a picture shows a
// number too wide for it: never some of its digits.
// REQUIRES: figure is a number; width leaves a place before its decimals.
std::string FigureInColumn(const rt::Value& figure, int width);

}  // namespace util
