// The data-entry window benchmark: a kpcDEwin with 40 fields and 10 buttons
// created and shown (goal: under 50 ms), beside a plain Qt dialog with the
// same widgets made and shown in the Qt thread, in the same run. The fields
// are the runtime's single-line edits until the library's entry fields exist.
// Qt runs in the main thread, the window in a runtime thread, as in the program.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "library/window/dataentrywindow.h"
#include "bench/guibench.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guisle.h"

namespace {

using rt::gui::CallOnQt;
using rt::gui::Point;
using rt::gui::Size;

constexpr int kFields = 40;
constexpr int kButtons = 10;
constexpr int kRows = 24;
constexpr int kCols = 80;

// Field i in two columns of 20 rows; button j along the bottom.
Point FieldPos(int i, int areaHeight) { return {10 + (i / 20) * 390, areaHeight - 30 - (i % 20) * 22}; }
Point ButtonPos(int j) { return {10 + j * 78, 6}; }

void BM_DataEntryWindow40Fields10Buttons(benchmark::State& state) {
  for (auto _ : state) {
    auto win = kpDEwin(kRows, kCols, "Client", rt::AppDesktop());
    win->create();
    rt::Value area(rt::ObjectPtr(win->drawingArea));
    int height = win->drawingArea->currentSize().h;
    auto gets = rt::NewArray();
    for (int i = 0; i < kFields; ++i) {
      auto field = std::make_shared<rt::GuiSle>(area, rt::Value(), FieldPos(i, height), Size{300, 20});
      field->create();
      gets->items.push_back(rt::Value(rt::ObjectPtr(field)));
    }
    win->aAllGets = rt::Value(gets);
    for (int j = 0; j < kButtons; ++j) {
      auto button = std::make_shared<rt::GuiPushButton>(area, rt::Value(), ButtonPos(j), Size{74, 24});
      button->caption = "~Button";
      button->create();
    }
    win->Register();
    win->show();
    CallOnQt([] { QApplication::processEvents(); });  // shown and laid out
    state.PauseTiming();
    win->destroy();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DataEntryWindow40Fields10Buttons)->Unit(benchmark::kMillisecond);

// The same widgets made and shown by plain Qt in the Qt thread.
void BM_PlainQtDialog40Fields10Buttons(benchmark::State& state) {
  bench::TimePlainQtDialog(state, [](QWidget* top) {
    top->resize(kCols * 10, kRows * 20);
    for (int i = 0; i < kFields; ++i) {
      auto* field = new QLineEdit(top);
      Point p = FieldPos(i, kRows * 20);
      field->setGeometry(p.x, kRows * 20 - p.y - 20, 300, 20);
    }
    for (int j = 0; j < kButtons; ++j) {
      auto* button = new QPushButton("&Button", top);
      button->setGeometry(ButtonPos(j).x, kRows * 20 - 30, 74, 24);
    }
  });
}
BENCHMARK(BM_PlainQtDialog40Fields10Buttons)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunGuiBenchmarks(argc, argv); }
