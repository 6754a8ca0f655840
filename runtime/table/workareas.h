#pragma once
// The work areas of each runtime thread, numbered from 1, one of them current.
// A thread's areas close when the thread ends (thread-exit hook, or at the
// latest when its thread-local storage goes). At program end every runtime
// thread ends and closes its own.

#include <memory>
#include <string_view>
#include <vector>

namespace rt::table {

class WorkArea;

constexpr int kMaxAreaNumber = 65534;

// The current area of the running thread, or null when none is open there.
WorkArea* CurrentArea();
int CurrentAreaNumber();
// Makes area `n` current, whether it is open or not. REQUIRES: 1 <= n <= kMaxAreaNumber.
void SelectAreaNumber(int n);
// The lowest area number with no table open.
int FreeAreaNumber();
WorkArea* AreaByNumber(int n);
// The open area with this alias (compared without regard to case and blanks), or null.
WorkArea* AreaByAlias(std::string_view alias);
// The running thread's open areas in number order.
std::vector<WorkArea*> OpenAreas();
// Puts `area` in the running thread under its own number, closing what was there.
void InstallArea(std::unique_ptr<WorkArea> area);
// Closes area n of the running thread (nothing when it is not open).
void CloseArea(int n);
// Closes every area of the running thread; area 1 becomes current.
void CloseThreadAreas();

// Makes area `n` current for a scope and restores the previous one.
class AreaScope {
 public:
  explicit AreaScope(int n);
  ~AreaScope();
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  int previous_;
};

}  // namespace rt::table
