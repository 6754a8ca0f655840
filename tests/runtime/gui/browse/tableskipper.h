#pragma once
// The program's record mover as the browse tests and the browse benchmark
// give it to a browse: moves at most n records in the current work area and
// stops on the first or the last record instead of moving onto the ends.

#include "runtime/table/tablefunctions.h"

namespace rt::gui::testing {

inline long SkipInTable(long n) {
  long did = 0;
  if (n == 0) DbSkip(0);
  while (n > 0 && did < n && !Eof()) {
    DbSkip(1);
    if (Eof()) {
      DbSkip(-1);
      break;
    }
    ++did;
  }
  while (n < 0 && did > n && !Bof()) {
    const long at = RecNo();
    DbSkip(-1);
    if (Bof()) {
      DbGoto(at);
      break;
    }
    --did;
  }
  return did;
}

}  // namespace rt::gui::testing
