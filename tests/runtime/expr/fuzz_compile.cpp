// libFuzzer target: any text compiles to an expression or an error object, and
// an expression evaluates without crashing, its faults answered by the error block.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/expr/expr.h"

namespace {

class OneRecord : public rt::expr::Scope {
 public:
  int fieldPos(std::string_view alias, std::string_view name) override {
    if (!alias.empty() || name.size() > 10) return 0;
    return name.size() % 4;  // some names are fields, of each type
  }
  rt::Value fieldGet(std::string_view, int pos) override {
    switch (pos) {
      case 1: return rt::Value("Smith     ");
      case 2: return rt::Value::number(12.5, 2);
      default: return rt::Value(rt::Date::fromYmd(2024, 3, 15));
    }
  }
  long recNo() override { return 3; }
  bool deleted() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kBlockSet = [] {
    rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList&) { return rt::Value("substitute"); })));
    return true;
  }();
  (void)kBlockSet;
  auto compiled = rt::expr::Compile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (auto* expression = std::get_if<rt::expr::Expression>(&compiled)) {
    OneRecord scope;
    rt::Value result = expression->eval(scope);
    if (result.isBlock()) rt::Eval(result, 1, "a");
  }
  return 0;
}
