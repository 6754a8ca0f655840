// Evaluating an index key expression per record, against the same key built
// by hand-written C++ on the same values: the ratio is the compiler's overhead.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/text.h"
#include "runtime/expr/descend.h"
#include "runtime/expr/expr.h"

namespace {

// One record of a table, with the field lookup a work area does.
class RecordScope : public rt::expr::Scope {
 public:
  RecordScope() {
    // Names are kept in upper case because fieldPos upper-cases what it is asked for; their order
    // must match values_, index for index.
    names_ = {"STOCK", "NAME", "STOCKCODE", "QTY", "EFFECTIVED", "ACTIVE"};
    values_ = {rt::Value("SNA1"), rt::Value("Smith"), rt::Value("SNA1      "),
               rt::Value::number(12.5, 2), rt::Value(rt::Date::fromYmd(2024, 3, 15)), rt::Value(true)};
  }
  // Index 4 is EFFECTIVED, field position 5. The remainder keeps the dates between 1 January 2024
  // and 18 March 2032, however many iterations run.
  void next(int i) { values_[4] = rt::Date::fromYmd(2024, 1, 1).plusDays(i % 3000); }

  // Returns a position counted from 1, with 0 for not found: "StockCode" becomes "STOCKCODE",
  // index 2, so 3. A name with an alias is not looked up.
  int fieldPos(std::string_view alias, std::string_view name) override {
    if (!alias.empty()) return 0;
    std::string upper = rt::Upper(name);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == upper) return static_cast<int>(i) + 1;
    return 0;
  }
  // Expects a position from 1 to 6; fieldPos's 0 must not be passed on, as nothing checks it here.
  rt::Value fieldGet(std::string_view, int pos) override { return values_[pos - 1]; }
  long recNo() override { return 1; }
  bool deleted() override { return false; }
  // Can stay constant because names_ does not change after construction.
  uint64_t fieldsVersion() override { return 1; }

  const rt::Value& value(int pos) const { return values_[pos - 1]; }

 private:
  std::vector<std::string> names_;
  std::vector<rt::Value> values_;
};

constexpr const char* kKey = "StockCode + Descend(DTOS(EffectiveD))";

void BM_CompiledKey(benchmark::State& state) {
  RecordScope scope;
  // Compiled before the loop, so only evaluation is timed; std::get throws if the result holds
  // another alternative.
  auto expression = std::get<rt::expr::Expression>(rt::expr::Compile(kKey));
  int i = 0;
  for (auto _ : state) {
    scope.next(i++);
    benchmark::DoNotOptimize(expression.eval(scope));
  }
}
BENCHMARK(BM_CompiledKey);

void BM_CompiledKeyBlock(benchmark::State& state) {
  RecordScope scope;
  auto expression = std::get<rt::expr::Expression>(rt::expr::Compile(kKey));
  // The scope is declared earlier and so outlives the block made from it.
  rt::Value block = expression.block(scope);
  rt::ValueList none;
  int i = 0;
  for (auto _ : state) {
    scope.next(i++);
    benchmark::DoNotOptimize(block.block()->call(none));
  }
}
BENCHMARK(BM_CompiledKeyBlock);

void BM_HandWrittenKey(benchmark::State& state) {
  RecordScope scope;
  int i = 0;
  for (auto _ : state) {
    scope.next(i++);
    // Positions 3 and 5 are written out, so no name lookup is timed here.
    rt::Value key = rt::Value(scope.value(3).text() +
                              rt::Descend(rt::Value(rt::DToS(scope.value(5).date()))).text());
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_HandWrittenKey);

void BM_CompiledPlainField(benchmark::State& state) {
  RecordScope scope;
  auto expression = std::get<rt::expr::Expression>(rt::expr::Compile("STOCK"));
  // No next() call, since STOCK is the same for every record.
  for (auto _ : state) benchmark::DoNotOptimize(expression.eval(scope));
}
BENCHMARK(BM_CompiledPlainField);

void BM_Compile(benchmark::State& state) {
  // Destroying each result falls within the timed loop too.
  for (auto _ : state) benchmark::DoNotOptimize(rt::expr::Compile(kKey));
}
BENCHMARK(BM_Compile);

}  // namespace

BENCHMARK_MAIN();
