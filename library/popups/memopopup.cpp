/*
 * Shows a long text in a multi-line edit and writes it back when the user saves. kpPopMemo builds
 * the window, edit, indicator, buttons and optional timer, then runs the session until exit is
 * set. The handlers share one Memo: the edit's keys go through editKey first, the window's through
 * windowKey. Saving, cancelling, closing and the default time-out post Esc to the window, and
 * windowKey turns that into exit, while save records that the text is to be kept. The text is
 * fetched after the loop, before the session ends.
 */
#include "library/popups/memopopup.h"

#include <memory>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/multilineedit.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/popups/messagebox.h"
#include "library/popups/popupsession.h"
#include "library/util/kpctimer.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kCtrlS = 19;
constexpr int kCtrlW = 23;

// Compares the full number, fraction included, so 10015.76 does not match 10015; a value that is
// not a number matches nothing.
bool SameKey(const Value& a, const Value& b) { return a.isNumber() && b.isNumber() && a.num() == b.num(); }

std::string InsertState() { return rt::Set(rt::set::kInsert).logicalOr(true) ? "<Insert>" : "<Overwrite>"; }

// What the popup's handlers share while it is open.
struct Memo {
  // Window and edit are held weakly because they in turn own this Memo, through handlers or
  // directly; shared pointers here would keep them all alive.
  std::weak_ptr<kpcDlg> window;
  std::weak_ptr<kpcMle> edit;
  rt::GuiStaticPtr indicator;
  std::shared_ptr<kpcTimer2> timer;
  std::vector<std::weak_ptr<kpcPshBtn>> buttons;
  Value hotkeys, bTimeout;
  bool modal = true, message = false;
  bool exit = false, save = false;

  Value windowValue() const {
    auto w = window.lock();
    return w ? w->self() : Value();
  }
  void showInsertState() const {
    if (indicator) indicator->setCaption(Value(InsertState()));
  }
  void restartTimer() const {
    if (!timer) return;
    timer->terminate();
    timer->restart();
  }
  // The loop does not stop at a match, so two pairs for one key both run. The window is looked up
  // anew for each block, which gets NIL if the window is gone by then.
  void runHotkeys(const Value& key) const {
    if (!hotkeys.isArray()) return;
    auto e = edit.lock();
    for (const Value& pair : hotkeys.array()->items)
      if (pair.isArray() && SameKey(pair.array()->get(1), key))
        rt::Eval(pair.array()->get(2), windowValue(), e ? e->self() : Value(), modal);
  }

  // The window's key handler (popkeys).
  void windowKey(const Value& key) {
    // Hot keys run first, whatever the key, so a pair for Esc also runs when the Esc posted by a
    // save or a time-out arrives.
    runHotkeys(key);
    if (popups::IsKey(key, key::kEsc)) exit = true;
    if (popups::IsKey(key, key::kIns)) {
      rt::Set(rt::set::kInsert, !rt::Set(rt::set::kInsert).logicalOr(true));
      showInsertState();
    }
    if (SameKey(key, Value(popups::kMemoTimeOutKey))) timedOut();
  }

  void timedOut() const {
    auto e = edit.lock();
    // The block takes the place of the closing: no Esc is posted after it, so the window stays
    // open unless the block ends it.
    if (bTimeout.isBlock()) return void(rt::Eval(bTimeout, windowValue(), e ? e->self() : Value(), modal));
    if (message) kpQmsg("Time Out", {}, {}, {}, {}, {}, {}, {}, {}, {}, modal ? windowValue() : Value());
    popups::PostKey(windowValue(), key::kEsc);
  }

  // The edit's key handler (mlekeys), for every key the edit gets: each
  // one restarts the time-out, whatever the typing mode.
  bool editKey(const Value& key) {
    restartTimer();
    const int code = rt::gui::WholeKey(key);
    // In view mode these keys set save as well, but kpPopMemo heeds it only for an editable text,
    // so there they just close.
    if (code == kCtrlS || code == kCtrlW) {
      save = true;
      popups::PostKey(windowValue(), key::kEsc);
      return true;
    }
    if (code == key::kTab && !buttons.empty()) {
      if (auto first = buttons.front().lock()) rt::SetAppFocus(first->self());
      return true;
    }
    return false;
  }
};

// The memo's edit: its key handler sees every key first.
class MemoEdit : public kpcMle {
 public:
  MemoEdit(const MleArgs& args, std::shared_ptr<Memo> memo) : kpcMle(args), memo_(std::move(memo)) {}
  // A key for which editKey returns true does not reach the base class; once released() has
  // dropped the memo, keys go straight there.
  void keyboard(const Value& key) override {
    if (!memo_ || !memo_->editKey(key)) kpcMle::keyboard(key);
  }

 protected:
  void released() override {
    memo_.reset();
    kpcMle::released();
  }

 private:
  std::shared_ptr<Memo> memo_;
};

kpcDlgPtr MemoWindow(bool modal, const Value& nRows, const Value& nCols, const Value& cTitle, const Value& nRowAdj,
                     const Value& nColAdj, const Value& nIcon, const Value& oOwner, const Value& lOvdPx) {
  if (modal) return kpModal(nRows, nCols, cTitle, nRowAdj, nColAdj, Value(), oOwner, lOvdPx);
  kpcDlgPtr window = kpDlg(nRows, nCols, cTitle, oOwner, oOwner, Value(), nRowAdj, nColAdj, Value(), lOvdPx);
  window->icon = nIcon.intOr(0);
  return window;
}

}  // namespace

bool kpPopMemo(const Value& nRows, const Value& nCols, const Value& bLink, const Value& cMode, const Value& cTitle,
               const Value& lGoBottom, const Value& nRowAdj, const Value& nColAdj, const Value& cCompname,
               const Value& lWrap, const Value& lHscroll, const Value& lVscroll, const Value& lModal,
               const Value& nIcon, const Value& oOwner, const Value& aHotkeys, const Value& nTimeOut,
               const Value& lMsg, const Value& nDisBgClr, const Value& nBgClr, const Value& bTimeout,
               const Value& lOvdPx) {
  RT_PROC("KPPOPMEMO");
  const bool pixels = !lOvdPx.logicalOr(false) && IsPixelMode(kpSetCoords().textOr("rc"));
  const bool edit = !(cMode == Value("view"));
  auto memo = std::make_shared<Memo>();
  memo->modal = lModal.logicalOr(true);
  memo->message = lMsg.logicalOr(false);
  memo->hotkeys = aHotkeys;
  memo->bTimeout = bTimeout;
  rt::Set(rt::set::kInsert, true);

  kpcDlgPtr window = MemoWindow(memo->modal, nRows, nCols, cTitle, nRowAdj, nColAdj, nIcon, oOwner, lOvdPx);
  memo->window = window;
  window->onClose = popups::ActionBlock([memo] { popups::PostKey(memo->windowValue(), key::kEsc); });
  window->onKeyboard = popups::KeyHandler([memo](int, const Value& key) { memo->windowKey(key); });
  popups::PopupSession session(window, Value(-2), memo->modal);
  if (!session.created()) return false;
  if (!memo->modal) {
    // Equal minimum and maximum sizes prevent resizing; the window must exist before its size can
    // be read.
    Value size = rt::NewArray({window->currentSize().w, window->currentSize().h});
    window->setMinSize(size);
    window->setMaxSize(size);
  }
  double rows = nRows.numOr(0), cols = nCols.numOr(0);
  if (pixels) {
    rt::gui::Size area = window->drawingArea->currentSize();
    rows = area.h / kRowPixels;
    cols = area.w / kColumnPixels;
  }
  const Value area = session.area();

  MleArgs args;
  args.nRow = 2;
  args.nCol = 1;
  // With 20 rows the edit is 17 high and ends at row 19, where the indicator sits, with the
  // buttons at 19.5.
  args.nRowHt = rows - 3;
  args.nColWd = cols;
  args.oParent = area;
  args.lEdit = edit;
  args.cCompName = cCompname;
  args.lWrap = lWrap;
  args.lHscroll = lHscroll;
  args.lVscroll = lVscroll;
  args.nDisBgClr = nDisBgClr;
  args.nBgClr = nBgClr;
  // rows and cols are in grid units by now, so the edit must not take them for pixels.
  args.lOvdPx = true;
  auto mle = std::make_shared<MemoEdit>(args, memo);
  mle->dataLink = bLink;
  mle->bInsKey = popups::ActionBlock([memo] { memo->showInsertState(); });
  mle->create();
  mle->setData();
  memo->edit = mle;
  if (lGoBottom.logicalOr(false)) mle->goToEnd();

  memo->indicator = kpSay(rows - 1, 4, edit ? InsertState() : " ", area, 9, "l", Value(), "9.MS Sans Serif", Value(),
                          edit, true);
  const double row = rows - 0.5;
  if (edit) {
    // With 60 columns the first button starts at (60 - 16 - 4) / 2 + 1 = 21 and the second at 33,
    // leaving a gap of 4.
    const double first = (cols - 8 * 2 - 4) / 2 + 1;
    memo->buttons.push_back(popups::PopupButton(area, row, first, 8, "Ctrl-S = Save", [memo] {
      memo->save = true;
      popups::PostKey(memo->windowValue(), key::kEsc);
    }, {1}));
    memo->buttons.push_back(popups::PopupButton(area, row, first + 12, 8, "Esc=Cancel",
                                                [memo] { popups::PostKey(memo->windowValue(), key::kEsc); }, {3}));
  } else {
    memo->buttons.push_back(popups::PopupButton(area, row, (cols - 6) / 2 + 1, 6, "OK",
                                                [memo] { popups::PostKey(memo->windowValue(), key::kEsc); }));
  }
  if (nTimeOut.isNumber() && nTimeOut.num() > 0) {
    // The timer's block only posts a key, so the time-out is handled in the window's key handler
    // like other input; the weak pointer makes it do nothing once the window is gone.
    std::weak_ptr<kpcDlg> target = window;
    memo->timer = kpTimerEvent(nTimeOut.num(), popups::ActionBlock([target] {
                                 if (auto w = target.lock())
                                   popups::PostKey(w->self(), Value(popups::kMemoTimeOutKey));
                               }));
  }
  session.show(mle->self());
  session.runUntil([memo] { return memo->exit; });
  bool saved = false;
  if (edit && memo->save) {
    // Stores the text through the data link, which must happen while the edit still exists, so
    // before session.end().
    mle->getData();
    saved = true;
  }
  // The timer goes before the window, and a time-out it posted before it went
  // finds no handler (the session disarms the window): nothing reaches the
  // window once it is destroyed.
  if (memo->timer) memo->timer->destroy();
  memo->timer.reset();
  session.end();
  return saved;
}
