#include "library/data/procedures.h"

#include "library/data/errorsys.h"
#include "runtime/core/procedures.h"

void RegisterDataProcedures() {
  rt::RegisterProcedure("ErrorSys", [](rt::ValueList&) {
    ErrorSys();
    return rt::Value();
  });
}
