// The table engine beside SQLite doing the same work on the same machine:
// append N records with one index kept current, seek N random keys, scan all
// records, rebuild the index. Prints times, ratios and the rebuild's peak
// memory. N comes from BENCH_TABLE_N (default 1,000,000).
// Shared mode: M appends in a shared open, each with its record lock and a
// commit, as the program's own appends go, beside SQLite in WAL mode doing
// one transaction per row. M comes from BENCH_TABLE_SHARED_N (default 5,000).

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/table/tablefunctions.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string KeyOf(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%09u", (i * 2654435761u) % 1000000007u);
  return buf;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A table KEY C(10), N N(10) at `file`.
void CreateBenchTable(const std::string& file) {
  using namespace rt;
  DbCreate(file, Value(NewArray({Value(NewArray({Value("KEY"), Value("C"), Value(10), Value(0)})),
                                 Value(NewArray({Value("N"), Value("N"), Value(10), Value(0)}))})));
}

// A fresh SQLite database at `file` with table t(key, n) indexed on key, after `pragma`.
sqlite3* OpenSqlite(const std::string& file, const std::string& pragma) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  Check(sqlite3_exec(db, (pragma + " CREATE TABLE t(key TEXT, n INTEGER); CREATE INDEX tk ON t(key);").c_str(),
                     nullptr, nullptr, nullptr), db);
  return db;
}

// Runs the prepared INSERT for row i.
void InsertRow(sqlite3* db, sqlite3_stmt* insert, uint32_t i) {
  std::string key = KeyOf(i);
  sqlite3_bind_text(insert, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, 2, int(i));
  Check(sqlite3_step(insert), db);
  sqlite3_reset(insert);
}

struct Times {
  double append = 0, seek = 0, scan = 0, rebuild = 0;
};

Times RunTable(const std::string& dir, uint32_t n, const std::vector<uint32_t>& probes, long& peakKb) {
  using namespace rt;
  Times t;
  std::string file = dir + "/bench";
  CreateBenchTable(file);
  DbUseArea(true, {}, file, {}, false, false);
  DbCreateIndex(file, "KEY", Value(NewBlock([](ValueList&) { return FieldGet(1); })));
  t.append = Seconds([&] {
    for (uint32_t i = 0; i < n; ++i) {
      DbAppend();
      FieldPut(1, Value(KeyOf(i)));
      FieldPut(2, Value(int(i)));
    }
    DbCommit();
  });
  uint32_t found = 0;
  t.seek = Seconds([&] {
    for (uint32_t p : probes) found += DbSeek(Value(KeyOf(p))) ? 1 : 0;
  });
  if (found != probes.size()) std::fprintf(stderr, "table: %u of %zu keys found\n", found, probes.size());
  DbSetOrder(0);
  double sum = 0;
  t.scan = Seconds([&] {
    for (DbGoTop(); !Eof(); DbSkip(1)) sum += FieldGet(2).num();
  });
  DbCloseAll();
  // The rebuild runs in a fresh copy of this program, so that its peak memory
  // is its own; it reports its time (open to close) and peak on a pipe.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    execl("/proc/self/exe", "bench_table", "--rebuild", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char report[128] = {};
  ssize_t got = read(pipeFds[0], report, sizeof report - 1);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got <= 0 || std::sscanf(report, "%lf %ld", &t.rebuild, &peakKb) != 2) std::fprintf(stderr, "table: rebuild failed\n");
  return t;
}

Times RunSqlite(const std::string& dir, uint32_t n, const std::vector<uint32_t>& probes) {
  Times t;
  sqlite3* db = OpenSqlite(dir + "/bench.sqlite", "PRAGMA locking_mode=EXCLUSIVE;");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
  t.append = Seconds([&] {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i) InsertRow(db, insert, i);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  });
  sqlite3_finalize(insert);
  sqlite3_stmt* seek = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, n FROM t WHERE key = ?", -1, &seek, nullptr);
  uint32_t found = 0;
  t.seek = Seconds([&] {
    for (uint32_t p : probes) {
      std::string key = KeyOf(p);
      sqlite3_bind_text(seek, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(seek) == SQLITE_ROW) ++found;
      sqlite3_reset(seek);
    }
  });
  sqlite3_finalize(seek);
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, n FROM t", -1, &scan, nullptr);
  double sum = 0;
  t.scan = Seconds([&] {
    while (sqlite3_step(scan) == SQLITE_ROW) sum += sqlite3_column_int(scan, 1);
  });
  sqlite3_finalize(scan);
  t.rebuild = Seconds([&] { Check(sqlite3_exec(db, "REINDEX tk", nullptr, nullptr, nullptr), db); });
  sqlite3_close(db);
  return t;
}

// Appends in a shared open: the record lock, the fields, a commit and the unlock per record.
double RunTableShared(const std::string& dir, uint32_t m) {
  using namespace rt;
  std::string file = dir + "/shared";
  CreateBenchTable(file);
  DbUseArea(true, {}, file, {}, true, false);
  DbCreateIndex(file, "KEY");
  double seconds = Seconds([&] {
    for (uint32_t i = 0; i < m; ++i) {
      DbAppend();
      FieldPut(1, Value(KeyOf(i)));
      FieldPut(2, Value(int(i)));
      DbCommit();
      DbUnlock();
    }
  });
  if (LastRec() != long(m)) std::fprintf(stderr, "table: %ld of %u shared appends\n", LastRec(), m);
  DbCloseAll();
  return seconds;
}

double RunSqliteShared(const std::string& dir, uint32_t m) {
  sqlite3* db = OpenSqlite(dir + "/shared.sqlite", "PRAGMA journal_mode=WAL;");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
  double seconds = Seconds([&] {
    for (uint32_t i = 0; i < m; ++i) InsertRow(db, insert, i);  // each statement its own transaction
  });
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return seconds;
}

double SortKeys(uint32_t n) {
  std::vector<std::string> keys;
  keys.reserve(n);
  for (uint32_t i = 0; i < n; ++i) keys.push_back(KeyOf(i));
  return Seconds([&] { std::sort(keys.begin(), keys.end()); });
}

// Peak resident memory of this process in kB, from the kernel's high-water mark.
long PeakKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  if (status) std::fclose(status);
  return kb;
}

// The child's part: reopen the table, rebuild its index, close; print seconds and peak kB.
int Rebuild(const std::string& file) {
  using namespace rt;
  double seconds = Seconds([&] {
    DbUseArea(true, {}, file, {}, false, false);
    OrdListAdd(file);
    DbReindex();
    DbCloseAll();
  });
  std::printf("%.6f %ld\n", seconds, PeakKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--rebuild") return Rebuild(argv[2]);
  const char* env = std::getenv("BENCH_TABLE_N");
  const uint32_t n = env ? uint32_t(std::strtoul(env, nullptr, 10)) : 1000000;
  const char* sharedEnv = std::getenv("BENCH_TABLE_SHARED_N");
  const uint32_t m = sharedEnv ? uint32_t(std::strtoul(sharedEnv, nullptr, 10)) : 5000;
  std::string dir = (std::filesystem::temp_directory_path() / ("bench_table-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::mt19937 rng(7);
  std::vector<uint32_t> probes(n);
  for (auto& p : probes) p = rng() % n;

  long peakKb = 0;
  Times ours = RunTable(dir, n, probes, peakKb);
  Times lite = RunSqlite(dir, n, probes);
  double sort = SortKeys(n);
  double sharedOurs = RunTableShared(dir, m);
  double sharedLite = RunSqliteShared(dir, m);
  std::filesystem::remove_all(dir);

  std::printf("bench_table: %u records (ratio = table time / SQLite time; goal <= 1)\n", n);
  auto row = [](const char* what, double a, double b) {
    std::printf("  %-34s table %8.3f s   sqlite %8.3f s   ratio %5.2f\n", what, a, b, a / b);
  };
  row("append with one index", ours.append, lite.append);
  row("seek random keys", ours.seek, lite.seek);
  row("scan all records", ours.scan, lite.scan);
  row("rebuild the index (open to close)", ours.rebuild, lite.rebuild);
  std::printf("  rebuild / in-memory sort of the keys: %.2f (goal <= 1.1)\n", ours.rebuild / sort);
  std::printf("  rebuild / SQLite REINDEX: %.2f (goal <= 0.6)\n", ours.rebuild / lite.rebuild);
  std::printf("  rebuild peak memory: %.1f MB (goal < 200 MB)\n", double(peakKb) / 1024.0);
  std::printf("bench_table: %u appends in a shared open, a commit each (SQLite: WAL, a transaction each)\n", m);
  row("append, lock and commit per record", sharedOurs, sharedLite);
  return 0;
}
