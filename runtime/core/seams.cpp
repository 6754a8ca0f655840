/*
 * Returns empty values unless a linked-in hook fills them.
 */
#include "runtime/core/seams.h"

namespace rt::seams {

Values Current() {
  Values values;
  // An undefined weak function has a null address.
  if (TestSeamValues) TestSeamValues(values);
  return values;
}

}  // namespace rt::seams
