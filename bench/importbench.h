// What a benchmark of the imports sets up before it runs one, as the program
// has it in the GUI thread: the public cDatapath, SET DELETED and SOFTSEEK on,
// an error block that hands errors back, every box answered with its first
// option (through the prompts seam the tests use), and a stand-in for the
// stock figures window an import starts at its end.

#pragma once

#include <string>
#include <vector>

#include "library/util/prompts.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/memvar.h"
#include "runtime/core/procedures.h"
#include "runtime/core/sets.h"

namespace bench {

inline void PrepareImportRuns() {
  rt::DeclarePublic("cDatapath");
  rt::Set(rt::set::kDeleted, true);
  rt::Set(rt::set::kSoftSeek, true);
  rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList&) { return rt::Value(false); })));
  util::SetPrompts({[](const std::vector<std::string>&, const std::vector<std::string>&) { return 1; },
                    [](const std::string&) { return std::string(); }, [](const std::string&) { return false; }});
  rt::RegisterProcedure("ACECC", [](rt::ValueList&) { return rt::Value(); });
}

}  // namespace bench
