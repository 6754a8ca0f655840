/*
 * Measures message texts, turns them into a box laid out in rows and columns, and runs that box.
 * FamilySpec prepares a BoxSpec from the caller's arguments, BuildBox makes the window from it,
 * and RunButtonBox or ShowTimedBox shows it and takes it down. A button box ends through one
 * shared flag, raised by a button, Esc, the closing of the window or the timer, and watched by the
 * loop. Which button was pressed is not part of that flag: the button's own press action has to
 * record it.
 */
#include "library/popups/boxlayout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "library/controls/decorationstatics.h"
#include "library/controls/eventwaits.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/popups/popupsession.h"
#include "library/util/kpctimer.h"
#include "library/util/numbers.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/os/console.h"

namespace popups {
namespace {

using rt::Value;

constexpr int kBorderRecessed = 7;

// A blank second line gets no row, yet LayOutBox still counts its length towards the width.
bool SecondLineShown(const BoxText& text) {
  return !text.xTxt.isArray() && text.cTxt2.isText() && !rt::Empty(text.cTxt2);
}

std::string LineText(const Value& line) { return line.isText() ? line.text() : rt::OutText(line); }

// Int(Max(nWd x 0.82, minWidth)) + nWdAdj, made even.
double BoxWidth(double nWd, double minWidth, double nWdAdj) {
  // A longest line of 40 gives 32.8, cut to 32; with a minimum of 26 and nWdAdj 3 that makes 35,
  // raised to 36.
  double cols = std::trunc(std::max(nWd * 0.82, minWidth)) + nWdAdj;
  if (!kpIsEven(Value(cols))) cols += 1;
  return cols;
}

Value Adjusted(const Value& given, double divisor) {
  // NIL and 0 pass through untouched, so a NIL can still take its default later on.
  if (rt::Empty(given) || !given.isNumber()) return given;
  return Value(given.num() / divisor);
}

}  // namespace

BoxLayout LayOutBox(const BoxText& text) {
  BoxLayout layout;
  double nWd = 0;
  if (text.xTxt.isArray()) {
    for (const Value& line : text.xTxt.array()->items) {
      // An element that is no text keeps its place as an empty line, so that lines and lineRows
      // stay the same length.
      layout.lines.push_back(line.isText() ? line.text() : "");
      if (line.isText()) nWd = std::max(nWd, static_cast<double>(line.text().size()));
    }
  } else {
    layout.lines.push_back(LineText(text.xTxt));
    nWd = static_cast<double>(layout.lines.back().size());
    if (text.cTxt2.isText()) nWd = std::max(nWd, static_cast<double>(text.cTxt2.text().size()));
  }
  const bool second = SecondLineShown(text);
  const int nTxRws = static_cast<int>(layout.lines.size());
  layout.nCols = BoxWidth(nWd, text.minWidth, text.nWdAdj);
  // Three array lines with arrayRows 4, K 3 and no icon give 7 rows, the last line on row 4 and
  // the lines on 2, 3 and 4. One line with a second gives 6 rows and puts them on 2 and 3.
  layout.nRows = (text.xTxt.isArray() ? nTxRws : 1) + text.arrayRows + (second ? 1 : 0) + (text.icon ? 1 : 0);
  const double last = layout.nRows - text.K;
  if (text.xTxt.isArray()) {
    for (int i = 1; i <= nTxRws; ++i) layout.lineRows.push_back(last - nTxRws + i);
  } else {
    layout.lineRows.push_back(second ? last - 1 : last);
    if (second) {
      layout.lines.push_back(text.cTxt2.text());
      layout.lineRows.push_back(last);
    }
  }
  return layout;
}

BoxPlacement GridAdjustments(const BoxPlacement& given) {
  // With lOvdPx true the values are taken to be in rows and columns already, even in a pixel mode.
  if (given.lOvdPx.logicalOr(false) || !IsPixelMode(kpSetCoords().textOr("rc"))) return given;
  return {Adjusted(given.nRowAdj, kRowPixels), Adjusted(given.nColAdj, kColumnPixels),
          Adjusted(given.nWdAdj, kColumnPixels), given.lOvdPx};
}

BoxSpec FamilySpec(const BoxArgs& args, BoxText shape, const char* replacement) {
  BoxSpec spec;
  spec.place = GridAdjustments({args.nRowAdj, args.nColAdj, args.nWdAdj, args.lOvdPx});
  // Decided before the layout, because the width has to be measured from the text that will be
  // shown. NIL counts as invalid too; without a replacement the value goes on to LineText, which
  // writes it out.
  const bool replaced = replacement != nullptr && !args.xTxt.isText() && !args.xTxt.isArray();
  shape.xTxt = replaced ? Value(replacement) : args.xTxt;
  shape.cTxt2 = args.cTxt2;
  // Uses the adjustment already converted to columns, so GridAdjustments must have run before
  // this.
  shape.nWdAdj = spec.place.nWdAdj.numOr(0);
  spec.layout = LayOutBox(shape);
  spec.aColor = replaced ? util::WhiteOnRed() : args.aColor;
  spec.title = args.cTitle;
  spec.cCompName = args.cCompName;
  spec.cBord = args.cBord;
  spec.cJust = args.cJust;
  spec.oOwner = args.oOwner;
  spec.nTimeout = args.nTimeout;
  return spec;
}

int KeyLetter(int code) {
  // Codes outside one byte give 0, which callers treat as no letter. The code of "y", 121, gives
  // 89, the code of "Y".
  if (code < 0 || code > 255) return 0;
  std::string upper = rt::Upper(std::string(1, static_cast<char>(code)));
  return static_cast<unsigned char>(upper[0]);
}

namespace {

using ExitFlag = std::shared_ptr<std::atomic<bool>>;

Value Colours(const BoxSpec& spec) { return spec.aColor.isArray() ? spec.aColor : kpSetColor(); }

// The box window with its text, made, application-modal and not yet shown.
// `exit` is raised by Esc and by closing the window when given.
std::unique_ptr<PopupSession> BuildBox(const BoxSpec& spec, const ExitFlag& exit) {
  const BoxLayout& layout = spec.layout;
  const Value colours = Colours(spec);
  kpcDlgPtr box = kpModal(layout.nRows, layout.nCols, spec.titleInModal ? spec.title : Value(),
                          spec.place.nRowAdj, spec.place.nColAdj, Value(), spec.oOwner, true);
  if (exit) {
    box->onKeyboard = KeyHandler([exit](int code, const Value&) {
      if (code == rt::gui::key::kEsc) *exit = true;
    });
    box->onClose = ActionBlock([exit] { *exit = true; });
  }
  box->titleBar = true;
  box->title = spec.title.textOr(" ");
  if (spec.cBord == Value("recessed")) box->border = kBorderRecessed;
  auto session = std::make_unique<PopupSession>(box, colours.array()->get(2));
  // A session whose window could not be made is still returned; callers must test created() before
  // they use it.
  if (!session->created()) return session;
  const Value area = session->area();
  if (!rt::Empty(spec.nIcon)) kpSysIcon(1.35, 3, spec.nIcon.intOr(0), area, true);
  const Value font = spec.cCompName.isNil() ? Value("11.Arial") : spec.cCompName;
  const Value just = spec.cJust.isNil() ? Value("c") : spec.cJust;
  // Each line starts at column 1 and is as wide as the box, so the justification works across the
  // whole width.
  for (size_t i = 0; i < layout.lines.size(); ++i)
    kpSay(layout.lineRows[i], 1, layout.lines[i], area, layout.nCols, just, colours, font, Value(), Value(), true);
  return session;
}

// The buttons of the box's row; pressing one runs its action and raises `exit`.
std::vector<std::shared_ptr<kpcPshBtn>> AddButtons(const BoxSpec& spec, PopupSession& session, const ExitFlag& exit) {
  std::vector<std::shared_ptr<kpcPshBtn>> made;
  std::weak_ptr<kpcDlg> weakBox = session.box();
  // spec is held by reference, which holds because RunButtonBox does not return before the box has
  // ended. The action runs before the flag is raised, so the result is in place when the loop sees
  // the end.
  auto press = [&spec, exit](size_t index) {
    spec.buttons[index].press();
    *exit = true;
  };
  for (size_t i = 0; i < spec.buttons.size(); ++i) {
    const BoxButton& button = spec.buttons[i];
    auto made_button = PopupButton(session.area(), spec.layout.nRows - 1, button.col, button.width, button.caption,
                                   [press, i] { press(i); }, {button.group});
    if (spec.hotKey) {
      made_button->onKeyboard = KeyHandler([&spec, press, i, weakBox](int code, const Value& key) {
        // The button chosen may be another than the one with the focus. A key that none takes is
        // passed to the box, whose handler knows Esc.
        const int chosen = spec.hotKey(static_cast<int>(i), code);
        if (chosen >= 0) return press(static_cast<size_t>(chosen));
        if (auto box = weakBox.lock()) box->keyboard(key);
      });
    }
    made.push_back(made_button);
  }
  return made;
}

}  // namespace

void RunButtonBox(const BoxSpec& spec) {
  // Callbacks of the window, the buttons and the timer each share ownership of the flag, so one
  // that fires late still finds it alive.
  auto exit = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<PopupSession> session = BuildBox(spec, exit);
  if (spec.focusBeforeBuild) session->rememberFocus();
  // Without a window no press action runs, and the caller's result keeps its initial value.
  if (!session->created()) return;
  auto buttons = AddButtons(spec, *session, exit);
  std::shared_ptr<kpcTimer2> timer;
  // The time-out raises the flag and presses nothing, so the caller sees the same result as after
  // Esc.
  if (spec.nTimeout.isNumber() && spec.nTimeout.num() > 0)
    timer = kpTimerEvent(spec.nTimeout.num(), ActionBlock([exit] { *exit = true; }));
  const size_t focus = static_cast<size_t>(std::clamp<int>(spec.focus, 0, static_cast<int>(buttons.size()) - 1));
  session->show(buttons.empty() ? Value() : buttons[focus]->self());
  constexpr int kPollHundredths = 1;
  // The short wait lets the loop look at the flag again even when no event comes in, as when the
  // timer raises it.
  session->runUntil([&exit] { return exit->load(); }, Value(kPollHundredths));
  if (timer) timer->destroy();
  session->end();
}

void ShowTimedBox(const BoxSpec& spec, double n100) {
  // Without a flag the box gets no key or close handler, so Esc does not shorten the wait. An n100
  // of 250 shows it for 2.5 seconds.
  std::unique_ptr<PopupSession> session = BuildBox(spec, nullptr);
  if (!session->created()) return;
  session->show();
  // The program's end closes the note at once, as it closes every box.
  WaitUnlessEnding(n100);
  session->end();
  // What the user typed or clicked at the note, which takes none, would
  // otherwise reach the window beneath once the note is gone: a Return
  // meant to dismiss it would press the button that has the focus again.
  kpMtQ();
}

}  // namespace popups
