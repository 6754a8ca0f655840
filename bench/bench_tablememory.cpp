// The resident memory one shared open of a table takes, beside the bounds of
// its read caches: random records read (the spans read around them,
// RecordCache::kSpanBytesLimit), then random keys sought in an order of
// 10-byte keys and in one of 17-byte keys (the index's pages,
// NtxIndex::kCachedBytesLimit, beside the spans of the records the seeks
// land on). Each runs in a fresh copy of this program, which reads its
// resident memory once the table is open and has read its first record, and
// again after the reads; what the allocator keeps of memory freed on the way
// counts, as it does for a user. N records (BENCH_TABLE_MEMORY_N, default
// 2,000,000) of 38 bytes; as many reads and seeks (BENCH_TABLE_MEMORY_READS).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/smoke.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/table/ntxindex.h"
#include "runtime/table/recordcache.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr int kShortKey = 10, kLongKey = 17;

std::string ShortKeyOf(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%09u", (i * 2654435761u) % 1000000007u);
  return buf;
}
std::string LongKeyOf(uint32_t i) { return ShortKeyOf(i) + "-LONGER"; }

// The process's resident memory in KB.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Table `file` of SHORT C(10), LONG C(17) and N N(10), `n` records, written
// straight into the file, and an order on each key field ("file10", "file17").
void MakeTable(const std::string& file, uint32_t n) {
  using namespace rt;
  auto field = [](const char* name, const char* type, int width) {
    return Value(NewArray({Value(name), Value(type), Value(width), Value(0)}));
  };
  DbCreate(file, Value(NewArray({field("SHORT", "C", kShortKey), field("LONG", "C", kLongKey), field("N", "N", 10)})));
  std::string bytes;
  {
    std::ifstream in(file + ".dbf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes.pop_back();  // the end mark
  for (int b = 0; b < 4; ++b) bytes[size_t(4 + b)] = char(n >> (8 * b));
  for (uint32_t i = 0; i < n; ++i) bytes += " " + ShortKeyOf(i) + LongKeyOf(i) + PadL(std::to_string(i), 10);
  std::ofstream(file + ".dbf", std::ios::binary | std::ios::trunc) << bytes << '\x1A';
  DbUseArea(true, {}, file, {}, false, false);
  DbCreateIndex(file + "10", "SHORT");
  DbCreateIndex(file + "17", "LONG");
  DbCloseAll();
}

// The child's part: open `file` shared (with the order `index`, unless
// empty), then `reads` random records read or keys sought; prints the
// resident growth in KB.
int Measure(const std::string& file, const std::string& index, uint32_t n, uint32_t reads) {
  using namespace rt;
  DbUseArea(true, {}, file, {}, true, true);
  if (!index.empty()) OrdListAdd(file + index);
  DbGoto(1);
  FieldGet(1);
  const long before = ResidentKb();
  std::mt19937 rng(7);
  uint32_t missed = 0;
  for (uint32_t r = 0; r < reads; ++r) {
    const uint32_t i = rng() % n;
    if (index.empty()) {
      DbGoto(long(i) + 1);
      if (FieldGet(3).num() != double(i)) ++missed;
    } else if (!DbSeek(Value(index == "10" ? ShortKeyOf(i) : LongKeyOf(i)))) {
      ++missed;
    }
  }
  if (missed) std::fprintf(stderr, "table: %u of %u reads missed\n", missed, reads);
  std::printf("%ld\n", ResidentKb() - before);
  return 0;
}

// Runs Measure in a fresh copy of this program; its resident growth in MB.
double InChild(const std::string& file, const std::string& index, uint32_t n, uint32_t reads) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    const std::string count = std::to_string(n), times = std::to_string(reads);
    execl("/proc/self/exe", "bench_tablememory", "--measure", file.c_str(), index.empty() ? "-" : index.c_str(),
          count.c_str(), times.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char report[64] = {};
  const ssize_t got = read(pipeFds[0], report, sizeof report - 1);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  long kb = 0;
  if (got <= 0 || std::sscanf(report, "%ld", &kb) != 1) std::fprintf(stderr, "table: a measurement failed\n");
  return double(kb) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--measure") {
    const std::string index = argv[3];
    return Measure(argv[2], index == "-" ? "" : index, uint32_t(std::strtoul(argv[4], nullptr, 10)),
                   uint32_t(std::strtoul(argv[5], nullptr, 10)));
  }
  const uint32_t n = uint32_t(bench::SizeFromEnvironment("BENCH_TABLE_MEMORY_N", 2000000, 2000));
  const uint32_t reads = uint32_t(bench::SizeFromEnvironment("BENCH_TABLE_MEMORY_READS", n, n));
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("bench_tablememory-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/memory";
  MakeTable(file, n);
  const double spans = double(rt::table::RecordCache::kSpanBytesLimit) / (1 << 20);
  const double pages = double(rt::table::NtxIndex::kCachedBytesLimit) / (1 << 20);
  std::printf("bench_tablememory: one shared open of a table of %u records of 38 bytes, resident growth\n", n);
  auto row = [](const std::string& what, double grown, const std::string& bound) {
    std::printf("  %-38s %+7.1f MB   (bound: %s)\n", what.c_str(), grown, bound.c_str());
  };
  char bounds[96];
  std::snprintf(bounds, sizeof bounds, "table spans %.1f MB", spans);
  row(std::to_string(reads) + " random records read", InChild(file, "", n, reads), bounds);
  std::snprintf(bounds, sizeof bounds, "index pages %.1f MB + table spans %.1f MB", pages, spans);
  for (const char* index : {"10", "17"}) {
    row(std::to_string(reads) + " random seeks, " + index + "-byte keys", InChild(file, index, n, reads), bounds);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
