#pragma once
// Notify: the common alert and choice box. Lines of text above a column of
// option buttons, five at a time with "More Up" and "More Down" paging and
// a "Cancel" button; an option is chosen by its button, by Enter on it or
// by its hot key (the caption's second character). The box's state lives
// in its call: boxes open in several threads at once never mix answers.

#include <string>
#include <vector>

#include "runtime/core/value.h"

// Shows aText (an array: one line per element, each replaced in the
// caller's array by its text form; a text: one line; anything else the
// line "Alert") with the options aOptions (not an array: the single option
// "Press Enter to Continue"; an empty array: "Cancel" only), the focus on
// option uOpt (a number from 1 to the options, else 1), owned by oOwner
// (NIL: the application window). Returns the chosen option's number, 0
// after Esc, closing or "Cancel".
int Notify(const rt::Value& aText = {}, const rt::Value& aOptions = {}, const rt::Value& uOpt = {},
           const rt::Value& oOwner = {});

namespace popups {

// The text form of every element of `aText` as Notify shows it, written
// back into the array; a text is one line, any other value "Alert".
std::vector<std::string> NotifyLines(const rt::Value& aText);

// Notify's window size in rows and columns for `lines` and the option
// captions as the caller gave them.
struct NotifySize {
  double rows = 0, cols = 0;
};
NotifySize NotifyWindowSize(const std::vector<std::string>& lines, const std::vector<std::string>& options);

// The captions as the buttons show them: with two or more options each
// caption that begins with neither "&" nor a blank gets "&" in front,
// unless it marks its hot key itself (MarksItsHotKey).
std::vector<std::string> MarkOptions(const std::vector<std::string>& options);

// Whether `caption` names its own hot key with "~" before it ("S~tay"):
// the program's own questions do, where two options begin alike.
bool MarksItsHotKey(const std::string& caption);

// True when `key` chooses the option whose (marked) caption is `caption`:
// the character after its "~" when it marks one, else its second
// character; in either case for a letter, exactly otherwise.
bool HotKeyMatches(const std::string& caption, int key);

// Which options the option buttons show, and where the focus goes.
class NotifyPages {
 public:
  // `options` options, the focus on option `select` (out of range: 1).
  NotifyPages(int options, int select);

  int buttons() const { return buttons_; }          // option buttons on a page: min(5, options)
  int first() const { return first_; }              // the option on the first button
  int focusPosition() const { return focus_; }      // page position of the focused option (1-based)
  bool pagingShown() const { return options_ > buttons_; }
  bool canPageUp() const { return first_ > 1; }
  bool canPageDown() const { return first_ + buttons_ <= options_; }

  // Up or Down from page position `from` (0: none focused): wraps within
  // a page that holds every option, else scrolls by one option and wraps
  // from the first option to the last page and back. Returns the new focus.
  int move(int from, bool up);
  // A whole page on or back, the last page kept full; the focus stays.
  void pageDown();
  void pageUp();

 private:
  int options_, buttons_, first_ = 1, focus_ = 1;
};

}  // namespace popups
