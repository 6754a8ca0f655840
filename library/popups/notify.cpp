/*
 * Turns the caller's values into strings, sizes a window for them and runs a modal box until an
 * option is chosen or the box is closed. NotifyPages does the arithmetic between button positions
 * and option numbers and knows nothing of windows. NotifyBox joins it to the real buttons and
 * holds the answer, which stays 0 unless something is chosen. Button actions and the key handler
 * write that answer and post a close; the event loop in NotifyModal handles arrows and hot keys
 * itself before dispatching.
 */
#include "library/popups/notify.h"

#include <algorithm>
#include <memory>

#include "library/controls/multilineedit.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/popups/boxlayout.h"
#include "library/popups/popupsession.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

using rt::Value;

namespace {

// Nested arrays, objects and blocks are not looked into; each yields a fixed word.
std::string LineOf(const Value& v) {
  switch (v.type()) {
    case Value::Type::Text: return v.text();
    case Value::Type::Number: return rt::AllTrim(rt::Str(v.numberParts()));
    case Value::Type::Date: return rt::DToC(v.date());
    case Value::Type::Block: return "Block";
    case Value::Type::Logical: return v.logical() ? "Y" : "N";
    case Value::Type::Nil: return "UnDefined";
    case Value::Type::Array: return "Array";
    case Value::Type::Object: return "Object";
  }
  return "";
}

}  // namespace

std::vector<std::string> NotifyLines(const Value& aText) {
  if (!aText.isArray()) return {aText.isText() ? aText.text() : "Alert"};
  std::vector<std::string> lines;
  // The reference matters: assigning to `element` below changes the caller's own array. An empty
  // array gives no lines.
  for (Value& element : aText.array()->items) {
    lines.push_back(LineOf(element));
    element = Value(lines.back());
  }
  return lines;
}

NotifySize NotifyWindowSize(const std::vector<std::string>& lines, const std::vector<std::string>& options) {
  double height = 1, width = 1;
  if (!lines.empty()) {
    height = std::min<double>(static_cast<double>(lines.size()), 5) * 1.2 + 2;
    for (const std::string& line : lines) width = std::max(width, static_cast<double>(line.size()));
  }
  height += std::min<double>(10, 2.0 * static_cast<double>(options.size()));
  for (const std::string& option : options) width = std::max(width, static_cast<double>(option.size()) + 9);
  width = std::min(width * 0.9, 75.0);
  return {height + 2, std::max(13.0, width)};
}

// The added "&" moves the first letter to second place, where HotKeyMatches looks: "Save" becomes
// "&Save", while "S~tay" and " Save" stay as they are. An empty caption becomes a bare "&", which
// matches no key.
std::vector<std::string> MarkOptions(const std::vector<std::string>& options) {
  std::vector<std::string> marked = options;
  if (marked.size() < 2) return marked;
  for (std::string& caption : marked)
    if (caption.empty() || (caption[0] != '&' && caption[0] != ' ' && !MarksItsHotKey(caption))) caption = "&" + caption;
  return marked;
}

// Only the first "~" is looked at, and one that ends the caption marks nothing.
bool MarksItsHotKey(const std::string& caption) {
  const size_t tilde = caption.find('~');
  return tilde != std::string::npos && tilde + 1 < caption.size();
}

// For "&Save" the hot character is at index 1, "S"; for "S~tay" it is at index 2, "t". A character
// counts as a letter when its upper and lower case differ; a key for which KeyLetter gives 0 never
// matches one.
bool HotKeyMatches(const std::string& caption, int key) {
  const size_t at = MarksItsHotKey(caption) ? caption.find('~') + 1 : 1;
  if (caption.size() <= at) return false;
  const int hot = static_cast<unsigned char>(caption[at]);
  const bool letter = rt::Upper(caption.substr(at, 1)) != rt::Lower(caption.substr(at, 1));
  if (!letter) return key == hot;
  return KeyLetter(key) != 0 && KeyLetter(key) == KeyLetter(hot);
}

NotifyPages::NotifyPages(int options, int select)
    : options_(std::max(options, 0)), buttons_(std::min(options_, 5)) {
  if (select < 1 || select > options_) select = 1;
  // Puts a selection beyond the first page on the last button: option 8 of 12 gives first_ 4 and
  // focus 8 - 4 + 1 = 5.
  if (select > 5) first_ = select - 4;
  focus_ = select - first_ + 1;
}

// With 12 options and 1 to 5 shown, Down from position 5 keeps the focus there and scrolls to 2 to
// 6. Up from option 1 shows 8 to 12 with the focus on position 5, and Down from option 12 returns
// to the first page. Without options it returns 0, which is no valid position.
int NotifyPages::move(int from, bool up) {
  if (options_ == 0) return 0;
  int p = from + (up ? -1 : 1);
  if (options_ <= buttons_ || (p >= 1 && p <= buttons_)) {
    if (p < 1) p = buttons_;
    if (p > buttons_) p = 1;
  } else {
    // The number of the option being moved to, which tells a scroll by one from a wrap past either
    // end.
    const int q = first_ + p - 1;
    if (q < 1) {
      p = buttons_;
      first_ = options_ - buttons_ + 1;
    } else if (q > options_) {
      p = 1;
      first_ = 1;
    } else if (p < 1) {
      p = 1;
      --first_;
    } else {
      p = buttons_;
      ++first_;
    }
  }
  focus_ = p;
  return p;
}

// With 12 options first_ goes 1, 6, 8: the cap of 12 - 5 + 1 keeps five buttons filled.
void NotifyPages::pageDown() { first_ = std::min(options_ - buttons_ + 1, first_ + buttons_); }

// From 8 the way back is 3, then 1, so the pages need not match those seen going down.
void NotifyPages::pageUp() { first_ = std::max(1, first_ - buttons_); }

}  // namespace popups

namespace {

using popups::NotifyPages;
using popups::PopupSession;
using rt::Value;
namespace event = rt::gui::event;
namespace key = rt::gui::key;

constexpr double kButtonHeight = 34;  // pixels
constexpr double kPagingHeight = 44;

// One open box: its window, its options and buttons, and its answer.
struct NotifyBox {
  std::vector<std::string> options;  // as the buttons show them
  NotifyPages pages;
  // The window's width, which also limits the length of the captions.
  double cols = 0;
  // One button per page position, not per option; paging changes captions and leaves the buttons
  // in place.
  std::vector<std::shared_ptr<kpcPshBtn>> optionButtons;
  std::shared_ptr<kpcPshBtn> moreUp, moreDown;
  int result = 0;

  // The caption a button shows: cut to the box's width, a leading "&" drawn as the hot-key mark.
  std::string captionOf(int option) const {
    std::string shown = options[option - 1].substr(0, static_cast<size_t>(cols));
    if (!shown.empty() && shown[0] == '&') shown[0] = '~';
    return shown;
  }

  // Puts the page's options on the buttons and shows or enables the paging buttons.
  void refresh() {
    for (int i = 0; i < pages.buttons(); ++i) optionButtons[i]->setCaption(Value(captionOf(pages.first() + i)));
    for (const auto& [button, can] : {std::pair{moreUp, pages.canPageUp()}, std::pair{moreDown, pages.canPageDown()}}) {
      if (!pages.pagingShown()) {
        button->hide();
        continue;
      }
      button->show();
      can ? button->enable() : button->disable();
    }
  }

  // Gives 0 when the focus is elsewhere, such as in the list of lines; Down then goes to position
  // 1.
  int focusedPosition() const {
    for (int i = 0; i < pages.buttons(); ++i)
      if (optionButtons[i]->hasInputFocus()) return i + 1;
    return 0;
  }

  void move(bool up) {
    if (options.empty()) return;
    // This may also change the first option shown, so the captions must be refreshed afterwards.
    int p = pages.move(focusedPosition(), up);
    rt::SetAppFocus(optionButtons[p - 1]->self());
    refresh();
  }

  // The option whose hot key `code` is; 0 for none.
  int hotOption(int code) const {
    // Searches the options on every page, not just those shown; where two share a hot key the
    // first wins.
    for (size_t i = 0; i < options.size(); ++i)
      if (popups::HotKeyMatches(options[i], code)) return static_cast<int>(i) + 1;
    return 0;
  }
};

// The text lines; returns the row where the option area starts.
double ShowLines(const std::vector<std::string>& lines, const Value& area, double cols) {
  // Up to four lines are separate statics 1.2 rows apart; three lines return 3 * 1.2 + 1 = 4.6.
  if (lines.size() < 5) {
    for (size_t i = 0; i < lines.size(); ++i)
      kpMSay((static_cast<double>(i) + 1) * 1.2, 1, 2, cols - 2, lines[i], area, Value(), Value(), "10.Arial", Value(),
             Value(), true);
    return lines.empty() ? 2 : static_cast<double>(lines.size()) * 1.2 + 1;
  }
  // From five lines on, the first stays fixed as a heading above a scrolling, read-only list of
  // the others. Wrapping is off, so each line keeps its own row and long ones scroll sideways.
  kpMSay(1.2, 1, 2, cols - 2, lines[0], area, Value(), Value(), "9.Courier", Value(), Value(), true);
  std::string rest;
  for (size_t i = 1; i < lines.size(); ++i) rest += lines[i] + "\r\n";
  MleArgs args;
  args.nRow = 2.2;
  args.nCol = 1.5;
  args.nRowHt = 5.2;
  args.nColWd = cols - 1;
  args.oParent = area;
  args.lEdit = false;
  args.cCompName = "9.Courier";
  args.lWrap = false;
  args.lHscroll = true;
  args.lVscroll = true;
  args.lOvdPx = true;
  kpMle(args)->setData(Value(rest));
  return 6.8;
}

int NotifyModal(const std::vector<std::string>& lines, popups::NotifySize size, const std::string& title,
                std::vector<std::string> options, int select, const Value& oOwner) {
  // The handlers below capture `state` by reference. It is declared before the session, so it
  // outlives the session's destructor, which ends the box on the early returns too.
  NotifyBox state{std::move(options), NotifyPages(0, 0), size.cols};
  // Built in a second step because the options have been moved into `state` by now and are counted
  // there.
  state.pages = NotifyPages(static_cast<int>(state.options.size()), select);
  auto box = kpModal(size.rows, size.cols, title, Value(), Value(), Value(), oOwner, true);
  // The box holds these handlers, so a shared pointer inside them would keep the box alive through
  // itself.
  std::weak_ptr<kpcDlg> weakBox = box;
  // A button takes its own keys: those that reach the box come from its list
  // of lines, where a click (to copy rows) leaves the focus.
  box->onKeyboard = popups::KeyHandler([weakBox, &state](int code, const Value&) {
    auto b = weakBox.lock();
    if (!b) return;
    if (code == key::kEsc) {
      popups::PostClose(b->self());
    } else if ((code == key::kEnter || code == key::kSpace) && !state.options.empty()) {
      state.result = state.pages.first() + state.pages.focusPosition() - 1;  // the option last focused
      popups::PostClose(b->self());
    } else if (code == key::kTab || code == key::kShiftTab) {
      b->tabFocus(code == key::kTab);
    }
  });
  // Set before the session, whose constructor creates the window.
  box->titleBar = true;
  PopupSession session(box);
  // No window, as when the program is ending, answers like a cancel.
  if (!session.created()) return 0;
  const Value area = session.area();
  const double start = ShowLines(lines, area, size.cols);
  using popups::PopupButton;
  const popups::ButtonLook optionLook{Value(), "9.Courier", kButtonHeight};
  // Buttons are cols - 8 wide, which leaves the right-hand columns to the paging buttons at cols -
  // 6.
  for (int i = 1; i <= state.pages.buttons(); ++i) {
    const double row = start + 1.5 + 2 * (i - 1);
    state.optionButtons.push_back(PopupButton(area, row, 1.5, size.cols - 8, state.captionOf(state.pages.first() + i - 1),
                                              [&state, i, weakBox] {
                                                // first() is read at the click, not when the button
                                                // is made: with first() at 6, button 2 answers 7.
                                                state.result = i + state.pages.first() - 1;
                                                if (auto b = weakBox.lock()) popups::PostClose(b->self());
                                              },
                                              optionLook));
  }
  PopupButton(area, start + 1.5 + 2 * state.pages.buttons(), (size.cols - 9) / 2, 6, "Cancel", [&state, weakBox] {
    state.result = 0;
    if (auto b = weakBox.lock()) popups::PostClose(b->self());
  }, {1, Value(), kButtonHeight});
  const popups::ButtonLook pagingLook{Value(), Value(), kPagingHeight};
  state.moreUp = PopupButton(area, start + 3, size.cols - 6, 6.4, "More Up", [&state] {
    state.pages.pageUp();
    state.refresh();
  }, pagingLook);
  state.moreDown = PopupButton(area, start + 6, size.cols - 6, 6.4, "More Down", [&state] {
    state.pages.pageDown();
    state.refresh();
  }, pagingLook);
  // Needs both paging buttons to exist already, as it shows or hides each of them.
  state.refresh();
  session.show(state.optionButtons.empty() ? Value() : state.optionButtons[state.pages.focusPosition() - 1]->self());

  // Keys are examined before dispatch, which the session's own loops do not offer.
  for (;;) {
    Value mp1, mp2, target;
    int number = rt::AppEvent(mp1, mp2, target);
    if (number == event::kQuit) {
      // Posted again so that the thread's main loop still receives the quit.
      rt::PostAppEvent(number, mp1, mp2, target);
      return 0;
    }
    if (number == event::kNone) return 0;  // the main window's close, left to the thread's main loop
    if (number == event::kKeyboard) {
      const int code = rt::gui::WholeKey(mp1);
      if (popups::IsKey(mp1, key::kUp) || popups::IsKey(mp1, key::kDown)) {
        state.move(code == key::kUp);
      } else if (int option = state.hotOption(code); option != 0 && mp1.isNumber()) {
        state.result = option;
        // The hot key's event is turned into a close, so the dispatch and the test below end the
        // box with the answer set.
        number = event::kClose;
      }
    }
    rt::DispatchEvent(number, mp1, mp2, target);
    if (number == event::kClose) break;
  }
  // Takes the box down and gives the focus back before the caller gets the answer.
  session.end();
  return state.result;
}

std::vector<std::string> Options(const Value& aOptions) {
  if (!aOptions.isArray()) return {"Press Enter to Continue"};
  std::vector<std::string> options;
  // An option that is not a text becomes an empty caption but keeps its place, so the returned
  // numbers still match the caller's array.
  for (const Value& option : aOptions.array()->items) options.push_back(option.textOr(""));
  return options;
}

}  // namespace

int Notify(const Value& aText, const Value& aOptions, const Value& uOpt, const Value& oOwner) {
  RT_PROC("NOTIFY");
  const std::vector<std::string> lines = popups::NotifyLines(aText);
  const std::vector<std::string> options = Options(aOptions);
  popups::NotifySize size = popups::NotifyWindowSize(lines, options);
  const int count = static_cast<int>(options.size());
  // A fraction is cut, so 2.7 selects option 2; 0.5 passes the test, becomes 0 and is set to 1 by
  // NotifyPages.
  const int select = uOpt.isNumber() && uOpt.num() > 0 && uOpt.num() <= count ? static_cast<int>(uOpt.num()) : 1;
  const std::string title = count > 1 ? "Choose Option" : "Message Alert";
  // Widens a narrow box so that its title fits in the caption bar.
  size.cols = std::max(size.cols, popups::TitleColumns(title));
  return NotifyModal(lines, size, title, popups::MarkOptions(options), select, oOwner);
}
