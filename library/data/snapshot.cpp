/*
 * Keeps a copy of one record's field values and runs commands on it. MyTransaction tests its mode
 * against the command words one after another, with gMutex held throughout because they share
 * gSnapshot and gStack. Begin fills the snapshot; the comparing commands go through Differences,
 * which reads whatever record is current. HasChanged and RollBack first move to the snapshot's own
 * record with OnSnapshotRecord, while IsSameData and ListChanges stay on the caller's.
 */
#include "library/data/snapshot.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "library/util/problemreports.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/compare.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"

namespace {

struct Snapshot {
  std::string alias;  // empty: none
  long record = 0;
  std::vector<rt::Value> values;
};

std::mutex gMutex;
Snapshot gSnapshot;
std::vector<Snapshot> gStack;

// A single name is normalised only in the returned list, but array elements are rewritten in the
// caller's own array. Elements that are not text are skipped.
std::vector<std::string> Exceptions(const rt::Value& aExceptions) {
  std::vector<std::string> names;
  if (aExceptions.isText()) names.push_back(rt::AllTrim(rt::Upper(aExceptions.text())));
  if (aExceptions.isArray()) {
    for (rt::Value& name : aExceptions.array()->items) {
      if (!name.isText()) continue;
      name = rt::Value(rt::AllTrim(rt::Upper(name.text())));
      names.push_back(name.text());
    }
  }
  return names;
}

// The fields of the current area that are compared: {position, name}.
std::vector<std::pair<int, std::string>> Compared(const std::vector<std::string>& exceptions) {
  std::vector<std::pair<int, std::string>> fields;
  for (int i = 1; i <= rt::FCount(); ++i) {
    std::string name = rt::FieldName(i);
    if (std::find(exceptions.begin(), exceptions.end(), name) == exceptions.end()) fields.emplace_back(i, name);
  }
  return fields;
}

// With 5 stored values, position 6 gives an empty Value, so a table with more fields than the
// snapshot does not read past the end.
rt::Value SnapshotValue(const Snapshot& s, int position) {
  return position >= 1 && size_t(position) <= s.values.size() ? s.values[size_t(position) - 1] : rt::Value();
}

bool Same(const rt::Value& a, const rt::Value& b) { return a.type() == b.type() && rt::ExactEqual(a, b); }

// Runs `work` on the snapshot's record and comes back to the current one.
template <class Work>
void OnSnapshotRecord(const Snapshot& s, Work work) {
  // With no snapshot, or its table no longer open under that alias, `work` does not run:
  // HasChanged then stays false and RollBack writes nothing.
  if (s.alias.empty() || rt::Select(rt::Value(s.alias)) == 0) return;
  const std::string alias = rt::Alias();
  const long record = rt::RecNo();
  rt::DbSelectArea(rt::Value(s.alias));
  rt::DbGoto(s.record);
  work();
  if (!alias.empty()) {
    rt::DbSelectArea(rt::Value(alias));
    rt::DbGoto(record);
  }
}

std::vector<rt::Value> Differences(const Snapshot& s, const std::vector<std::string>& exceptions) {
  std::vector<rt::Value> changes;
  if (s.alias.empty()) return changes;
  for (const auto& [position, name] : Compared(exceptions)) {
    rt::Value now = rt::FieldGet(position), then = SnapshotValue(s, position);
    if (!Same(now, then)) changes.emplace_back(rt::NewArray({rt::Value(name), now, then}));
  }
  return changes;
}

}  // namespace

rt::Value MyTransaction(const rt::Value& cMode, const rt::Value& aExceptions) {
  RT_PROC("MYTRANSACTION");
  const std::vector<std::string> exceptions = Exceptions(aExceptions);
  const std::string mode = cMode.textOr("");
  auto is = [&](std::string_view word) { return mode.rfind(word, 0) == 0; };
  std::unique_lock lock(gMutex);
  rt::Value result(false);
  bool known = false;
  if (is("Begin")) {
    known = true;
    gSnapshot = {rt::Alias(), rt::RecNo(), {}};
    // Excepted fields are stored too, since the exceptions apply at comparison and may differ from
    // call to call.
    for (int i = 1; i <= rt::FCount(); ++i) gSnapshot.values.push_back(rt::FieldGet(i));
  }
  if (is("HasChanged")) {
    known = true;
    bool changed = false;
    OnSnapshotRecord(gSnapshot, [&] { changed = !Differences(gSnapshot, exceptions).empty(); });
    result = rt::Value(changed);
  }
  if (is("RollBack")) {
    known = true;
    OnSnapshotRecord(gSnapshot, [&] {
      for (const auto& [position, name] : Compared(exceptions)) {
        if (size_t(position) <= gSnapshot.values.size()) rt::FieldPut(position, SnapshotValue(gSnapshot, position));
      }
    });
  }
  if (is("IsSameData")) {
    known = true;
    // Differences is also empty when there is no snapshot, so the alias test keeps that case from
    // counting as equal.
    result = rt::Value(!gSnapshot.alias.empty() && Differences(gSnapshot, exceptions).empty());
  }
  if (is("ListChanges")) {
    known = true;
    result = rt::Value(rt::NewArray(Differences(gSnapshot, exceptions)));
  }
  if (is("Push")) {
    known = true;
    gStack.push_back(gSnapshot);
  }
  if (is("Pop")) {
    known = true;
    // Pop on an empty stack keeps the present snapshot.
    if (!gStack.empty()) {
      gSnapshot = gStack.back();
      gStack.pop_back();
    }
  }
  if (is("ClearAll")) {
    known = true;
    gStack.clear();
  }
  // The test is on the beginning of the mode, so "ClearAll" matches here as well and drops the
  // snapshot after emptying the stack.
  if (is("Clear")) {
    known = true;
    gSnapshot = Snapshot();
  }
  lock.unlock();  // the box below may run code that takes a snapshot
  if (!known) {
    ErrLog({rt::Value("MyTransaction() - invalid command"), cMode});
    util::Notify({"MyTransaction() - invalid command", mode});
  }
  return result;
}
