// The program's start, from the start procedure to the main window shown, on
// a data folder of 500 clients with their own stock tables (a second start:
// the tables and indexes are there), beside a plain Qt main window with the
// same menu bar, status bar and buttons made and shown in the same run.
// Prints the median of RUNS (default 15) starts of each and their ratio.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/clientfolder.h"
#include "bench/plainmainwindow.h"
#include "bench/smoke.h"
#include "client/mainwindow.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/table/tablefunctions.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kClients = bench::Sized(500, 3);

double Milliseconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int runs = static_cast<int>(bench::SizeFromEnvironment("RUNS", 15, 1));
  const std::filesystem::path folder = bench::EnterFreshFolder("bench-startup");
  return rt::gui::RunProgram([&] {
    bench::MakeClientFolder(folder.string() + "/", kClients);
    std::vector<double> program, plain;
    for (int k = 0; k < runs; ++k) {
      kpcDlgPtr main;
      program.push_back(Milliseconds([&] {
        main = client::StartProgram();
        rt::gui::CallOnQt([] { QApplication::processEvents(); });
      }));
      rt::DbCloseAll();
      main->destroy();
      QMainWindow* window = nullptr;
      plain.push_back(Milliseconds([&] { window = rt::gui::CallOnQt(bench::PlainMainWindow); }));
      rt::gui::CallOnQt([window] { delete window; });
    }
    const double ours = Median(program), theirs = Median(plain);
    std::printf("start to main window, %d clients with their tables (median of %d)\n", kClients, runs);
    std::printf("  program        %8.1f ms\n", ours);
    std::printf("  plain Qt       %8.1f ms\n", theirs);
    std::printf("  ratio          %8.1f\n", ours / theirs);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  });
}
