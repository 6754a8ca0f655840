// The main window's close as a user meets it on a real X desktop (Xvfb,
// openbox): the window manager's close, or the desktop's end request
// (SIGTERM), to the process's exit, with the program idle, at the About box
// and at the stock window's list of stocks; beside a plain Qt main window
// closed the same ways in the same run, on the same desktop. Then, with a
// report of many stocks printing and nothing unsaved, from "Stop waiting"
// in the close's window to the exit. Prints the median and the longest of
// RUNS (default 10) closes of each, against the goal: the program ends
// within a second of the close.

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/clientfolder.h"
#include "bench/plainmainwindow.h"
#include "bench/smoke.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/stocktablefile.h"
#include "tests/support/xsession.h"
// Last: it brings in Xlib, whose macros would break the headers above.
#include "tests/app/windowmanagerclose.h"

namespace {

namespace fs = std::filesystem;
using rt::testing::XSession;
using Clock = std::chrono::steady_clock;

constexpr char kMainWindow[] = "^Kestrine Interface";
constexpr std::chrono::milliseconds kGoal{1000};

// Plain Qt's main window, which ends as a Qt program does: on its last
// window's close, and on SIGTERM through a pipe its loop watches.
int PlainPeer(int argc, char** argv) {
  QApplication app(argc, argv);
  static int ends[2];
  if (::pipe(ends) != 0) return 1;
  ::signal(SIGTERM, [](int) { (void)!::write(ends[1], "", 1); });
  QSocketNotifier ending(ends[0], QSocketNotifier::Read);
  QObject::connect(&ending, &QSocketNotifier::activated, &app, &QApplication::quit);
  bench::PlainMainWindow();
  return QApplication::exec();
}

// Where the program is when its main window is closed: reached from its
// main window `main`; false when it did not come.
struct Place {
  const char* name;
  std::function<bool(XSession&, const std::string& main)> reach;
};

bool AwaitAPopup(XSession& x) {
  return x.awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); });
}

constexpr char kAboutBoxTitle[] = "About Kestrine Interface";
bool OpenTheAboutBox(XSession& x, const std::string& main) {
  return x.activate(main) && x.keys({"alt+h"}) && AwaitAPopup(x) && x.keys({"a"}) && !x.awaitWindow(kAboutBoxTitle).empty();
}

const Place kAboutBox{"About box", OpenTheAboutBox};
// Its start done (the tables checked and opened after the main window
// shows): the About box opened and closed again.
const Place kIdle{"idle", [](XSession& x, const std::string& main) {
                    return OpenTheAboutBox(x, main) && x.keys({"Escape"}) && x.awaitWindowGone(kAboutBoxTitle) &&
                           x.awaitActive(main);
                  }};
const Place kPlainShown{"idle", [](XSession&, const std::string&) { return true; }};
const Place kStockList{"stock list", [](XSession& x, const std::string& main) {
                         constexpr int kEnterFiguresX = 140, kEnterFiguresY = 104;
                         if (!x.click(main, kEnterFiguresX, kEnterFiguresY)) return false;
                         const std::string stocks = x.awaitWindow("Stock/ACE/Catch Data Edit for");
                         return !stocks.empty() && x.awaitActive(stocks) && x.keys({"a"}) && AwaitAPopup(x);
                       }};

// A client whose table holds many stocks, for a long report.
constexpr char kLongReportClient[] = "8499999";
const Place kLongPrint{"long print", [](XSession& x, const std::string& main) {
                         if (!x.activate(main) || !x.keys({"alt+r", "Return"})) return false;
                         const std::string dialog = x.awaitWindow("Trelvik Report:  ACE / Catch / Carry");
                         return !dialog.empty() && x.awaitActive(dialog) && x.keys({"r"});
                       }};

struct Closing {
  const char* name;
  std::function<bool(XSession&, const std::string& main)> close;
};
bool CloseThroughTheWindowManager(XSession& x, const std::string& main) {
  return userroad::CloseThroughTheWindowManager(x.display(), main);
}
const Closing kClosings[] = {
    {"window manager's close", CloseThroughTheWindowManager},
    {"SIGTERM", [](XSession& x, const std::string&) { return x.signal(SIGTERM); }},
};
// The close's window shows while the report winds down: the time runs from its "Stop waiting".
const Closing kStopWaiting{"Stop waiting", [](XSession& x, const std::string& main) {
                             if (!CloseThroughTheWindowManager(x, main)) return false;
                             const std::string finishing = x.awaitWindow("^Finishing$");
                             return !finishing.empty() && x.awaitActive(finishing) && x.keys({"space"});
                           }};

// CLIENTS of `folder` gets the client kLongReportClient, whose table holds
// `stocks` stocks.
void AddLongReportClient(const std::string& folder, int stocks) {
  rt::DbUseArea(true, {}, folder + "CLIENTS.dbf", {}, false, false);
  rt::DbAppend();
  rt::FieldPut(1, rt::Value(kLongReportClient));
  rt::FieldPut(2, rt::Value("Client with many stocks"));
  rt::DbCloseAll();
  client::testing::WriteStockTable(folder + "A" + kLongReportClient + ".dbf", stocks);
}

// Milliseconds from the close to the exit of each run; a run that failed
// to reach its place or to end cleanly is told and left out.
std::vector<double> CloseTimes(XSession& x, const std::vector<std::string>& command, const std::string& folder,
                               const Place& place, const Closing& closing, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const std::vector<std::string> args(command.begin() + 1, command.end());
    std::string main;
    if (x.start(command[0], folder, {"XDG_CONFIG_HOME=" + folder + "/config"}, args))
      main = x.awaitWindow(kMainWindow);
    if (main.empty() || !x.awaitActive(main) || !place.reach(x, main) || !closing.close(x, main)) {
      std::printf("  (a run at the %s did not reach its close)\n", place.name);
      x.signal(SIGKILL);
      x.awaitExit(rt::testing::kPatience);
      continue;
    }
    const auto closed = Clock::now();
    const int code = x.awaitExit(rt::testing::kPatience);
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
    if (code != 0) {
      std::printf("  (a run at the %s ended with %d after the %s)\n", place.name, code, closing.name);
      if (code < 0) {
        x.signal(SIGKILL);
        x.awaitExit(rt::testing::kPatience);
      }
      continue;
    }
    times.push_back(took);
  }
  std::sort(times.begin(), times.end());
  return times;
}

void PrintRow(const std::string& what, const std::vector<double>& times) {
  if (times.empty()) return (void)std::printf("  %-46s  no clean run\n", what.c_str());
  std::printf("  %-46s  %8.0f  %8.0f ms%s\n", what.c_str(), times[times.size() / 2], times.back(),
              times.back() > kGoal.count() ? "  (over the goal)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--plain") return PlainPeer(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int runs = static_cast<int>(bench::SizeFromEnvironment("RUNS", 10, 1));
  // A smoke run's print too must outlast the second before the close's window shows.
  const int stocks = static_cast<int>(bench::SizeFromEnvironment("STOCKS", 200000, 200000));
  const fs::path folder = bench::EnterFreshFolder("bench-close");
  const fs::path reportFolder = folder / "report";  // the long report's own, so that the places above stay as they were
  fs::create_directories(reportFolder);
  {
    QApplication app(argc, argv);
    rt::gui::RunProgram([&] {
      bench::MakeClientFolder(folder.string() + "/", 1, {"SNA1"});
      bench::MakeClientFolder(reportFolder.string() + "/", 0, {"SNA1"});
      AddLongReportClient(reportFolder.string() + "/", stocks);
    });
  }
  int status = 0;
  {
    XSession x(folder.string());
    if (!x.error().empty()) {
      std::printf("no X desktop: %s\n", x.error().c_str());
      return 1;
    }
    const std::vector<std::string> program = {VARNHOLT_PROGRAM, "--data", folder.string()};
    const std::vector<std::string> plain = {fs::canonical("/proc/self/exe").string(), "--plain"};
    std::printf("close of the main window to the process's exit on an X desktop, %d runs each\n", runs);
    std::printf("  %-46s  %8s  %8s\n", "", "median", "longest");
    for (const Closing& closing : kClosings) {
      for (const Place* place : {&kIdle, &kAboutBox, &kStockList}) {
        const std::vector<double> times = CloseTimes(x, program, folder.string(), *place, closing, runs);
        PrintRow(std::string("program, ") + place->name + ", " + closing.name, times);
        status |= times.empty();
      }
      const std::vector<double> times = CloseTimes(x, plain, folder.string(), kPlainShown, closing, runs);
      PrintRow(std::string("plain Qt, idle, ") + closing.name, times);
      status |= times.empty();
    }
    const std::vector<std::string> reporting = {VARNHOLT_PROGRAM, "--data", reportFolder.string()};
    const std::vector<double> times = CloseTimes(x, reporting, reportFolder.string(), kLongPrint, kStopWaiting, runs);
    PrintRow("program, " + std::to_string(stocks) + " stocks printing, " + kStopWaiting.name, times);
    status |= times.empty();
    std::printf("  goal: the program ends within %lld ms of the close\n", static_cast<long long>(kGoal.count()));
  }
  fs::current_path("/");
  fs::remove_all(folder);
  return status;
}
