// What the window benchmarks share: a plain Qt dialog timed from creation to
// shown, made in the Qt thread, and a main that runs the benchmarks in a
// runtime thread with Qt in the main thread, as the program runs.

#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <functional>

#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"

namespace bench {

// Times making a top-level widget, `fill` adding its children, and showing it.
inline void TimePlainQtDialog(benchmark::State& state, const std::function<void(QWidget*)>& fill) {
  for (auto _ : state) {
    QWidget* dialog = rt::gui::CallOnQt([&fill] {
      auto* top = new QWidget;
      fill(top);
      top->show();
      QApplication::processEvents();
      return top;
    });
    state.PauseTiming();
    rt::gui::CallOnQt([dialog] { delete dialog; });
    state.ResumeTiming();
  }
}

// Qt offscreen unless a platform is named, the benchmarks in a runtime thread.
inline int RunGuiBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  return rt::gui::RunProgram([] { benchmark::RunSpecifiedBenchmarks(); });
}

}  // namespace bench
