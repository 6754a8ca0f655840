// Window runtime benchmarks, each beside plain Qt doing the same work:
//  - a native key press through the runtime thread's handler and back to the
//    widget, with three other runtime threads busy, each press followed by
//    the same press typed straight into a plain Qt edit, so that both meet
//    the same load (goal: p99 within 1.5 times plain Qt's). Each side is
//    timed from the press until its edit holds the new text, before the
//    edit paints it: plain Qt inside the press, the runtime across its
//    thread and back. Neither includes its own paint; the paint left over
//    from the press before is due meanwhile, which the runtime holds back
//    while its program's answer is on its way;
//  - the same through a data-entry window's field: its protocol, its edit
//    engine and its display (goal: p99 under 2 ms);
//  - creating and showing a dialog with 40 controls (goal: under 50 ms).
// Qt runs in the main thread, the benchmarks in a runtime thread, as in the program.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bench/guibench.h"
#include "bench/smoke.h"
#include "library/controls/dataentryget.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/sets.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/controls/guicheckbox.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"

namespace {

using rt::gui::CallOnQt;
using rt::gui::Point;
using rt::gui::Size;

const int kPresses = bench::Sized(2000, 5);
constexpr int kBusyThreads = 3;

// Runtime threads that keep a core busy each until stopped.
class BusyThreads {
 public:
  explicit BusyThreads(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        volatile double x = 1;
        while (!stop_) x = x * 1.0000001 + 1e-9;
      });
  }
  ~BusyThreads() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Sorts `micros` and reports its median, 99th percentile and maximum as
// counters named with `prefix`; returns the 99th percentile.
double ReportLatencies(benchmark::State& state, std::vector<double>& micros, const std::string& prefix = "") {
  std::sort(micros.begin(), micros.end());
  const double p99 = micros[micros.size() * 99 / 100];
  state.counters[prefix + "median_us"] = micros[micros.size() / 2];
  state.counters[prefix + "p99_us"] = p99;
  state.counters[prefix + "max_us"] = micros.back();
  return p99;
}

// Times one key press typed into `edit` (Qt thread) until the edit shows it.
double TimePress(QLineEdit* edit, Qt::Key key) {
  std::promise<double> shown;
  CallOnQt([&] {
    auto timer = std::make_shared<QElapsedTimer>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(edit, &QLineEdit::textChanged, [&shown, timer, connection] {
      QObject::disconnect(*connection);
      shown.set_value(timer->nsecsElapsed() / 1000.0);
    });
    timer->start();
    QTest::keyClick(edit, key);
  });
  return shown.get_future().get();
}

// Times kPresses key presses typed into `edit`; keys alternate so that
// every press changes the text.
std::vector<double> TimePresses(QLineEdit* edit) {
  std::vector<double> micros;
  for (int i = 0; i < kPresses; ++i) micros.push_back(TimePress(edit, i % 2 ? Qt::Key_B : Qt::Key_A));
  return micros;
}

// Key press on the Qt thread -> keyboard event -> the edit's handler in its
// runtime thread appends the key with setData -> the widget shows it.
void BM_KeyThroughRuntime(benchmark::State& state) {
  std::promise<rt::GuiSlePtr> made;
  std::atomic<bool> done{false};
  std::thread owner([&] {  // the window's runtime thread with its event loop
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(), Point{50, 50}, Size{300, 120});
    dialog->create();
    auto sle = std::make_shared<rt::GuiSle>(rt::Value(dialog->drawingArea), rt::Value(), Point{10, 10},
                                            Size{260, 24});
    sle->autoKeyboard = false;
    sle->bufferLength = 100000;
    sle->create();
    sle->onKeyboard = rt::NewBlock([sle](rt::ValueList& args) {
      sle->setData(rt::Value(sle->editBuffer().text() + static_cast<char>(args[0].intOr('?'))));
      return rt::Value();
    });
    made.set_value(sle);
    while (!done) {
      rt::Value mp1, mp2, target;
      int event = rt::AppEvent(mp1, mp2, target, rt::Value(1));
      if (auto w = rt::gui::AsWindow(target)) w->handleEvent(event, mp1, mp2);
    }
    dialog->destroy();
  });
  rt::GuiSlePtr sle = made.get_future().get();
  QLineEdit* edit = CallOnQt([&] { return static_cast<QLineEdit*>(sle->widget()); });
  QLineEdit* plain = CallOnQt([] {
    auto* line = new QLineEdit;
    line->show();
    return line;
  });
  BusyThreads busy(kBusyThreads);
  std::vector<double> micros, plainMicros;
  for (auto _ : state) {
    for (int i = 0; i < kPresses; ++i) {
      const Qt::Key key = i % 2 ? Qt::Key_B : Qt::Key_A;
      micros.push_back(TimePress(edit, key));
      plainMicros.push_back(TimePress(plain, key));
    }
  }
  const double p99 = ReportLatencies(state, micros);
  state.counters["p99_to_plain_qt"] = p99 / ReportLatencies(state, plainMicros, "plain_qt_");
  CallOnQt([plain] { delete plain; });
  done = true;
  owner.join();
}
BENCHMARK(BM_KeyThroughRuntime)->Iterations(1)->Unit(benchmark::kMillisecond);

// Key press -> keyboard event -> the data-entry field's protocol, editor and
// engine in the window's runtime thread -> the edit shows the new buffer.
void BM_KeyDataEntryField(benchmark::State& state) {
  std::promise<kpcDEgetPtr> made;
  std::atomic<bool> done{false};
  std::thread owner([&] {
    rt::Set(rt::set::kInsert, false);
    kpSetCoords("rc");
    auto win = kpDEwin(6, 60, "Client", rt::AppDesktop(), rt::Value(), rt::Value(), -1);
    win->create();
    win->cMode = "edit";
    auto text = std::make_shared<rt::Value>(std::string(kPresses + 10, ' '));
    DEgetArgs args;
    args.nRow = 2, args.nCol = 2, args.nChars = 50, args.oDlg = win, args.lEdit = true;
    args.oParent = rt::Value(win->drawingArea);
    args.bDataLink = rt::NewBlock([text](rt::ValueList& a) {
      if (!a.empty()) *text = a[0];
      return *text;
    });
    auto field = kpDEget(args);
    win->kpGetLoop(rt::NewArray({rt::Value(field)}));
    field->ReceiveFocus(13);
    made.set_value(field);
    while (!done) {
      rt::Value mp1, mp2, target;
      int event = rt::AppEvent(mp1, mp2, target, rt::Value(1));
      if (auto w = rt::gui::AsWindow(target)) w->handleEvent(event, mp1, mp2);
    }
    win->destroy();
  });
  kpcDEgetPtr field = made.get_future().get();
  BusyThreads busy(kBusyThreads);
  std::vector<double> micros;
  for (auto _ : state) micros = TimePresses(CallOnQt([&] { return static_cast<QLineEdit*>(field->widget()); }));
  ReportLatencies(state, micros);
  done = true;
  owner.join();
}
BENCHMARK(BM_KeyDataEntryField)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kControls = 40;

// Creates and shows a dialog with 40 controls from a runtime thread; the
// time ends when the Qt thread has shown it.
void BM_Dialog40Controls(benchmark::State& state) {
  for (auto _ : state) {
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(), Point{50, 50}, Size{520, 460});
    dialog->visible = false;
    dialog->create();
    rt::Value area(dialog->drawingArea);
    for (int i = 0; i < kControls; ++i) {
      Point pos{10 + (i % 4) * 125, 10 + (i / 4) * 40};
      std::shared_ptr<rt::gui::Window> control;
      switch (i % 4) {
        case 0: {
          auto label = std::make_shared<rt::GuiStatic>(area, rt::Value(), pos, Size{120, 20});
          label->caption = "Label";
          control = label;
          break;
        }
        case 1: control = std::make_shared<rt::GuiSle>(area, rt::Value(), pos, Size{120, 24}); break;
        case 2: {
          auto button = std::make_shared<rt::GuiPushButton>(area, rt::Value(), pos, Size{120, 26});
          button->caption = "~Button";
          control = button;
          break;
        }
        default: {
          auto check = std::make_shared<rt::GuiCheckBox>(area, rt::Value(), pos, Size{120, 20});
          check->caption = "Check";
          control = check;
        }
      }
      control->create();
    }
    dialog->show();
    CallOnQt([] { QApplication::processEvents(); });  // shown and laid out
    state.PauseTiming();
    dialog->destroy();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Dialog40Controls)->Unit(benchmark::kMillisecond);

// The same 40 widgets made and shown by plain Qt in the Qt thread.
void BM_Dialog40PlainQt(benchmark::State& state) {
  bench::TimePlainQtDialog(state, [](QWidget* top) {
    top->resize(520, 430);
    for (int i = 0; i < kControls; ++i) {
      QWidget* w;
      switch (i % 4) {
        case 0: w = new QLabel("Label", top); break;
        case 1: w = new QLineEdit(top); break;
        case 2: w = new QPushButton("&Button", top); break;
        default: w = new QCheckBox("Check", top);
      }
      w->setGeometry(10 + (i % 4) * 125, 10 + (i / 4) * 40, 120, 24);
    }
  });
}
BENCHMARK(BM_Dialog40PlainQt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunGuiBenchmarks(argc, argv); }
