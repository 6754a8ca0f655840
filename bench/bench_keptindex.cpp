// A write in a work area whose index was out of date at its open and kept
// since (another copy rebuilt it, the area's first write attached it) beside
// the same write in an area that opened its index current: W replaces of a
// record in a shared open, each with its record lock, over a table of
// BENCH_KEPT_N records (default 10,000) with one index; W comes from
// BENCH_KEPT_WRITES (default 20,000). Prints the time a write takes in each,
// in the first and the last tenth of the writes, and the process's open files
// after the kept area's first write (which attaches its index) and after the last. Goal: the kept area's writes cost what plain ones do,
// at the end as at the start.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/smoke.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/table/tablefunctions.h"

namespace {

using Clock = std::chrono::steady_clock;
using rt::Value;

int OpenFiles() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string NameOf(long n) { return "n" + std::to_string(n * 2654435761u % 1000003u); }

// Table `file` of NAME C(10) with `count` records and its index on NAME.
void MakeTable(const std::string& file, long count) {
  Value row = Value(rt::NewArray({Value("NAME"), Value("C"), Value(10), Value(0)}));
  if (!rt::DbCreate(file, Value(rt::NewArray({row}))) || !rt::DbUseArea(true, {}, file, {}, false, false)) std::exit(1);
  for (long n = 1; n <= count; ++n) {
    rt::DbAppend();
    rt::FieldPut(1, Value(NameOf(n)));
  }
  if (!rt::DbCreateIndex(file, "NAME")) std::exit(1);
  rt::DbCloseArea();
}

// Opens `file` as KEPT with its index out of date (as a writer killed after
// its first write leaves it) while another copy holds a lock, so the open
// cannot rebuild it; then that copy lets go and rebuilds it.
void OpenKept(const std::string& file) {
  const std::string ntx = file + ".ntx";
  std::ifstream in(ntx, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes[1021] = 1;
  std::ofstream(ntx, std::ios::binary | std::ios::trunc) << bytes;
  rt::DbUseArea(true, {}, file, "HOLDER", true, false);
  rt::DbGoto(1);
  rt::RLock();
  rt::DbUseArea(true, {}, file, "KEPT", true, false);
  const Value strict = rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList&) { return Value(false); })));
  if (rt::OrdListAdd(file)) std::exit(2);  // it was to be left out of date
  rt::ErrorBlock(strict);
  rt::DbSelectArea(Value("HOLDER"));
  rt::DbCloseArea();
  rt::DbUseArea(true, {}, file, "OTHER", true, false);
  if (!rt::OrdListAdd(file)) std::exit(3);
  rt::DbCloseArea();
}

struct Times {
  double first = 0, last = 0, all = 0;  // seconds a write: first tenth, last tenth, all
};

Times Writes(const char* alias, long writes, long count) {
  rt::DbSelectArea(Value(alias));
  Times t;
  const long tenth = std::max(1L, writes / 10);
  Clock::time_point start = Clock::now(), sliceStart = start;
  for (long i = 0; i < writes; ++i) {
    rt::DbGoto(1 + i * 7919 % count);
    rt::RLock();
    rt::FieldPut(1, Value(NameOf(i + count)));
    rt::DbUnlock();
    if (i + 1 == tenth || i + 1 == writes) {
      double seconds = std::chrono::duration<double>(Clock::now() - sliceStart).count() / double(tenth);
      (i + 1 == tenth ? t.first : t.last) = seconds;
    }
    if (i + 1 == writes - tenth) sliceStart = Clock::now();
  }
  t.all = std::chrono::duration<double>(Clock::now() - start).count() / double(writes);
  return t;
}

}  // namespace

int main() {
  const long count = bench::SizeFromEnvironment("BENCH_KEPT_N", 10000, 50);
  const long writes = bench::SizeFromEnvironment("BENCH_KEPT_WRITES", 20000, 50);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("bench_keptindex-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList& args) -> Value {
    std::fprintf(stderr, "ERROR OCCURRED: %s\n", args.at(0).as<rt::Error>()->description.c_str());
    std::exit(4);
  })));
  MakeTable(dir + "/plain", count);
  MakeTable(dir + "/kept", count);
  rt::DbUseArea(true, {}, dir + "/plain", "PLAIN", true, false);
  rt::OrdListAdd(dir + "/plain");
  OpenKept(dir + "/kept");
  Writes("KEPT", 1, count);  // attaches the index, one open file more
  const int filesBefore = OpenFiles();
  const Times plain = Writes("PLAIN", writes, count);
  const Times kept = Writes("KEPT", writes, count);
  const int filesAfter = OpenFiles();
  rt::DbCloseAll();
  std::filesystem::remove_all(dir);

  std::printf("bench_keptindex: %ld writes (record lock, replace, unlock) in a shared open of %ld records\n", writes,
              count);
  auto row = [](const char* what, const Times& t) {
    std::printf("  %-40s %8.1f us a write; first tenth %8.1f us, last tenth %8.1f us (last / first %.2f)\n", what,
                t.all * 1e6, t.first * 1e6, t.last * 1e6, t.last / t.first);
  };
  row("index opened current", plain);
  row("index kept after an open out of date", kept);
  std::printf("  kept / current: %.2f (goal <= 1.1); open files before %d, after %d (goal: equal)\n",
              kept.all / plain.all, filesBefore, filesAfter);
  return 0;
}
