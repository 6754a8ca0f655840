#include "client/globals.h"

#include "runtime/core/memvar.h"

namespace client {

std::string DataPath() {
  rt::Value path = rt::MemvarGet("cDatapath");
  return path.isText() ? path.text() : std::string();
}

}  // namespace client
