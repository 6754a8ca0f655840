// libFuzzer target over the table's file readers. The first input byte picks
// the file the rest of the input becomes (.dbf, .dbt or .ntx of a small valid
// table, the other two left good) and whether the table opens read-only. The
// table is opened with its index, its structure read, every record walked in
// both orders and a few keys sought. Faults must end in the error block (which
// answers false) or an engine error, and the input file must stay as written,
// with one exception: a read-write open repairs a damaged index (rebuilds it,
// or undoes its journal). What a repair leaves must be sound: when the walk
// that repaired it met no fault, a second walk meets none and writes nothing.
//
// With VARNHOLT_WRITE_SEEDS=<folder> set, the good files are written there as
// seeds first.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/waitclock.h"
#include "runtime/table/tablefault.h"
#include "runtime/table/tablefunctions.h"

namespace {

namespace fs = std::filesystem;
using rt::Value;

const char* const kExtensions[] = {".dbf", ".dbt", ".ntx"};

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

Value Row(const char* name, const char* type, int width, int decimals = 0) {
  return Value(rt::NewArray({Value(name), Value(type), Value(width), Value(decimals)}));
}

int gFaults = 0;  // errors the engine raised so far

// Every error the engine raises says what went wrong.
void RequireDescription(const rt::ErrorPtr& error) {
  if (error->description.empty()) std::abort();
  ++gFaults;
}

// A folder of its own with table t: C, N, D, L and M fields, an index on NAME.
struct Fixture {
  fs::path dir = fs::temp_directory_path() / ("fuzz-tables-" + std::to_string(::getpid()));
  std::string good[3];  // .dbf, .dbt, .ntx

  Fixture() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList& args) {
      RequireDescription(args.at(0).as<rt::Error>());
      return Value(false);
    })));
    Value rows(rt::NewArray({Row("NAME", "C", 10), Row("QTY", "N", 7, 2), Row("DAY", "D", 8),
                             Row("OK", "L", 1), Row("NOTES", "M", 10)}));
    if (!rt::DbCreate(table(), rows) || !rt::DbUseArea(true, {}, table(), {}, false, false)) std::abort();
    for (int i = 0; i < 12; ++i) {
      rt::DbAppend();
      rt::FieldPut(1, Value("n" + std::to_string(i * 7 % 12)));
      rt::FieldPut(2, Value::number(i * 1.25, 2));
      rt::FieldPut(3, Value(rt::Date::fromYmd(2024, 1 + i, 3)));
      rt::FieldPut(4, Value(i % 2 == 0));
      if (i % 4 == 0) rt::FieldPut(5, Value(std::string(100 + 300 * i, 'm')));
    }
    if (!rt::DbCreateIndex(table(), "NAME")) std::abort();
    rt::DbCloseAll();
    for (int i = 0; i < 3; ++i) good[i] = ReadBytes(file(i));
  }
  ~Fixture() { fs::remove_all(dir); }

  std::string table() const { return (dir / "t").string(); }
  fs::path file(int i) const { return dir / (std::string("t") + kExtensions[i]); }

  void writeSeeds(const fs::path& folder) const {
    for (int i = 0; i < 3; ++i) WriteBytes(folder / (std::string("t") + kExtensions[i]), char(i) + good[i]);
  }
};

// Every record in natural order, then in key order, with a few seeks.
void WalkTable(bool readOnly, const std::string& table) {
  if (!rt::DbUseArea(true, {}, table, {}, true, readOnly)) return;
  rt::DbStruct();
  // Bounded: a damaged index may chain its pages into a loop.
  long limit = 2 * rt::LastRec() + 100;
  for (int pass = 0; pass < 2; ++pass) {
    long steps = 0;
    for (rt::DbGoTop(); !rt::Eof() && steps < limit; rt::DbSkip(1), ++steps) {
      for (int f = 1; f <= rt::FCount(); ++f) rt::FieldGet(f);
      rt::Deleted();
    }
    if (pass == 0 && !rt::OrdListAdd(table)) break;
  }
  rt::DbSeek(Value("n5"));
  rt::DbSeek(Value("zz"), Value(true));
  rt::DbGoBottom();
  rt::DbSkip(-3);
  rt::DbGoto(rt::LastRec() / 2);
  rt::DbCloseAll();
}

// WalkTable, with the faults that escape the error block caught; true when
// the walk met no fault.
bool WalkWithoutFault(bool readOnly, const std::string& table) {
  const int faultsBefore = gFaults;
  try {
    WalkTable(readOnly, table);
  } catch (const rt::UnhandledError& unhandled) {  // a damaged key expression failing as it runs
    RequireDescription(unhandled.error);
    rt::DbCloseAll();
  } catch (const rt::table::TableFault& fault) {
    RequireDescription(fault.error);
    rt::DbCloseAll();
  }
  return gFaults == faultsBefore;
}

}  // namespace

// No other program rebuilds an index the input cut short: the wait for one
// passes at once instead of taking half a second of every such input.
bool rt::waitclock::TestSimulatesWaits() { return true; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  static const bool seedsWritten = [] {
    if (const char* folder = std::getenv("VARNHOLT_WRITE_SEEDS")) fixture.writeSeeds(folder);
    return true;
  }();
  (void)seedsWritten;
  static int lastTarget = 0;
  if (size == 0) return 0;
  int target = data[0] % 3;
  bool readOnly = data[0] / 3 % 2 == 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The other files are good already, unless the last run damaged or repaired one of them.
  WriteBytes(fixture.file(lastTarget), fixture.good[lastTarget]);
  WriteBytes(fixture.file(target), bytes);
  lastTarget = target;
  const bool clean = WalkWithoutFault(readOnly, fixture.table());
  // Reading writes nothing, to the damaged file or the good ones, but for
  // the repair of a damaged index through a read-write open.
  std::string files[3];
  for (int i = 0; i < 3; ++i) {
    files[i] = ReadBytes(fixture.file(i));
    const bool repairable = i == 2 && target == 2 && !readOnly;
    if (files[i] != (i == target ? bytes : fixture.good[i]) && !repairable) std::abort();
  }
  if (clean && files[2] != (target == 2 ? bytes : fixture.good[2])) {
    // A repair the walk met no fault in is taken as it stands from then on.
    if (!WalkWithoutFault(false, fixture.table())) std::abort();
    for (int i = 0; i < 3; ++i) {
      if (ReadBytes(fixture.file(i)) != files[i]) std::abort();
    }
  }
  return 0;
}
