// The table engine beside SQLite doing the same work on the same machine:
// append N records with one index kept current, seek N random keys, scan all
// records (each reader in a fresh open, as a user meets the table), rebuild
// the index. Prints times, ratios and the rebuild's peak
// memory. N comes from BENCH_TABLE_N (default 1,000,000).
// Reading shared: the same seeks, a walk through the index and the scan in a
// shared open while another shared open of the table (a writer) stands beside
// it, against SQLite in WAL mode, a reader connection beside a writer's.
// Shared mode: M appends in a shared open, each with its record lock and a
// commit, as the program's own appends go, beside SQLite in WAL mode with
// synchronous=FULL doing one transaction per row. M comes from
// BENCH_TABLE_SHARED_N (default 5,000).
// The syncs each of those commits asks of the disk are counted through the
// OS layer's recorder (runtime/os/diskrecorder.h).
// The rebuild is the one a user meets: the table and its existing index
// opened, the index rebuilt in place, both closed, in a child process; its
// passes over the index file are the bytes it read and wrote beyond the
// table's, over the index's size. The folder is the system's temporary one:
// run it on a disk, not tmpfs, or the syncs cost nothing. The load average
// before and after is printed, for ratios are only comparable within a run.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/smoke.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/os/diskrecorder.h"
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

// The reads timed in each open mode.
struct Reads {
  double seek = 0, skip = 0, scan = 0;
};

struct Times {
  double append = 0, rebuild = 0, floor = 0;
  double rebuildPasses = 0;  // over the index file
  Reads exclusive, shared;
};

// Seeks every probe, walks the index to its end, then scans the records in
// their natural order, in the current work area.
Reads ReadTable(const std::vector<uint32_t>& probes) {
  using namespace rt;
  Reads r;
  uint32_t found = 0;
  r.seek = Seconds([&] {
    for (uint32_t p : probes) found += DbSeek(Value(KeyOf(p))) ? 1 : 0;
  });
  if (found != probes.size()) std::fprintf(stderr, "table: %u of %zu keys found\n", found, probes.size());
  double sum = 0;
  r.skip = Seconds([&] {
    for (DbGoTop(); !Eof(); DbSkip(1)) sum += FieldGet(2).num();
  });
  DbSetOrder(0);
  r.scan = Seconds([&] {
    for (DbGoTop(); !Eof(); DbSkip(1)) sum += FieldGet(2).num();
  });
  if (sum <= 0) std::fprintf(stderr, "table: nothing read\n");
  return r;
}

// Runs `mode` on `file` in a fresh copy of this program, so that its peak
// memory is its own; returns the seconds it reports (open to close), its peak
// and the bytes it read and wrote.
double InChild(const char* mode, const std::string& file, long& peakKb, long long& bytesMoved) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    execl("/proc/self/exe", "bench_table", mode, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char report[128] = {};
  ssize_t got = read(pipeFds[0], report, sizeof report - 1);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  double seconds = 0;
  if (got <= 0 || std::sscanf(report, "%lf %ld %lld", &seconds, &peakKb, &bytesMoved) != 3)
    std::fprintf(stderr, "table: %s failed\n", mode);
  return seconds;
}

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
  // Read as a user meets the table, opened anew: the appends' cache is gone, as it is for the shared reader.
  DbCloseAll();
  DbUseArea(true, {}, file, {}, false, false);
  OrdListAdd(file);
  t.exclusive = ReadTable(probes);
  DbCloseAll();
  // The reader opens the table shared beside a writer that has it open shared too.
  DbUseArea(true, {}, file, Value("WRITER"), true, false);
  OrdListAdd(file);
  DbAppend();
  FieldPut(1, Value(KeyOf(n)));
  DbCommit();
  DbUnlock();
  DbUseArea(true, {}, file, Value("READER"), true, true);
  OrdListAdd(file);
  t.shared = ReadTable(probes);
  DbCloseAll();
  long long moved = 0;
  t.rebuild = InChild("--rebuild", file, peakKb, moved);
  const auto tableBytes = std::filesystem::file_size(file + ".dbf");
  t.rebuildPasses = double(moved - (long long)tableBytes) / double(std::filesystem::file_size(file + ".ntx"));
  long floorKb = 0;
  t.floor = InChild("--floor", file, floorKb, moved);
  return t;
}

// The same reads as ReadTable, each seek a statement (a transaction) of its own.
Reads ReadSqlite(sqlite3* db, const std::vector<uint32_t>& probes) {
  Reads r;
  sqlite3_stmt* seek = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, n FROM t WHERE key = ?", -1, &seek, nullptr);
  uint32_t found = 0;
  r.seek = Seconds([&] {
    for (uint32_t p : probes) {
      std::string key = KeyOf(p);
      sqlite3_bind_text(seek, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(seek) == SQLITE_ROW) ++found;
      sqlite3_reset(seek);
    }
  });
  sqlite3_finalize(seek);
  if (found != probes.size()) std::fprintf(stderr, "sqlite: %u of %zu keys found\n", found, probes.size());
  double sum = 0;
  auto walk = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    double seconds = Seconds([&] {
      while (sqlite3_step(statement) == SQLITE_ROW) sum += sqlite3_column_int(statement, 1);
    });
    sqlite3_finalize(statement);
    return seconds;
  };
  r.skip = walk("SELECT key, n FROM t ORDER BY key");
  r.scan = walk("SELECT key, n FROM t");
  return r;
}

Times RunSqlite(const std::string& dir, uint32_t n, const std::vector<uint32_t>& probes) {
  Times t;
  const std::string file = dir + "/bench.sqlite";
  sqlite3* db = OpenSqlite(file, "PRAGMA locking_mode=EXCLUSIVE;");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
  t.append = Seconds([&] {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i) InsertRow(db, insert, i);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  });
  sqlite3_finalize(insert);
  sqlite3_close(db);
  sqlite3_open(file.c_str(), &db);
  Check(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr), db);
  t.exclusive = ReadSqlite(db, probes);
  t.rebuild = Seconds([&] { Check(sqlite3_exec(db, "REINDEX tk", nullptr, nullptr, nullptr), db); });
  sqlite3_close(db);
  // In WAL mode, a writer that wrote a row and stays, a reader beside it.
  sqlite3 *writer = nullptr, *reader = nullptr;
  sqlite3_open(file.c_str(), &writer);
  Check(sqlite3_exec(writer, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr), writer);
  std::string last = "INSERT INTO t VALUES('" + KeyOf(n) + "', 0)";
  Check(sqlite3_exec(writer, last.c_str(), nullptr, nullptr, nullptr), writer);
  sqlite3_open(file.c_str(), &reader);
  t.shared = ReadSqlite(reader, probes);
  sqlite3_close(reader);
  sqlite3_close(writer);
  return t;
}

// Counts the syncs of files and folders the engine asks for while it stands.
class SyncCounter : public rt::os::DiskRecorder {
 public:
  SyncCounter() { rt::os::RecordDiskChanges(this); }
  ~SyncCounter() override { rt::os::RecordDiskChanges(nullptr); }
  void record(const rt::os::DiskChange& change) override {
    using Kind = rt::os::DiskChange::Kind;
    if (change.kind == Kind::kSync || change.kind == Kind::kSyncFolder) ++syncs;
  }
  long syncs = 0;
};

// Appends in a shared open: the record lock, the fields, a commit and the
// unlock per record; `syncs` counts the syncs they asked for.
double RunTableShared(const std::string& dir, uint32_t m, long& syncs) {
  using namespace rt;
  std::string file = dir + "/shared";
  CreateBenchTable(file);
  DbUseArea(true, {}, file, {}, true, false);
  DbCreateIndex(file, "KEY");
  SyncCounter counter;
  double seconds = Seconds([&] {
    for (uint32_t i = 0; i < m; ++i) {
      DbAppend();
      FieldPut(1, Value(KeyOf(i)));
      FieldPut(2, Value(int(i)));
      DbCommit();
      DbUnlock();
    }
  });
  syncs = counter.syncs;
  if (LastRec() != long(m)) std::fprintf(stderr, "table: %ld of %u shared appends\n", LastRec(), m);
  DbCloseAll();
  return seconds;
}

double RunSqliteShared(const std::string& dir, uint32_t m) {
  sqlite3* db = OpenSqlite(dir + "/shared.sqlite", "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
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

// The bytes this process read and wrote through system calls.
long long BytesMoved() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  char line[128];
  long long bytes = 0, value = 0;
  while (io && std::fgets(line, sizeof line, io))
    if (std::sscanf(line, "rchar: %lld", &value) == 1 || std::sscanf(line, "wchar: %lld", &value) == 1) bytes += value;
  if (io) std::fclose(io);
  return bytes;
}

// The load average over the last minute and the folder's file system type.
std::string Conditions(const std::string& dir) {
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  struct statfs fs {};
  const bool tmpfs = statfs(dir.c_str(), &fs) == 0 && fs.f_type == 0x01021994;  // TMPFS_MAGIC
  char text[96];
  std::snprintf(text, sizeof text, "load %.2f on %u cores, folder on %s", load, std::thread::hardware_concurrency(),
                tmpfs ? "tmpfs (syncs cost nothing)" : "a disk");
  return text;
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
  const long long before = BytesMoved();
  double seconds = Seconds([&] {
    DbUseArea(true, {}, file, {}, false, false);
    OrdListAdd(file);
    DbReindex();
    DbCloseAll();
  });
  std::printf("%.6f %ld %lld\n", seconds, PeakKb(), BytesMoved() - before);
  return 0;
}

// The floor of a rebuild, in the child: the keys read from the table file in
// large reads, sorted, and written as index pages (1024 bytes, the same tree
// shape) to a new file renamed into place; no engine.
int Floor(const std::string& file) {
  double seconds = Seconds([&] {
    int fd = open((file + ".dbf").c_str(), O_RDONLY);
    unsigned char h[12];
    if (fd < 0 || pread(fd, h, sizeof h, 0) != ssize_t(sizeof h)) std::exit(1);
    const uint32_t count = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
    const size_t headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;
    struct Entry {
      char key[10];
      uint32_t recno;
    };
    std::vector<Entry> entries(count);
    std::vector<char> chunk(recordLength * 4096);
    for (uint32_t first = 0; first < count; first += 4096) {
      const uint32_t records = std::min<uint32_t>(4096, count - first);
      if (pread(fd, chunk.data(), records * recordLength, off_t(headerLength + first * recordLength)) < 0) std::exit(1);
      for (uint32_t i = 0; i < records; ++i) {
        std::memcpy(entries[first + i].key, chunk.data() + i * recordLength + 1, 10);
        entries[first + i].recno = first + i + 1;
      }
    }
    close(fd);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      int c = std::memcmp(a.key, b.key, 10);
      return c != 0 ? c < 0 : a.recno < b.recno;
    });
    // Leaves of 49 items, one item going up between them, as the engine fills them.
    constexpr int kMaxKeys = 50, kItem = 18, kFirstItem = 2 + 2 * (kMaxKeys + 1);
    std::string out(1024, '\0');
    // Items from `items`, their left children from `children` (null in a leaf), then `right`.
    auto page = [&](const Entry* items, size_t n, const uint32_t* children, uint32_t right) {
      size_t at = out.size();
      out.resize(at + 1024);
      char* p = out.data() + at;
      std::memcpy(p, &n, 2);
      for (int j = 0; j <= kMaxKeys; ++j) {
        uint16_t offset = uint16_t(kFirstItem + j * kItem);
        std::memcpy(p + 2 + 2 * j, &offset, 2);
      }
      for (size_t j = 0; j < n; ++j) {
        char* item = p + kFirstItem + j * kItem;
        uint32_t child = children ? children[j] : 0;
        std::memcpy(item, &child, 4);
        std::memcpy(item + 4, &items[j].recno, 4);
        std::memcpy(item + 8, items[j].key, 10);
      }
      std::memcpy(p + kFirstItem + n * kItem, &right, 4);
      return uint32_t(at);
    };
    // A level's pages take kMaxKeys - 1 items each and send the next one up;
    // above the leaves, `children` holds one more child than `level` has items.
    std::vector<Entry> level(std::move(entries)), up;
    std::vector<uint32_t> children, pages;
    for (bool leaves = true; leaves || level.size() > kMaxKeys; leaves = false) {
      up.clear(), pages.clear();
      auto childrenAt = [&](size_t i) { return leaves ? nullptr : &children[i]; };
      auto rightAt = [&](size_t i) { return leaves ? 0 : children[i]; };
      size_t pos = 0;
      for (; level.size() - pos > kMaxKeys; pos += kMaxKeys) {
        pages.push_back(page(&level[pos], kMaxKeys - 1, childrenAt(pos), rightAt(pos + kMaxKeys - 1)));
        up.push_back(level[pos + kMaxKeys - 1]);
      }
      pages.push_back(page(&level[pos], level.size() - pos, childrenAt(pos), rightAt(level.size())));
      level.swap(up), children.swap(pages);
    }
    page(level.data(), level.size(), children.data(), children.back());
    // Left to the system, not synced: the rebuild too waits for the disk only on a commit.
    const std::string target = file + "-floor.ntx", temporary = target + ".tmp";
    int outFd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || write(outFd, out.data(), out.size()) != ssize_t(out.size())) std::exit(1);
    close(outFd);
    std::rename(temporary.c_str(), target.c_str());
  });
  std::printf("%.6f %ld 0\n", seconds, PeakKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--rebuild") return Rebuild(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--floor") return Floor(argv[2]);
  const uint32_t n = uint32_t(bench::SizeFromEnvironment("BENCH_TABLE_N", 1000000, 2000));
  const uint32_t m = uint32_t(bench::SizeFromEnvironment("BENCH_TABLE_SHARED_N", 5000, 20));
  std::string dir = (std::filesystem::temp_directory_path() / ("bench_table-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::mt19937 rng(7);
  std::vector<uint32_t> probes(n);
  for (auto& p : probes) p = rng() % n;

  const std::string before = Conditions(dir);
  long peakKb = 0;
  Times ours = RunTable(dir, n, probes, peakKb);
  Times lite = RunSqlite(dir, n, probes);
  double sort = SortKeys(n);
  long sharedSyncs = 0;
  double sharedOurs = RunTableShared(dir, m, sharedSyncs);
  double sharedLite = RunSqliteShared(dir, m);
  const std::string after = Conditions(dir);
  std::filesystem::remove_all(dir);

  std::printf("bench_table: %u records (ratio = table time / SQLite time; goal <= 1)\n", n);
  std::printf("  before: %s; after: %s\n", before.c_str(), after.c_str());
  auto row = [](const char* what, double a, double b) {
    std::printf("  %-34s table %8.3f s   sqlite %8.3f s   ratio %5.2f\n", what, a, b, a / b);
  };
  row("append with one index", ours.append, lite.append);
  row("seek random keys", ours.exclusive.seek, lite.exclusive.seek);
  row("skip through the index", ours.exclusive.skip, lite.exclusive.skip);
  row("scan all records", ours.exclusive.scan, lite.exclusive.scan);
  row("shared: seek random keys", ours.shared.seek, lite.shared.seek);
  row("shared: skip through the index", ours.shared.skip, lite.shared.skip);
  row("shared: scan all records", ours.shared.scan, lite.shared.scan);
  std::printf("  seek / SQLite seek: %.2f (goal <= 0.8)\n", ours.exclusive.seek / lite.exclusive.seek);
  std::printf("  shared / exclusive: seek %.2f, skip %.2f (goals <= 1.2), scan %.2f (goal <= 2)\n",
              ours.shared.seek / ours.exclusive.seek, ours.shared.skip / ours.exclusive.skip,
              ours.shared.scan / ours.exclusive.scan);
  row("rebuild the index (open to close)", ours.rebuild, lite.rebuild);
  std::printf("  rebuild / in-memory sort of the keys: %.2f\n", ours.rebuild / sort);
  std::printf("  rebuild / floor (keys read from the table, sorted, pages written): %.2f (floor %.3f s)\n",
              ours.rebuild / ours.floor, ours.floor);
  std::printf("  rebuild / SQLite REINDEX: %.2f (goal <= 0.5)\n", ours.rebuild / lite.rebuild);
  std::printf("  rebuild passes over the index file: %.2f (goal <= 2)\n", ours.rebuildPasses);
  std::printf("  rebuild peak memory: %.1f MB (goal < 200 MB)\n", double(peakKb) / 1024.0);
  std::printf("bench_table: %u appends in a shared open, a commit each (SQLite: WAL, synchronous=FULL, a transaction each; goal <= 1.5)\n", m);
  row("append, lock and commit per record", sharedOurs, sharedLite);
  std::printf("  per commit: table %.0f us, %.2f syncs; sqlite %.0f us\n", sharedOurs * 1e6 / m,
              double(sharedSyncs) / m, sharedLite * 1e6 / m);
  return 0;
}
