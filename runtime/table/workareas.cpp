#include "runtime/table/workareas.h"

#include <atomic>
#include <map>
#include <mutex>

#include "runtime/core/forcedend.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workarea.h"

namespace rt::table {
namespace {

// A thread's areas; only that thread opens and closes them.
struct ThreadAreas {
  std::mutex mutex;
  std::map<int, std::unique_ptr<WorkArea>> areas;
  int current = 1;
  std::atomic<WorkArea*> currentArea{nullptr};  // areas[current], read without the lock

  // REQUIRES: mutex held.
  void refreshCurrent() {
    auto it = areas.find(current);
    currentArea.store(it == areas.end() ? nullptr : it->second.get());
  }

  // An area opened or closed can change what any alias of the thread names.
  // REQUIRES: mutex held.
  void renewFieldsVersions() {
    for (auto& [number, area] : areas) area->renewFieldsVersion();
  }

  ~ThreadAreas() { closeAll(); }
  void closeAll() {
    std::map<int, std::unique_ptr<WorkArea>> closing;
    {
      std::lock_guard lock(mutex);
      closing.swap(areas);
      current = 1;
      refreshCurrent();
    }
    closing.clear();
  }
};

// A thread's end writes back what its areas hold as DbCloseAll does, so
// that a write that fails then reaches its error block as any failed write
// does; whatever that block does to end the program, every area closes.
void CloseAtThreadEnd() {
  const TableWork whole;  // the forced end lets it finish
  try {
    DbCloseAll();
  } catch (...) {
    CloseThreadAreas();
  }
}

ThreadAreas& Mine() {
  static std::once_flag hookOnce;
  // Each thread closes only its own areas: another thread's may be in use.
  std::call_once(hookOnce, [] { AtThreadExit(CloseAtThreadEnd); });
  thread_local ThreadAreas areas;
  return areas;
}

}  // namespace

WorkArea* CurrentArea() { return Mine().currentArea.load(); }
int CurrentAreaNumber() { return Mine().current; }
void SelectAreaNumber(int n) {
  ThreadAreas& t = Mine();
  std::lock_guard lock(t.mutex);
  t.current = n;
  t.refreshCurrent();
}

int FreeAreaNumber() {
  ThreadAreas& t = Mine();
  std::lock_guard lock(t.mutex);
  int n = 1;
  for (const auto& [number, area] : t.areas) {
    if (number != n) break;
    ++n;
  }
  return n;
}

WorkArea* AreaByNumber(int n) {
  ThreadAreas& t = Mine();
  std::lock_guard lock(t.mutex);
  auto it = t.areas.find(n);
  return it == t.areas.end() ? nullptr : it->second.get();
}

WorkArea* AreaByAlias(std::string_view alias) {
  std::string wanted = Upper(AllTrim(alias));
  ThreadAreas& t = Mine();
  std::lock_guard lock(t.mutex);
  for (const auto& [number, area] : t.areas)
    if (area->alias() == wanted) return area.get();
  return nullptr;
}

std::vector<WorkArea*> OpenAreas() {
  ThreadAreas& t = Mine();
  std::lock_guard lock(t.mutex);
  std::vector<WorkArea*> open;
  for (const auto& [number, area] : t.areas) open.push_back(area.get());
  return open;
}

void InstallArea(std::unique_ptr<WorkArea> area) {
  ThreadAreas& t = Mine();
  std::unique_ptr<WorkArea> old;
  {
    std::lock_guard lock(t.mutex);
    old = std::move(t.areas[area->number()]);
    t.areas[area->number()] = std::move(area);
    t.refreshCurrent();
    t.renewFieldsVersions();
  }
}

void CloseArea(int n) {
  ThreadAreas& t = Mine();
  std::unique_ptr<WorkArea> closing;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.areas.find(n);
    if (it == t.areas.end()) return;
    closing = std::move(it->second);
    t.areas.erase(it);
    t.refreshCurrent();
    t.renewFieldsVersions();
  }
}

void CloseThreadAreas() { Mine().closeAll(); }

AreaScope::AreaScope(int n) : previous_(CurrentAreaNumber()) { SelectAreaNumber(n); }
AreaScope::~AreaScope() { SelectAreaNumber(previous_); }

}  // namespace rt::table
