// Another copy of the program, as far as a browse test needs one: opens a
// table shared and stores a number in a field of one record.
// Usage: record_writer <table> <record> <field number> <value>

#include <cstdlib>
#include <string>

#include "runtime/core/value.h"
#include "runtime/table/tablefunctions.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  if (!rt::DbUseArea(true, {}, argv[1], {}, true, false)) return 3;
  rt::DbGoto(std::atol(argv[2]));
  if (!rt::RLock()) return 4;
  rt::FieldPut(std::atoi(argv[3]), rt::Value(std::atol(argv[4])));
  rt::DbCommit();
  rt::DbUnlock();
  rt::DbCloseAll();
  return 0;
}
