// The FishServe import: 500 reports of 40 stock rows (20,000 rows) for 500
// clients, and 50 such reports (2,000 rows) for 50 clients, so that the time
// per row can be compared as the clients grow. Each is run twice on a fresh data
// folder: first into new client tables, then over the data of the first run
// ("Leave it and warn"). The boxes are answered through the prompts seam the
// tests use. Beside it, a peer does the same work with SQLite: the files read
// and split, the client looked up, its marks cleared, each stock updated or
// inserted and the untouched stocks listed, one transaction per file.
// Each run's syncs to the disk (fsync, fdatasync) are counted beside its time.
//
// Then the Vorn import's sums over an LFRACE.DBF of 200,000 rows of one
// client, each of a stock code of its own (a damaged or foreign table): the
// sums must grow with the rows, within 2 s (BENCH_VORN_CODES sets another
// count). The peer sums the same rows with SQLite, grouped by client and code.
// And the same sums over a receiver's LFRACE.DBF of 3,000,000 records
// (BENCH_VORN_ROWS sets another count), as the Vorn system's tables mix them:
// six balance years, 2,000 clients of whom every tenth is in CLIENTS, 20
// species in ten areas, every transaction code; the CPU time of
// SumVornRows over the opened table, the header check and the damage rule
// included, as a user's import meets it, and a digest of its sums, so that
// two builds can be compared on the same table; beside it, the CPU time of
// the same sums in SQLite over the same records.
//
// Then the CSV reading of a report of 100,000 and 1,000,000 stock rows, clean
// and with a double quote left open on its first stock row (the rows after it
// are read once more): the time per row must not grow with the rows, and the
// stray quote may cost at most about a second reading.
//
// Last, the program's end request during the import of a sheet and of a
// report of 1,500,000 stock rows, as a row is written: the time from the
// request to the import's return must not grow with the rows left unread
// (the goal: within a second).

#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/importbench.h"
#include "bench/smoke.h"
#include "client/fishserveimport.h"
#include "client/importframe.h"
#include "client/spreadsheetimport.h"
#include "client/vornimport.h"
#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/core/memvar.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/endatwrite.h"
#include "tests/client/exchangetables.h"

// The process's syncs, counted: these stand in for the C library's functions
// of the same names and make the same system calls.
std::atomic<long> gSyncs{0};
extern "C" int fsync(int fd) {
  ++gSyncs;
  return int(syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
  ++gSyncs;
  return int(syscall(SYS_fdatasync, fd));
}

namespace {

constexpr int kRowsPerClient = 40;

// The time of `work` and the syncs it made.
struct Run {
  double seconds = 0;
  long syncs = 0;
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Fin(int client) { return std::to_string(8400000 + client); }

// A data folder for `clients` clients, and a folder beside it with one report
// of `rows` rows for each.
struct Folder {
  std::filesystem::path root, downloads;
  std::vector<std::string> reports;

  Folder(int clients, int rows) {
    root = std::filesystem::temp_directory_path() / ("bench_import_" + std::to_string(clients));
    downloads = root.string() + "_reports";
    for (const auto& folder : {root, downloads}) {
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
    }
    for (int c = 0; c < clients; ++c) {
      std::ostringstream text;
      text << "ACE Register Report for balance year,\r\nPrinted 14/12/2008\r\nClient Number," << Fin(c)
           << "\r\nClient " << c << "\r\n\r\nStock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch\r\n";
      for (int r = 0; r < rows; ++r)
        text << "S" << r << ",1 Oct 2008," << r << ",\"" << 1 + r / 1000 << "," << 100 + r % 900 << "\"," << r % 50
             << "\r\n";
      text << "Totals," << rows << "\r\n";
      reports.push_back((downloads / ("report" + std::to_string(c) + ".csv")).string());
      std::ofstream(reports.back(), std::ios::binary) << text.str();
    }
  }
  ~Folder() {
    std::filesystem::remove_all(root);
    std::filesystem::remove_all(downloads);
  }
};

// ---- ours ----

Run RunImport(const Folder& folder, int clients) {
  std::filesystem::current_path(folder.root);
  rt::MemvarPut("cDatapath", rt::Value(folder.root.string() + "/"));
  std::vector<client::ClientName> names;
  for (int c = 0; c < clients; ++c) names.push_back({Fin(c), "Client " + std::to_string(c)});
  client::testing::OpenExchangeTables(folder.root.string() + "/", names);
  client::SetImportFileChooser([&folder](const std::string&) { return folder.reports; });
  const long before = gSyncs;
  const double seconds = Seconds(client::FishServeData);
  const long syncs = gSyncs - before;
  rt::DbCloseAll();
  return {seconds, syncs};
}

// ---- the peer ----

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::exit(1);
  }
}

std::vector<std::vector<std::string>> SplitCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false, any = false;
  for (char ch : text) {
    if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      rows.back().push_back(cell), cell.clear();
    } else if (ch == '\n' && !quoted) {
      if (any || !cell.empty()) rows.back().push_back(cell);
      cell.clear(), any = false, rows.emplace_back();
      continue;
    } else if (ch != '\r') {
      cell += ch;
    }
    any = true;
  }
  return rows;
}

double Number(const std::string& cell) {
  std::string digits;
  for (char ch : cell)
    if (ch != ',') digits += ch;
  return std::atof(digits.c_str());
}

// `fresh`: on a new database; else over the one the run before left.
Run RunPeer(const Folder& folder, int clients, bool fresh) {
  const std::string file = (folder.root / "peer.db").string();
  if (fresh) std::filesystem::remove(file);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (fresh) {
    Exec(db, "CREATE TABLE clients(fin TEXT, name TEXT);"
             "CREATE TABLE stock(fin TEXT, stock TEXT, ace REAL, catch REAL, carry REAL, tacace REAL, lupd INT);"
             "CREATE UNIQUE INDEX sk ON stock(fin, stock); BEGIN");
    for (int c = 0; c < clients; ++c)
      Exec(db, ("INSERT INTO clients VALUES('" + Fin(c) + "', 'Client " + std::to_string(c) + "')").c_str());
    Exec(db, "COMMIT");
  }
  sqlite3_stmt *find, *clear, *upsert, *untouched;
  sqlite3_prepare_v2(db, "SELECT rowid FROM clients WHERE fin = ?1", -1, &find, nullptr);
  sqlite3_prepare_v2(db, "UPDATE stock SET lupd = 0 WHERE fin = ?1", -1, &clear, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO stock VALUES(?1, ?2, ?3, ?4, 0, ?5, 1) ON CONFLICT(fin, stock) DO UPDATE SET "
                     "ace = ?3, tacace = ?5, catch = max(catch, ?4), "
                     "carry = CASE WHEN carry > 0 THEN min(carry, max(0, ?3 - max(catch, ?4)), round(?3 * 0.1)) "
                     "ELSE 0 END, lupd = 1",
                     -1, &upsert, nullptr);
  sqlite3_prepare_v2(db, "SELECT stock FROM stock WHERE fin = ?1 AND lupd = 0 AND ace = 0 ORDER BY stock", -1,
                     &untouched, nullptr);
  const long before = gSyncs;
  const double seconds = Seconds([&] {
    for (const std::string& report : folder.reports) {
      std::ifstream in(report, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const auto rows = SplitCsv(bytes.str());
      const std::string fin = rows[2][1];  // the "Client Number" row
      Exec(db, "BEGIN");
      sqlite3_bind_text(find, 1, fin.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(find) != SQLITE_ROW) std::fprintf(stderr, "peer: no client %s\n", fin.c_str());
      sqlite3_reset(find);
      sqlite3_bind_text(clear, 1, fin.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(clear), sqlite3_reset(clear);
      for (size_t r = 6; r < rows.size() && rows[r].size() >= 5; ++r) {
        const auto& row = rows[r];
        sqlite3_bind_text(upsert, 1, fin.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, row[0].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(upsert, 3, Number(row[3]));
        sqlite3_bind_double(upsert, 4, Number(row[4]));
        sqlite3_bind_double(upsert, 5, Number(row[2]));
        sqlite3_step(upsert), sqlite3_reset(upsert);
      }
      sqlite3_bind_text(untouched, 1, fin.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(untouched) == SQLITE_ROW) {
      }
      sqlite3_reset(untouched);
      Exec(db, "COMMIT");
    }
  });
  const long syncs = gSyncs - before;
  for (sqlite3_stmt* statement : {find, clear, upsert, untouched}) sqlite3_finalize(statement);
  sqlite3_close(db);
  return {seconds, syncs};
}

// ---- Vorn sums ----

constexpr double kMostVornSeconds = 2;
constexpr char kVornFin[] = "8400000";

std::string VornCode(int row) { return "S" + std::to_string(row); }

// A field of a structure DbCreate takes: name, type, width, decimals.
rt::Value Field(const char* name, const char* type, int width, int decimals) {
  return rt::Value(rt::NewArray({name, type, width, decimals}));
}

// LFRACE.DBF in `folder`: `rows` ACE rows of the balance year for one client,
// each of its own stock code.
void WriteDistinctCodes(const std::filesystem::path& folder, int rows) {
  using rt::Value;
  const std::string table = (folder / "LFRACE.DBF").string();
  rt::DbCreate(table, Value(rt::NewArray({Field("QYEAR", "D", 8, 0), Field("F_FINQRN", "C", 7, 0),
                                          Field("S_CODE", "C", 7, 0), Field("BASEAREA", "C", 4, 0),
                                          Field("S_AREA", "C", 4, 0), Field("Q_TRANS", "C", 1, 0),
                                          Field("Q_KILOS", "N", 12, 2), Field("AINSEASON", "L", 1, 0)})));
  rt::DbUseArea(Value(true), {}, table, Value("LFRACE"), Value(false));
  for (int r = 0; r < rows; ++r) {
    rt::DbAppend();
    rt::FieldPut(1, Value(client::BalanceYearStart()));
    rt::FieldPut(2, Value(kVornFin));
    rt::FieldPut(3, Value(VornCode(r)));
    rt::FieldPut(4, Value("1"));
    rt::FieldPut(6, Value("A"));
    rt::FieldPut(7, Value(100 + r % 900 + 0.25));
    rt::FieldPut(8, Value(true));
  }
  rt::DbCloseArea();
}

// The import's sums over the folder's LFRACE: the seconds they took.
double SumVorn(const std::filesystem::path& folder, size_t expectedStocks) {
  rt::DbUseArea(rt::Value(true), {}, (folder / "LFRACE").string(), rt::Value("LFRACE"), rt::Value(true));
  std::vector<client::VornClient> clients = {{kVornFin, {}}};
  client::NamedRows noKnownClient;
  const double seconds = Seconds([&] { client::SumVornRows(clients, noKnownClient); });
  rt::DbCloseArea();
  if (clients[0].stocks.size() != expectedStocks) std::fprintf(stderr, "ours: %zu stocks\n", clients[0].stocks.size());
  return seconds;
}

// The same sums in SQLite, over a table of the same rows.
double SumVornPeer(int rows) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  Exec(db, "CREATE TABLE lfrace(fin TEXT, code TEXT, area TEXT, trans TEXT, kilos REAL, inseason INT); BEGIN");
  sqlite3_stmt* insert;
  sqlite3_prepare_v2(db, "INSERT INTO lfrace VALUES(?1, ?2, '1', 'A', ?3, 1)", -1, &insert, nullptr);
  for (int r = 0; r < rows; ++r) {
    sqlite3_bind_text(insert, 1, kVornFin, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, VornCode(r).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, 100 + r % 900 + 0.25);
    sqlite3_step(insert), sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_stmt* sums;
  sqlite3_prepare_v2(db,
                     "SELECT fin, code || area, sum(CASE WHEN trans = 'C' THEN kilos ELSE 0 END), "
                     "sum(CASE WHEN instr('ABIU', trans) > 0 THEN kilos WHEN trans = 'S' THEN -kilos ELSE 0 END), "
                     "sum(CASE WHEN inseason = 0 THEN 0 WHEN instr('ABIU', trans) > 0 THEN kilos "
                     "WHEN trans = 'S' THEN -kilos ELSE 0 END) FROM lfrace GROUP BY fin, code || area",
                     -1, &sums, nullptr);
  const double seconds = Seconds([sums] {
    while (sqlite3_step(sums) == SQLITE_ROW) {
    }
  });
  sqlite3_finalize(sums);
  sqlite3_close(db);
  return seconds;
}

void BenchVornSums() {
  const int rows = static_cast<int>(bench::SizeFromEnvironment("BENCH_VORN_CODES", 200000, 200));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_import_vorn";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteDistinctCodes(folder, rows);
  const double ours = SumVorn(folder, static_cast<size_t>(rows)), peer = SumVornPeer(rows);
  std::printf("\n%-40s %8s %8s %12s %12s %6s %11s\n", "Vorn sums, one code a row", "ours s", "peer s", "ours us/row",
              "peer us/row", "ratio", "target s");
  std::printf("%7d distinct codes %-18s %8.3f %8.3f %12.2f %12.2f %6.1f %11.1f%s\n", rows, "", ours, peer,
              ours / rows * 1e6, peer / rows * 1e6, ours / peer, kMostVornSeconds,
              ours > kMostVornSeconds ? "  OVER TARGET" : "");
  std::filesystem::remove_all(folder);
}

// ---- Vorn sums over a receiver's table ----

constexpr int kMixFins = 2000;       // the receiver's clients, FINs from 8400000 on
constexpr int kMixClientEvery = 10;  // every tenth of them is in CLIENTS
constexpr std::string_view kMixSpecies[] = {"SNA", "TAR", "BCO", "HAK", "GUR", "LIN", "HOK", "ORH", "JDO", "KIN",
                                            "TRE", "BUT", "FLA", "GMU", "RCO", "SCH", "SPO", "STA", "WAR", "ELE"};
// Catches most often, then ACE bought, sold or issued, now and then a code that moves nothing.
constexpr std::string_view kMixTransactions = "CCCCCCAAABIUSSX";
constexpr size_t kMixRecordLength = 47;  // the flag and the fields lfrace.py makes

// The n-th of a fixed stream of random numbers (splitmix64), so that every
// build writes the same table.
uint64_t Mixed(uint64_t n) {
  uint64_t z = (n + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Record `n` of the receiver's table, as its system writes it: a balance
// year from 2004 to 2009, a client, a species in an area (BASEAREA, or
// S_AREA when that is blank), a transaction, its kilos, in season or not.
std::string MixRecord(uint64_t n) {
  const uint64_t r = Mixed(n);
  const int area = static_cast<int>((r >> 28) % 10);
  const std::string baseArea = area == 0 ? "" : std::to_string(area), otherArea = area == 0 ? "2" : "";
  char record[kMixRecordLength + 1];
  std::snprintf(record, sizeof record, " %04d1001LFR%03d%07d%-3.3s%-4.4s%-4.4s%c%12.2f%c",
                2004 + static_cast<int>(r % 6), static_cast<int>(n % 7), 8400000 + static_cast<int>((r >> 8) % kMixFins),
                kMixSpecies[(r >> 20) % std::size(kMixSpecies)].data(), baseArea.c_str(), otherArea.c_str(),
                kMixTransactions[(r >> 32) % kMixTransactions.size()],
                static_cast<double>((r >> 36) % 10000000) / 100, (r >> 60) % 4 != 0 ? 'T' : 'F');
  return std::string(record, kMixRecordLength);
}

// LFRACE.DBF in `folder` with `rows` records of the receiver's mix: the
// header the engine makes, then the records written as bytes.
void WriteReceiverTable(const std::filesystem::path& folder, long rows) {
  using rt::Value;
  const std::string table = (folder / "LFRACE.DBF").string();
  rt::DbCreate(table, Value(rt::NewArray({Field("QYEAR", "D", 8, 0), Field("LFRNO", "C", 6, 0),
                                          Field("F_FINQRN", "C", 7, 0), Field("S_CODE", "C", 3, 0),
                                          Field("BASEAREA", "C", 4, 0), Field("S_AREA", "C", 4, 0),
                                          Field("Q_TRANS", "C", 1, 0), Field("Q_KILOS", "N", 12, 2),
                                          Field("AINSEASON", "L", 1, 0)})));
  std::fstream file(table, std::ios::binary | std::ios::in | std::ios::out);
  unsigned char header[12];
  file.read(reinterpret_cast<char*>(header), sizeof header);
  if (header[10] + 256u * header[11] != kMixRecordLength) std::abort();
  file.seekp(-1, std::ios::end);  // over the end mark
  std::string block;
  for (long n = 0; n < rows; ++n) {
    block += MixRecord(static_cast<uint64_t>(n));
    if (block.size() < (1 << 20) && n + 1 < rows) continue;
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
    block.clear();
  }
  file.put('\x1A');
  const auto count = static_cast<uint32_t>(rows);
  file.seekp(4);
  for (int i = 0; i < 4; ++i) file.put(static_cast<char>((count >> (8 * i)) & 0xFF));
  if (!file) std::abort();
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the sums over the receiver's table gave, and what they cost.
struct ReceiverSums {
  double cpuSeconds = 0, seconds = 0;
  size_t stocks = 0;
  uint64_t digest = 14695981039346656037ULL;  // FNV-1a of every client's sums as text
};

ReceiverSums SumReceiverTable(const std::filesystem::path& folder) {
  rt::DbUseArea(rt::Value(true), {}, (folder / "LFRACE").string(), rt::Value("LFRACE"), rt::Value(true));
  std::vector<client::VornClient> clients;
  for (int c = 0; c < kMixFins; c += kMixClientEvery) clients.push_back({std::to_string(8400000 + c), {}});
  client::NamedRows noKnownClient;
  ReceiverSums sums;
  const double cpuStart = ThreadCpuSeconds();
  sums.seconds = Seconds([&] {
    if (auto unread = client::SumVornRows(clients, noKnownClient)) {
      std::fprintf(stderr, "ours: %s\n", unread->c_str());
      std::exit(1);
    }
  });
  sums.cpuSeconds = ThreadCpuSeconds() - cpuStart;
  rt::DbCloseArea();
  const auto add = [&sums](const std::string& text) {
    for (const char c : text + "|") sums.digest = (sums.digest ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  };
  for (const client::VornClient& c : clients) {
    add(c.fin);
    for (const client::VornStock& s : c.stocks)
      add(s.code + " " + s.ace.text() + " " + s.catchFigure.text() + " " + s.tacAce.text());
    sums.stocks += c.stocks.size();
  }
  return sums;
}

// The same sums in SQLite over the same records, the balance year's rows of
// the clients in CLIENTS grouped by client and code: the CPU seconds of the
// query, and the groups it gave.
std::pair<double, size_t> SumReceiverPeer(long rows) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  Exec(db, "CREATE TABLE lfrace(year TEXT, fin TEXT, code TEXT, base TEXT, area TEXT, trans TEXT, kilos REAL, "
           "inseason INT); CREATE TABLE clients(fin TEXT PRIMARY KEY); BEGIN");
  sqlite3_stmt* insert;
  sqlite3_prepare_v2(db, "INSERT INTO lfrace VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1, &insert, nullptr);
  // Each field where MixRecord puts it: QYEAR at 1, F_FINQRN at 15, S_CODE at 22 ...
  constexpr std::pair<size_t, size_t> kText[] = {{1, 8}, {15, 7}, {22, 3}, {25, 4}, {29, 4}, {33, 1}};
  for (long n = 0; n < rows; ++n) {
    const std::string record = MixRecord(static_cast<uint64_t>(n));
    for (int f = 0; f < 6; ++f)
      sqlite3_bind_text(insert, f + 1, record.c_str() + kText[f].first, static_cast<int>(kText[f].second),
                        SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 7, std::stod(record.substr(34, 12)));
    sqlite3_bind_int(insert, 8, record[46] == 'T');
    sqlite3_step(insert), sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  for (int c = 0; c < kMixFins; c += kMixClientEvery)
    Exec(db, ("INSERT INTO clients VALUES('" + std::to_string(8400000 + c) + "')").c_str());
  Exec(db, "COMMIT");
  sqlite3_stmt* sums;
  sqlite3_prepare_v2(db,
                     "SELECT fin, code || coalesce(nullif(trim(base), ''), trim(area)), "
                     "sum(CASE WHEN trans = 'C' THEN kilos ELSE 0 END), "
                     "sum(CASE WHEN instr('ABIU', trans) > 0 THEN kilos WHEN trans = 'S' THEN -kilos ELSE 0 END), "
                     "sum(CASE WHEN inseason = 0 THEN 0 WHEN instr('ABIU', trans) > 0 THEN kilos "
                     "WHEN trans = 'S' THEN -kilos ELSE 0 END) FROM lfrace "
                     "WHERE year = '20081001' AND fin IN (SELECT fin FROM clients) "
                     "GROUP BY fin, code || coalesce(nullif(trim(base), ''), trim(area))",
                     -1, &sums, nullptr);
  size_t groups = 0;
  const double cpuStart = ThreadCpuSeconds();
  while (sqlite3_step(sums) == SQLITE_ROW) ++groups;
  const double cpuSeconds = ThreadCpuSeconds() - cpuStart;
  sqlite3_finalize(sums);
  sqlite3_close(db);
  return {cpuSeconds, groups};
}

void BenchVornReceiverTable() {
  const long rows = bench::SizeFromEnvironment("BENCH_VORN_ROWS", 3000000, 2000);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_import_vorn_receiver";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteReceiverTable(folder, rows);
  const ReceiverSums sums = SumReceiverTable(folder);
  std::filesystem::remove_all(folder);
  const auto [peerCpuSeconds, peerGroups] = SumReceiverPeer(rows);
  std::printf("\n%-40s %8s %8s %12s %8s %18s %8s %8s\n", "Vorn sums, a receiver's table", "CPU s", "wall s",
              "CPU us/row", "stocks", "digest of sums", "peer s", "ratio");
  std::printf("%8ld records %-23s %8.3f %8.3f %12.3f %8zu %18llx %8.3f %8.2f\n", rows, "", sums.cpuSeconds,
              sums.seconds, sums.cpuSeconds / static_cast<double>(rows) * 1e6, sums.stocks,
              static_cast<unsigned long long>(sums.digest), peerCpuSeconds, sums.cpuSeconds / peerCpuSeconds);
  if (peerGroups != sums.stocks) std::fprintf(stderr, "peer: %zu stocks\n", peerGroups);
}

// A report's text of `rows` stock rows, the first leaving a double quote open when `stray`.
std::string CsvReport(size_t rows, bool stray) {
  std::string text = "ACE Register Report\r\nClient Number,1234567\r\nName\r\n"
                     "Stock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch\r\n";
  text += stray ? "\"SNA0,1 Oct 2008,0,10,1\r\n" : "SNA0,1 Oct 2008,0,10,1\r\n";
  for (size_t i = 1; i < rows; ++i) text += "S" + std::to_string(i) + ",1 Oct 2008,0,\"1,000\",1\r\n";
  return text;
}

void BenchCsvRows() {
  std::printf("\n%-40s %8s %12s %11s\n", "CSV rows read (check and reading)", "ours s", "ours us/row", "stray/clean");
  for (long rows : {bench::Sized(100000L, 1000L), bench::Sized(1000000L, 10000L)}) {
    double clean = 0;
    for (bool stray : {false, true}) {
      const std::string text = CsvReport(static_cast<size_t>(rows), stray);
      size_t read = 0;
      const double seconds = Seconds([&] {
        if (client::FirstRowWiderThan(text, client::kMostImportCells)) std::abort();
        client::ForEachCsvRow(text, [&read](const client::CsvRow&) { return ++read > 0; });
      });
      if (read != static_cast<size_t>(rows) + 4) std::abort();
      if (!stray) clean = seconds;
      std::printf("%7ld rows, %-27s %8.3f %12.2f %11.1f\n", rows, stray ? "a stray quote on the first" : "clean",
                  seconds, seconds / static_cast<double>(rows) * 1e6, stray ? seconds / clean : 1.0);
    }
  }
}

// The end request's wait for an import of `rows` rows to stop, in seconds:
// posted as the import makes its 400th write to the client's table.
double StopSeconds(const std::string& head, const std::function<std::string(long)>& row, long rows,
                   void (*import)()) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_import_stop_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  rt::MemvarPut("cDatapath", rt::Value(folder.string() + "/"));
  client::testing::OpenExchangeTables(folder.string() + "/", {{"8400001", "Bench Client"}});
  const std::string file = (folder / "stocks.csv").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << head;
    for (long n = 0; n < rows; ++n) out << row(n);
  }
  client::SetImportFileChooser([file](const std::string&) { return std::vector<std::string>{file}; });
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  std::chrono::steady_clock::time_point posted;
  {
    client::testing::EndAtWrite end("A8400001.dbf", 400, [&] {
      posted = std::chrono::steady_clock::now();
      queue->post({rt::gui::event::kQuit});
    });
    import();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - posted).count();
  rt::Value mp1, mp2, target;
  {
    const rt::gui::MainLoopFetch mainLoop;  // the end request taken, as the main loop would
    rt::AppEvent(mp1, mp2, target, rt::Value(0));
  }
  rt::DbCloseAll();
  std::filesystem::remove_all(folder);
  return seconds;
}

void BenchStop() {
  constexpr double kGoalSeconds = 1;
  const long rows = bench::Sized(1500000L, 5000L);
  std::printf("\n%-40s %8s %11s\n", "An end request during an import", "ours s", "target s");
  const auto code = [](long n) { return "S" + std::to_string(n); };
  const struct {
    const char* name;
    std::string head;
    std::function<std::string(long)> row;
    void (*import)();
  } imports[] = {
      {"sheet", "8400001,Bench Client\r\nStock,ACE,Catch,Carry,TACCACE\r\n",
       [&](long n) { return code(n) + "," + std::to_string(n % 9000 + 1) + ",5\r\n"; }, client::SpreadsheetData},
      {"FishServe report",
       "ACE Register Report for balance year,\r\nPrinted 14/12/2008\r\nClient Number,8400001\r\nBench Client\r\n\r\n"
       "Stock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch\r\n",
       [&](long n) { return code(n) + ",1 Oct 2008,0," + std::to_string(n % 9000 + 1) + ",5\r\n"; },
       client::FishServeData},
  };
  for (const auto& import : imports) {
    const double seconds = StopSeconds(import.head, import.row, rows, import.import);
    std::printf("%7ld rows, %-27s %8.3f %11.1f%s\n", rows, import.name, seconds, kGoalSeconds,
                seconds > kGoalSeconds ? "  OVER TARGET" : "");
  }
}

}  // namespace

int main() {
  bench::PrepareImportRuns();

  const auto start = std::filesystem::current_path();
  std::printf("%-40s %8s %8s %12s %12s %6s %11s %11s\n", "FishServe import, 40 rows a client", "ours s", "peer s",
              "ours us/row", "peer us/row", "ratio", "ours syncs", "peer syncs");
  for (int clients : bench::Sized<std::vector<int>>({50, 500}, {2})) {
    const Folder folder(clients, kRowsPerClient);
    const double rows = clients * kRowsPerClient;
    for (const char* run : {"new tables", "over existing data"}) {
      const Run ours = RunImport(folder, clients), peer = RunPeer(folder, clients, run[0] == 'n');
      std::printf("%3d clients (%5.0f rows), %-19s %8.3f %8.3f %12.1f %12.1f %6.1f %11ld %11ld\n", clients, rows, run,
                  ours.seconds, peer.seconds, ours.seconds / rows * 1e6, peer.seconds / rows * 1e6,
                  ours.seconds / peer.seconds, ours.syncs, peer.syncs);
    }
  }
  std::filesystem::current_path(start);
  BenchVornSums();
  BenchVornReceiverTable();
  BenchCsvRows();
  BenchStop();
  std::filesystem::current_path(start);
  return 0;
}
