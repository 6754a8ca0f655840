/*
 * Keeps one process-wide table of procedures under upper-cased names, guarded by a mutex. The lock
 * covers only the table: callers run the procedure they found after it is released.
 */
#include "runtime/core/procedures.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/text.h"

namespace rt {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Procedure>> byName;  // upper-cased name
  // Replaced procedures stay alive: another thread may be running one it found.
  std::vector<std::unique_ptr<Procedure>> replaced;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterProcedure(std::string_view name, Procedure procedure) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto& slot = r.byName[Upper(name)];
  // Moving the unique_ptr leaves the old procedure at its address, so pointers handed out earlier
  // still point to it.
  if (slot) r.replaced.push_back(std::move(slot));
  slot = std::make_unique<Procedure>(std::move(procedure));
}

const Procedure* FindProcedure(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(Upper(name));
  return it == r.byName.end() ? nullptr : it->second.get();
}

bool IsProcedure(std::string_view name) { return FindProcedure(name) != nullptr; }

}  // namespace rt
