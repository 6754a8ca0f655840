#pragma once
// Scenario harness for the window runtime: the test's main thread runs the
// Qt loop while a scenario runs in a runtime thread, as in the program.

#include <QWidget>
#include <QtTest/QTest>
#include <functional>

#include "runtime/core/value.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/window.h"

namespace rt::gui::testing {

// Runs `scenario` in a new runtime thread and the Qt loop in the calling
// (main) thread until the scenario returns.
void RunScenario(std::function<void()> scenario);

// Presses and releases `key` on the window's widget (or on the widget that
// has the focus inside it) through Qt, as a user would. Scenario thread.
void Type(const std::shared_ptr<Window>& window, Qt::Key key,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(const std::shared_ptr<Window>& window, const QString& text);

// Fetches and dispatches the running thread's events until `done` holds or
// no event came for a while (a safety net against hangs, not a timing
// check). Returns whether `done` held.
bool PumpUntil(const std::function<bool()>& done);
// Dispatches every event that is already pending, waiting briefly for events
// still on their way from the Qt thread.
void PumpPending();

}  // namespace rt::gui::testing
