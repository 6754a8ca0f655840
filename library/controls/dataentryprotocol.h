#pragma once
// The protocol every field of a data-entry window follows (the single-line
// field, the check box, the memo): it reads the window's mode and options,
// sets its focused field, pauses and restarts its inactivity timer, and posts
// Esc (cancel) and PgDn (save) to it; the window's ring (oNext, oPrev,
// lLastGet) carries the focus both ways. The valid block says whether the
// focus may leave a field, the when block whether a field takes it.

#include <memory>
#include <string>

#include "library/window/dataentrywindow.h"
#include "runtime/core/value.h"
#include "runtime/gui/window.h"

// The pseudo-key of a focus move by a mouse click on a memo.
constexpr double kClickKey = 1001.5;
// The colours of the fields.
constexpr long long kBlack = 16777216;
constexpr long long kViewBackground = -2;
constexpr long long kEntryBackground = -47;

class DataEntryMember : public DataEntryField {
 public:
  rt::Value bValid;       // (field, key) → may the focus leave; key 0 for a click
  rt::Value bWhen;        // (field, key) → may the field take the focus arriving with key
  rt::Value bDefVal;      // kept for the application; no behaviour
  rt::Value aHotKeys;     // {key, block} pairs; the block gets the field
  rt::Value aHelpmsg;     // {status panel, help text} or NIL
  rt::Value aRCC;         // {row, first column, last column} for the scroll area
  rt::Value oScrArea;     // the scroll area that keeps the field in view, or NIL
  bool lValidOnClick = true;  // a click here first runs the focused field's valid block

  // The owning window; null once it is gone.
  virtual std::shared_ptr<kpcDEwin> parentDlg() const = 0;
  // The field as a runtime control.
  virtual rt::gui::Window& control() = 0;
  // The field's list or calendar shows (a refused validation then leaves the focus there).
  virtual bool listVisible() const { return false; }

  // How a field answers a focus move that arrives with nKey.
  enum class Arrival {
    Taken,    // it took the focus
    Refused,  // its when block refused: the move goes on along the ring
    Ignored,  // nothing happens (the field's mode rules)
  };
  // ReceiveFocus: the field's answer, then, while fields refuse, the move
  // goes on in the key's direction: forward past the last field with the
  // window's lEnterOn posts PgDn (save). It stops after one circuit, with
  // the focus where it was. Returns this field's own answer.
  Arrival receiveFocus(double nKey, const rt::Value& aPos = {});

  // Blanks the help panel (clrHelp).
  void clrHelp();

  // The ring keys, as the window's options allow them: PgDn (save), Enter
  // (with lEnterOn), Tab (lTabOn), Down (lEnterOn) forward, Shift+Tab (lTabOn)
  // and Up (lEnterOn) back. The field's text is settled and validated first;
  // a refusing valid block keeps the focus here. Enter on the last field
  // saves, and so does Tab with both lEnterOn and lTabLikeEnter; every other
  // move wraps along the ring. False for any other key.
  bool ringKey(int nKey);

 protected:
  // This field's own answer to a focus move (its when block and its mode).
  virtual Arrival arrive(double nKey, const rt::Value& aPos) = 0;
  // Settles the text before the focus leaves by a ring key; false stops the
  // key without a word.
  virtual bool readyToLeave() { return true; }
  // Runs before a ring key posts to the window (the lose-focus action).
  virtual void leave() {}
  // True when bWhen is no block or answers true for (field, nKey).
  bool whenAllows(double nKey);
  // True when bValid is no block or answers true for (field, nKey).
  bool validates(double nKey);

  bool inViewMode() const;
  // Evaluates the hot-key blocks bound to nKey, in order, with the timer
  // paused; true when one was bound (nothing when there are none).
  bool runHotKeys(double nKey);
  // Posts the key to the window as a keyboard event (no second parameter).
  void postToWindow(int nKey);
  void restartTimer();
  // Ins: the insert switch (SET 29) flips, then the window's bInsKey runs.
  void toggleInsertMode();
  // Evaluates the window's bInsKey when it is a block.
  void runInsKey();
  // Shows the help text in its panel.
  void showHelp();
  // Asks the scroll area to bring the field into view.
  void bringIntoView();
  // The window's focused field takes the input focus back.
  void focusBackToActive();
  // The field holds the window's focus (oActvGet).
  bool isActive() const;
  void becomeActive();
  // The click rule: true when the window's focused field lets the focus go
  // (no valid block, lValidOnClick false here, or its block answers true for
  // key 0); otherwise it takes the focus back, unless its list shows.
  bool activeFieldLetsGo();

  // What a press on the field comes to.
  enum class Press {
    InViewMode,  // the help text shows (with the window's lViewModeHelp); the field does the rest
    OnActive,    // on the window's focused field: the press is the control's
    Moved,       // the focus moved here (receiveFocus with nKey and aPos)
    Refused,     // the focus stays where it was (or went back there)
  };
  // The press protocol of a field that is `editableNow`.
  Press press(bool editableNow, double nKey, const rt::Value& aPos = {});
  // Focus gained: an editable field becomes the window's focused field,
  // comes into view, shows `hilite` and, outside view mode, its help text.
  // For a field that is not editable, outside view mode, the focused field
  // takes the focus back. False when the field is not editable.
  bool focusGained(bool editableNow, const rt::Value& hilite);
  // Sets the protocol's members to NIL (the field's destroy): blocks that
  // refer back to the field or its window no longer keep them alive.
  void clearMembers();
};

// A colour pair {foreground, background} from a field's argument: an array
// of two with NIL elements taking black and `background`; a number, when
// `numberIsBackground`, the background alone; anything else the default pair.
rt::Value ColourPair(const rt::Value& given, long long background, bool numberIsBackground);

// Sets a colour pair on a field: foreground and background, or, for the
// view pair of a field that is not editable, the disabled background too
// (the runtime's read-only edits show the normal one).
void ShowColours(rt::gui::Window& field, const rt::Value& pair, bool viewPair);

// The data-entry member `value` holds, or null.
DataEntryMember* AsDataEntryMember(const rt::Value& value);
