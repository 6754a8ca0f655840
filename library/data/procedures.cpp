/*
 * Binds the data functions to the names under which they can be started. Each entry unpacks what
 * it needs from a positional argument list and wraps the result as a value, NIL where the function
 * has none to give. The note writer is set first, so notes from the utilities reach kpLog.
 */
#include "library/data/procedures.h"

#include "library/data/errorsys.h"
#include "library/data/logtrim.h"
#include "library/data/sysfile.h"
#include "library/data/sysfileinit.h"
#include "library/data/userlog.h"
#include "library/util/usernotes.h"
#include "runtime/core/procedures.h"

namespace {

// A missing argument reads as NIL, so kpLogsize started without arguments works with its own
// defaults.
rt::Value Arg(const rt::ValueList& args, size_t n) { return n < args.size() ? args[n] : rt::Value(); }

}  // namespace

void RegisterDataProcedures() {
  util::SetUserNoteWriter([](const std::string& note) { kpLog(rt::Value(note)); });
  rt::RegisterProcedure("ErrorSys", [](rt::ValueList&) {
    ErrorSys();
    return rt::Value();
  });
  rt::RegisterProcedure("kpLogsize", [](rt::ValueList& args) {
    kpLogsize(Arg(args, 0), Arg(args, 1), Arg(args, 2));
    return rt::Value();
  });
  rt::RegisterProcedure("SysFInit", [](rt::ValueList& args) {
    return rt::Value(SysFInit(Arg(args, 0), Arg(args, 1), Arg(args, 2)));
  });
  rt::RegisterProcedure("SysAcs", [](rt::ValueList& args) {
    return SysAcs(Arg(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 3));
  });
  rt::RegisterProcedure("SysVarEqual", [](rt::ValueList& args) {
    return rt::Value(SysVarEqual(Arg(args, 0).textOr(""), Arg(args, 1)));
  });
  rt::RegisterProcedure("sysexcl", [](rt::ValueList& args) { return rt::Value(sysexcl(Arg(args, 0), Arg(args, 1))); });
}
