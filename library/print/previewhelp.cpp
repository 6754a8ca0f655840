// The preview's help page: the keys and mouse actions of the window in a
// scrollable list beside category labels, in a modal window of its own that
// runs its own loop until Esc, Enter, "OK" or the close box.
#include "library/controls/decorationstatics.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/print/kpcprv3.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/drawingarea.h"

namespace {

// Builds a modal window around one block of help text and waits in a nested event loop until a
// local flag is set. The lines here are joined into a single string, placed on the canvas of a
// scroll area, and the category labels are laid over the same canvas so that both scroll together.
// The close box and the button post Esc to the window, whose key handler sets the flag. The
// handlers hold references to locals of showhelp, so the window is destroyed before that method
// returns.
constexpr const char* kHelpLines[] = {
    "Up/Down Arrow      Scroll up/down 10 pixels         ",
    "CTRL+Up/Down       Scroll up/down 100 pixels        ",
    "PgUp/PgDn          Scroll up/down in big jumps      ",
    "Left/Right Arrow   Scroll left/right 10 pixels      ",
    "CTRL+Left/Right    Scroll left/right 100 pixels     ",
    "Mse Left Btn Hold  Drag page in any direction       ",
    "                                                    ",
    "+ keys             Increase Zoom one level          ",
    "- keys             Decrease Zoom one level          ",
    "Mouse Left Click   Increase Zoom one level          ",
    "Mouse Right Click  Decrease Zoom one level          ",
    "                                                    ",
    "< > keys           Go to previous/next page         ",
    "CTRL + < >         Go to first/last page            ",
    "N                  Specify page number, then        ",
    "                   press Enter                      ",
    "                                                    ",
    "P                  Print specified pages            ",
    "A                  Specify All pages                ",
    "U                  Specify current page             ",
    "E                  Specify Range of pages (use      ",
    "                     TAB or SHIFT-TAB to navigate   ",
    "                     out of the Page numbers)       ",
    "                                                    ",
    "M                  Show/Hide page margin            ",
    "S                  Toggle StayOnTop behavior        ",
    "SHIFT+Up/Down      Adjust Number of Copies          ",
    "ALT+Spacebar       Open system menu to Maximize,    ",
    "                     Minimize, Restore, Close window",
    "ESC                Close window                     ",
    "                                                    ",
    "C                  Continue to next page            ",
    "                     (or Close, if window is        ",
    "                      on last page)                 ",
    "R                  Run to last page                 ",
    "Q                  Quit, close window               ",
    "H                  Help window                      ",
};

struct Label {
  double row, col;
  const char* text;
};
// The rows follow the help text at about 0.8 row per line, starting at 0.9. "Zooming" belongs to
// the eighth line, "+ keys", and 0.9 + 7 * 0.8 gives its 6.5. Adding or removing a help line means
// moving the labels below it by the same step.
constexpr Label kLabels[] = {{0.9, 1.5, "Page Scrolling"}, {6.5, 1.5, "Zooming"},         {10.55, 1.5, "Page"},
                             {11.55, 1.5, "Navigation"},   {14.45, 1.5, "Print Options"}, {20.05, 1.3, "Other Options"},
                             {25.65, 1.5, "Bottom Buttons"}};

constexpr int kEsc = 27, kEnter = 13, kUp = 65574, kDown = 65576;

rt::Value Pair(long long a, long long b) { return rt::Value(rt::NewArray({rt::Value(a), rt::Value(b)})); }

}  // namespace

std::string PreviewHelpText() {
  std::string text;
  // The newline goes in front of a line once the text is non-empty, so the result neither starts
  // nor ends with one.
  for (const char* line : kHelpLines) text += (text.empty() ? "" : "\n") + std::string(line);
  return text;
}

bool kpcPrv3::showhelp(const kpcDlgPtr& oOwner) {
  // Puts 202 at each of the three byte weights on top of 16777216, which comes to 30067402. The
  // text, the labels and the scroll area share it, so no patches show between them.
  const long long background = 16777216 + 202 + 256 * 202 + 65536 * 202;
  auto modal = kpModal(rt::Value(22.5), rt::Value(60), rt::Value("    Print Preview Help"), rt::Value(-0.5),
                       rt::Value(0), {}, oOwner ? rt::Value(oOwner) : rt::Value());
  bool exit = false;
  std::shared_ptr<kpcScrArea> list;
  // Shared by the window and the button. The list pointer is still empty when this is made and is
  // filled in further down, hence the tests before scrolling. With mayEnd false, Esc and Enter do
  // not set the flag here, but the arrows still scroll.
  auto keys = [&](int key, bool mayEnd) {
    if ((key == kEsc || key == kEnter) && mayEnd) exit = true;
    if (key == kUp && list) list->bump(-1);
    if (key == kDown && list) list->bump(1);
  };
  modal->onKeyboard = rt::NewBlock([&](rt::ValueList& a) {
    keys(rt::gui::WholeKey(a[0]), true);
    return rt::Value();
  });
  modal->create();
  // Keys that arrive at the drawing area instead of the dialog get the same treatment.
  modal->drawingArea->onKeyboard = modal->onKeyboard;
  // Closing goes through the same key path as Esc, so the loop ends in one way and the cleanup
  // after it runs.
  modal->onClose = rt::NewBlock([&](rt::ValueList&) {
    modal->post(rt::gui::event::kKeyboard, rt::Value(kEsc));
    return rt::Value();
  });
  // Paired with setModalState(1) after the loop; keep the two together.
  modal->setModalState(2);
  const rt::Value area(modal->drawingArea);
  kpSay(1.2, 1, "Controls For Preview Window", area, rt::Value(60), rt::Value("c"), Pair(16777216, -2),
        rt::Value("14.Times New Roman"));
  const rt::Value frame(kpGbox(2.5, 3, 19, 56, area, rt::Value("")));
  kpSay(1.7, 2.3, "Category           Keystroke/Mouse                 Action", frame, rt::Value(35), rt::Value("l"),
        Pair(25165824, -2), rt::Value("10.Arial Bold"));
  kpLine(2.8, 2, 54, frame, rt::Value("raised"));
  list = kpScrArea(3, 1.4, 17, 55.4, frame, 30, 55.4, {}, {}, rt::Value(background));
  list->onWheel = rt::NewBlock([&](rt::ValueList& a) {
    // The scroll amount is the second element of the event's array. A positive amount moves up one
    // step; zero, or a missing array, moves down one.
    const rt::Value amount = a[1].isArray() ? a[1].array()->get(2) : rt::Value();
    list->bump(amount.numOr(0) > 0 ? -1 : 1);
    return rt::Value();
  });
  // The wheel may be turned over the window outside the list, so the event is passed on to the
  // list's own handler.
  modal->drawingArea->onWheel = rt::NewBlock([&](rt::ValueList& a) {
    list->post(rt::gui::event::kWheel, a[0], a[1]);
    return rt::Value();
  });
  const rt::Value canvas(list->oCanvas);
  kpMSay(1, 12, 29, 54, PreviewHelpText(), canvas, rt::Value("l"), Pair(16777216, background),
         rt::Value("10.Courier New"));
  for (const Label& label : kLabels) {
    kpSay(label.row, label.col, label.text, canvas, rt::Value(10), rt::Value("l"), Pair(16777344, background),
          rt::Value("10.Arial Bold"));
  }
  PshBtnArgs ok;
  ok.nRow = 22;
  ok.nCol = 28;
  ok.nColWd = 6;
  ok.oParent = area;
  ok.xCap = rt::Value("OK");
  ok.bAct = rt::Value(rt::NewBlock([&](rt::ValueList&) {
    modal->post(rt::gui::event::kKeyboard, rt::Value(kEsc));
    return rt::Value();
  }));
  auto button = kpPshBtn(ok);
  // Passes false, so a key on the button leaves ending the window to the button's action, which
  // posts Esc to the dialog.
  button->onKeyboard = rt::NewBlock([&](rt::ValueList& a) {
    keys(rt::gui::WholeKey(a[0]), false);
    return rt::Value();
  });
  const rt::Value lastFocus = rt::GetAppFocus();  // before the window shows and may take the focus
  modal->show();
  rt::SetAppFocus(modal->self());
  // Keeps handling events here, inside the caller's own event handling, until a handler has set
  // the flag.
  rt::DispatchEventsUntil([&](int) { return exit; });
  // Modality ends and the focus goes back to its earlier holder while this window still exists;
  // the window is destroyed last.
  modal->setModalState(1);
  if (!lastFocus.isNil()) rt::SetAppFocus(lastFocus);
  modal->destroy();
  return true;
}
