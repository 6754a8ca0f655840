// Opening and closing the client window 1,000 times as the main window's
// button does (a new runtime thread each time, closed by its close box), then
// the stock window as many times: the program's resident memory and its heap
// in use before, halfway and after each series, beside plain Qt making,
// showing and deleting a window of the client window's widgets as many times
// in the same run. Goal: in the last half of the cycles, where caches have
// settled, resident memory grows per cycle within 0.1 KB of plain Qt's.
// CYCLES overrides the count.
//
// Nothing is emptied before a reading: Qt's pixmap cache, where the style
// keeps what it draws, counts as the program's own memory, as it does for
// a user.

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/clientfolder.h"
#include "bench/smoke.h"
#include "client/clientwindow.h"
#include "client/entryprompts.h"
#include "client/stockwindow.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"

namespace {

using rt::gui::CallOnQt;

const int kWarmUp = bench::Sized(10, 1);  // fonts, styles and caches settle first

// The process's resident memory in KB.
long ResidentKB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Waits until `done` holds; ends the benchmark when it does not within 10 s.
void Await(const std::function<bool()>& done, const char* what) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      std::fprintf(stderr, "gave up: %s\n", what);
      std::fflush(nullptr);
      std::_Exit(2);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The shown top-level window whose title holds `title`; null when none.
QWidget* ShownWindow(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle().contains(title)) return w;
  return nullptr;
}

// The window of `procedure` started in its thread, shown, closed by its
// close box, and its thread ended.
std::function<void()> WindowCycle(const char* procedure, const char* title) {
  return [procedure, title] {
    rt::LaunchProcedure(procedure);
    Await([title] { return CallOnQt([title] { return ShownWindow(title) != nullptr; }); }, "the window never showed");
    CallOnQt([title] { ShownWindow(title)->close(); });
    Await([] { return rt::UnfinishedThreads().empty(); }, "the window's thread never ended");
  };
}

// A window of the client window's widgets (16 labels and fields, the
// buttons, three status panels) made, shown and deleted by plain Qt.
void PlainQtCycle() {
  CallOnQt([] {
    auto* top = new QWidget;
    top->resize(608, 408);
    for (int i = 0; i < 16; ++i) {
      (new QLabel("Label:", top))->setGeometry(10, 40 + i * 20, 70, 20);
      (new QLineEdit(top))->setGeometry(90, 40 + i * 20, 300, 20);
    }
    for (int i = 0; i < 10; ++i) (new QPushButton("~Button", top))->setGeometry(10 + i * 58, 370, 56, 20);
    for (int i = 0; i < 3; ++i) (new QLabel(" ", top))->setGeometry(10 + i * 200, 390, 196, 18);
    top->show();
    QApplication::processEvents();
    delete top;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

// Resident memory and heap in use, in KB.
struct Reading {
  long resident = 0;
  double heap = 0;
};

Reading Read() {
  return {ResidentKB(), static_cast<double>(mallinfo2().uordblks) / 1024};
}

// Readings before the cycles, halfway and after. Caches that settle (the
// allocator's, Qt's glyphs) add in the first half only; a holder that keeps
// something of every window adds in both halves alike.
struct Growth {
  Reading before, half, after;
};

Growth Measure(int cycles, const std::function<void()>& cycle) {
  for (int k = 0; k < kWarmUp; ++k) cycle();
  Growth g;
  g.before = Read();
  for (int k = 0; k < cycles / 2; ++k) cycle();
  g.half = Read();
  for (int k = cycles / 2; k < cycles; ++k) cycle();
  g.after = Read();
  return g;
}

// Growth per cycle in KB between two readings `cycles` apart.
double ResidentPerCycle(const Reading& from, const Reading& to, int cycles) {
  return static_cast<double>(to.resident - from.resident) / cycles;
}
double HeapPerCycle(const Reading& from, const Reading& to, int cycles) {
  return (to.heap - from.heap) / cycles;
}

void Report(const char* who, const Growth& g, int cycles) {
  const int lastHalf = cycles - cycles / 2;
  std::printf(
      "  %-9s resident %6.1f MB -> %6.1f MB (%+6.1f KB a cycle, last half %+6.1f), heap in use %+6.2f KB a cycle "
      "(last half %+6.2f)\n",
      who, g.before.resident / 1024.0, g.after.resident / 1024.0, ResidentPerCycle(g.before, g.after, cycles),
      ResidentPerCycle(g.half, g.after, lastHalf), HeapPerCycle(g.before, g.after, cycles),
      HeapPerCycle(g.half, g.after, lastHalf));
}

// The last half's resident growth per cycle of each window beside plain Qt's.
void ReportBesidePlainQt(const std::vector<std::pair<const char*, Growth>>& windows, const Growth& plain, int cycles) {
  constexpr double kGoalKB = 0.1;
  const int lastHalf = cycles - cycles / 2;
  const double plainGrowth = ResidentPerCycle(plain.half, plain.after, lastHalf);
  std::printf("last half, resident growth a cycle beside plain Qt (goal: within %.1f KB)\n", kGoalKB);
  for (const auto& [who, g] : windows) {
    const double beyond = ResidentPerCycle(g.half, g.after, lastHalf) - plainGrowth;
    std::printf("  %-9s %+6.2f KB a cycle beyond plain Qt: %s\n", who, beyond, beyond <= kGoalKB ? "met" : "missed");
  }
}

// The offscreen platform says it cannot raise at every window opened: 2,000
// lines that would bury the figures.
QtMessageHandler gQtMessages = nullptr;
void QuietAboutRaise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message != QLatin1String("This plugin does not support raise()")) gQtMessages(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  gQtMessages = qInstallMessageHandler(QuietAboutRaise);
  QApplication app(argc, argv);
  const int cycles = static_cast<int>(bench::SizeFromEnvironment("CYCLES", 1000, 2));
  const std::filesystem::path folder = bench::EnterFreshFolder("bench-windowmemory");
  return rt::gui::RunProgram([&] {
    bench::MakeClientFolder(folder.string() + "/", 5);
    client::RegisterClientWindowProcedures();
    client::RegisterStockWindowProcedures();
    client::EntryPrompts prompts = client::CurrentEntryPrompts();
    prompts.choose = [](const std::vector<std::string>&, const std::string&) { return 1; };  // the first client
    client::SetEntryPrompts(prompts);
    const Growth clientWindow = Measure(cycles, WindowCycle("SetupFINs", "Client Data Edit"));
    const Growth stockWindow = Measure(cycles, WindowCycle("ACECC", "Stock/ACE/Catch Data Edit"));
    const Growth plain = Measure(cycles, PlainQtCycle);
    std::printf("each window opened and closed %d times: memory before and after\n", cycles);
    Report("client", clientWindow, cycles);
    Report("stock", stockWindow, cycles);
    Report("plain Qt", plain, cycles);
    ReportBesidePlainQt({{"client", clientWindow}, {"stock", stockWindow}}, plain, cycles);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  });
}
