#include "runtime/core/procedures.h"

#include <map>
#include <mutex>
#include <string>

#include "runtime/core/text.h"

namespace rt {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, Procedure> byName;  // upper-cased name
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterProcedure(std::string_view name, Procedure procedure) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.byName[Upper(name)] = std::move(procedure);
}

const Procedure* FindProcedure(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(Upper(name));
  // std::map never moves its nodes, so the pointer stays valid.
  return it == r.byName.end() ? nullptr : &it->second;
}

bool IsProcedure(std::string_view name) { return FindProcedure(name) != nullptr; }

}  // namespace rt
