#include "library/util/columnfigure.h"

#include "runtime/core/transform.h"

namespace util {
namespace {

// The picture of a figure with `decimals` decimals in `width` places: digit
// places grouped in threes from the point, ",999,999,999" for 12 and none.
std::string ColumnPicture(int width, int decimals) {
  const std::string fraction = decimals > 0 ? "." + std::string(decimals, '9') : "";
  std::string whole;
  for (int place = 0; whole.size() + fraction.size() < static_cast<size_t>(width); ++place)
    whole.insert(0, 1, place % 4 == 3 ? ',' : '9');
  return whole + fraction;
}

}  // namespace

std::string FigureInColumn(const rt::Value& figure, int width) {
  return rt::Transform(figure, ColumnPicture(width, figure.numberParts().decimals));
}

}  // namespace util
