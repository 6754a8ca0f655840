// The memory a CSV import takes for a file at the import's size limit (64 MB)
// of short stock lines: the FishServe report (clean, and with a double quote
// left open on its first stock row, which must cost no copy of the rows after
// it) and the spreadsheet sheet, each run once into a fresh data folder. Printed: the file's size and the peak of
// the process's resident memory above what it held before the run, beside a
// peer that reads the same file whole and splits it into lines (the least a
// reader of the whole text holds). The boxes are answered through the
// prompts seam the tests use.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/importbench.h"
#include "bench/smoke.h"
#include "client/fishserveimport.h"
#include "client/importframe.h"
#include "client/spreadsheetimport.h"
#include "runtime/core/memvar.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/exchangetables.h"

namespace {

constexpr int kStocks = 500;  // the stock codes the lines cycle through
const int64_t kFileBytes = bench::Sized<int64_t>(client::kMostImportFileBytes, 64 << 10);

// A figure of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name + ":")) return std::stod(line.substr(name.size() + 1)) / 1024;
  return 0;
}

// Resets the peak of resident memory (VmHWM) to what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak of resident memory above the start while `work` runs, in MiB, and its time.
struct Peak {
  double mib = 0, seconds = 0;
};

Peak PeakOf(const std::function<void()>& work) {
  ResetPeak();
  const double before = StatusMiB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  work();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {StatusMiB("VmHWM") - before, seconds};
}

// `head`, then lines made by `line` (given their number) until the file is
// as large as an import takes (64 KB in a smoke run).
std::string WriteFile(const std::filesystem::path& file, const std::string& head,
                      const std::function<std::string(long)>& line) {
  std::ofstream out(file, std::ios::binary);
  int64_t size = static_cast<int64_t>(head.size());
  out << head;
  for (long n = 0;; ++n) {
    const std::string next = line(n);
    if (size + static_cast<int64_t>(next.size()) > kFileBytes) break;
    out << next;
    size += static_cast<int64_t>(next.size());
  }
  return file.string();
}

// The peer: the file read whole, then split into lines.
void ReadAndSplit(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream lines(text);
  long count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  if (count == 0) std::fprintf(stderr, "peer: no lines in %s\n", file.c_str());
}

// A fresh data folder with the client of 8400001, its tables open as at start.
std::filesystem::path FreshFolder(const std::string& name) {
  rt::DbCloseAll();
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  rt::MemvarPut("cDatapath", rt::Value(folder.string() + "/"));
  client::testing::OpenExchangeTables(folder.string() + "/", {{"8400001", "Bench Client"}});
  return folder;
}

void Measure(const char* name, const std::string& file, const std::function<void()>& import) {
  const double mib = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  client::SetImportFileChooser([file](const std::string&) { return std::vector<std::string>{file}; });
  const Peak ours = PeakOf(import);
  const Peak peer = PeakOf([&file] { ReadAndSplit(file); });
  std::printf("%-12s %9.1f %10.1f %7.2f %8.1f %10.1f %7.2f\n", name, mib, ours.mib, ours.mib / mib, ours.seconds,
              peer.mib, peer.mib / mib);
  std::fflush(stdout);
}

}  // namespace

int main() {
  bench::PrepareImportRuns();
  const auto start = std::filesystem::current_path();

  std::printf("%-12s %9s %10s %7s %8s %10s %7s\n", "import", "file MiB", "peak MiB", "x file", "ours s",
              "peer MiB", "x file");
  // The second report leaves a double quote open on its first stock row.
  for (const char* opened : {"", "\""}) {
    const auto folder = FreshFolder("bench_importmemory_fishserve");
    const std::string file = WriteFile(
        folder / "report.csv",
        "ACE Register Report for balance year,\r\nPrinted 14/12/2008\r\nClient Number,8400001\r\nBench Client\r\n\r\n"
        "Stock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch\r\n",
        [opened](long n) {
          return (n == 0 ? opened : "") + ("S" + std::to_string(n % kStocks)) + ",1 Oct 2008,0," +
                 std::to_string(n % 9000 + 1) + "," + std::to_string(n % 7) + "\r\n";
        });
    Measure(*opened ? "FishServe \"" : "FishServe", file, client::FishServeData);
  }
  {
    const auto folder = FreshFolder("bench_importmemory_sheet");
    const std::string file = WriteFile(folder / "sheet.csv", "8400001,Bench Client\r\nStock,ACE,Catch,Carry,TACCACE\r\n",
                                       [](long n) {
                                         return "S" + std::to_string(n % kStocks) + "," +
                                                std::to_string(n % 9000 + 1) + "," + std::to_string(n % 7) + "\r\n";
                                       });
    Measure("Spreadsheet", file, client::SpreadsheetData);
  }
  rt::DbCloseAll();
  std::filesystem::current_path(start);
  for (const char* name : {"bench_importmemory_fishserve", "bench_importmemory_sheet"})
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / name);
  return 0;
}
