#include "runtime/table/tablefault.h"

namespace rt::table {

void Fail(int genCode, std::string description, std::string fileName, int osCode) {
  ErrorPtr e = MakeError(genCode, std::move(description), {}, "DBFNTX");
  e->fileName = std::move(fileName);
  e->osCode = osCode;
  throw TableFault{e};
}

}  // namespace rt::table
