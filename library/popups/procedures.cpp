/*
 * Makes the text viewer callable by name, mapping the argument list to its two parameters with
 * defaults for absent ones.
 */
#include "library/popups/procedures.h"

#include "library/popups/textviewer.h"
#include "runtime/core/procedures.h"

void RegisterPopupProcedures() {
  rt::RegisterProcedure("DispTxt", [](rt::ValueList& args) {
    const std::string file = args.empty() ? std::string() : args[0].textOr("");
    return DispTxt(file, args.size() > 1 ? args[1] : rt::Value());
  });
}
