#include "runtime/table/replacefile.h"

#include "runtime/os/filereplacer.h"
#include "runtime/table/tablefault.h"

namespace rt::table {

void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode) {
  os::ReplaceFailure failure = os::ReplaceWholeFile(path, bytes);
  if (!failure) return;
  if (failure.step == os::ReplaceFailure::Step::kCreate) {
    Fail(gen::kCreate, what + " cannot be created", path, failure.code);
  }
  Fail(writeCode, what + " cannot be written", path, failure.code);
}

}  // namespace rt::table
