#pragma once
// A Scope over maps of fields, one per alias, for the expression tests.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/expr/expr.h"

namespace rt::expr::test {

class MapScope : public Scope {
 public:
  using Fields = std::vector<std::pair<std::string, Value>>;

  // The fields of `alias` ("" for the current area), in position order.
  void setArea(const std::string& alias, Fields fields) { areas_[Upper(alias)] = std::move(fields); }
  void setField(const std::string& alias, const std::string& name, Value value) {
    for (auto& [n, v] : areas_[Upper(alias)])
      if (Upper(n) == Upper(name)) v = std::move(value);
  }

  int fieldPos(std::string_view alias, std::string_view name) override {
    ++lookups;
    auto area = areas_.find(Upper(alias));
    if (area == areas_.end()) return 0;
    for (size_t i = 0; i < area->second.size(); ++i)
      if (Upper(area->second[i].first) == Upper(name)) return static_cast<int>(i) + 1;
    return 0;
  }
  Value fieldGet(std::string_view alias, int pos) override {
    return areas_.at(Upper(alias)).at(pos - 1).second;
  }
  long recNo() override { return record; }
  bool deleted() override { return isDeleted; }
  uint64_t fieldsVersion() override { return version; }

  long record = 1;
  bool isDeleted = false;
  int lookups = 0;       // fieldPos calls so far
  uint64_t version = 0;  // the stamp fieldsVersion() answers

 private:
  std::map<std::string, Fields> areas_;
};

}  // namespace rt::expr::test
