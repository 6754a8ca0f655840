// The check of a table's bytes against its header (rt::HeaderMismatch) on a
// table of a few records followed by a long tail of zeros, with the end mark
// before the zeros and without it, beside a plain read() of the same file in
// blocks of 1 MB. The tail is BENCH_TAIL_MB megabytes (default 1024). Prints
// each time and its ratio to the read. Goal: the check of a 1 GB tail takes
// about the time of a read of the file (ratio <= 2), about a second at most.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/smoke.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/table/headercheck.h"
#include "runtime/table/tablefunctions.h"

namespace {

using Clock = std::chrono::steady_clock;
using rt::Value;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Table `file` of NAME C(10) and KILOS N(12,2) holding `count` records.
void MakeTable(const std::string& file, int count) {
  const auto field = [](const char* name, const char* type, int width, int decimals) {
    return Value(rt::NewArray({Value(name), Value(type), Value(width), Value(decimals)}));
  };
  if (!rt::DbCreate(file, Value(rt::NewArray({field("NAME", "C", 10, 0), field("KILOS", "N", 12, 2)}))) ||
      !rt::DbUseArea(true, {}, file, {}, false, false))
    std::exit(1);
  for (int n = 1; n <= count; ++n) {
    rt::DbAppend();
    rt::FieldPut(1, Value("stock " + std::to_string(n)));
    rt::FieldPut(2, Value::number(n * 1.5, 2));
  }
  rt::DbCloseArea();
}

// Puts `megabytes` of zeros after the records of `file`, written for real;
// its end mark kept before them, or made a zero.
void AddZeros(const std::string& file, long megabytes, bool endMark) {
  std::fstream table(file, std::ios::binary | std::ios::in | std::ios::out);
  table.seekp(endMark ? 0 : -1, std::ios::end);
  if (!endMark) table.put('\0');
  const std::vector<char> zeros(1 << 20, '\0');
  for (long m = 0; m < megabytes; ++m) table.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  if (!table) std::exit(2);
}

// The peer: the whole file read with read() in blocks of 1 MB.
double PlainRead(const std::string& file) {
  const Clock::time_point start = Clock::now();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> block(1 << 20);
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
  return SecondsSince(start);
}

// The check of `file` as the Vorn import makes it, timed; its answer in `answer`.
double Check(const std::string& file, std::optional<std::string>& answer) {
  if (!rt::DbUseArea(true, {}, file, {}, true, true)) std::exit(3);
  const Clock::time_point start = Clock::now();
  answer = rt::HeaderMismatch();
  const double seconds = SecondsSince(start);
  rt::DbCloseArea();
  return seconds;
}

}  // namespace

int main() {
  const long megabytes = bench::SizeFromEnvironment("BENCH_TAIL_MB", 1024, 1);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("bench_headercheck-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList& args) -> Value {
    std::fprintf(stderr, "ERROR OCCURRED: %s\n", args.at(0).as<rt::Error>()->description.c_str());
    std::exit(4);
  })));
  std::printf("bench_headercheck: a table of 100 records and %ld MB of zeros after them\n", megabytes);
  for (const bool endMark : {false, true}) {
    const std::string file = dir + "/tail.dbf";
    MakeTable(file, 100);
    AddZeros(file, megabytes, endMark);
    PlainRead(file);  // both read it from the page cache
    std::optional<std::string> answer;
    const double check = Check(file, answer);
    const double read = PlainRead(file);
    std::printf("  %-28s check %7.3f s, read %7.3f s, check / read %5.2f (goal <= 2)\n    answer: %s\n",
                endMark ? "the end mark, then zeros:" : "zeros, no end mark:", check, read, check / read,
                answer ? answer->c_str() : "the bytes match the header");
    std::filesystem::remove(file);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
