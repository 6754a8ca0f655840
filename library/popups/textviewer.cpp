/*
 * Shows a text file read-only in a window sized from the desktop. The file is checked and read
 * before any window is built, so a failure ends in a notice alone. The close event and the button
 * both post an Esc key to the window, whose keyboard handler is the one place that sets the exit
 * flag. To open at the end, counting lines and finding a line's start use the same line-breaking
 * helper, so their numbers agree.
 */
#include "library/popups/textviewer.h"

#include <algorithm>
#include <memory>

#include "library/controls/librarydefaults.h"
#include "library/controls/multilineedit.h"
#include "library/controls/pushbuttons.h"
#include "library/popups/notify.h"
#include "library/popups/popupsession.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/os/files.h"

namespace popups {
namespace {

// Calls `line(start, length)` for each line of `text` broken at CR LF (or a
// lone LF) and every `width` characters; start counts from 0.
template <class F>
void ForEachLine(const std::string& text, int width, F line) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > at && text[end - 1] == '\r') --end;
    size_t length = end - at;
    // Runs at least once, so an empty line is reported with length 0. At width 250, 600 characters
    // give pieces of 250, 250 and 100.
    do {
      const size_t piece = std::min(length, static_cast<size_t>(width));
      line(at, piece);
      at += piece;
      length -= piece;
    } while (length > 0);
    // Skips the line break, which the pieces leave out; a final LF therefore adds no extra line.
    at = next;
  }
}

}  // namespace

int LineCount(const std::string& text, int width) {
  int count = 0;
  ForEachLine(text, width, [&count](size_t, size_t) { ++count; });
  return count;
}

int LineStart(const std::string& text, int line, int width) {
  int n = 0;
  int found = static_cast<int>(text.size()) + 1;
  ForEachLine(text, width, [&](size_t start, size_t) {
    if (++n == line) found = static_cast<int>(start) + 1;
  });
  return found;
}

}  // namespace popups

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kLineWidth = 250;
constexpr int kLinesShown = 15;

// Why `file` could not be read, its read's last error `code`: what stands at
// the name when it is no regular file, as the imports say of one chosen.
std::string WhyUnread(const std::string& file, int code) {
  if (code != rt::os::winerr::kNotRegularFile) return "It cannot be read: " + rt::DosErrorMessage(code);
  return rt::os::KindAt(file) == rt::os::EntryKind::kSocket ? "It is not a regular file (a socket or a device)"
                                                             : "It is not a regular file (a pipe or a device)";
}

}  // namespace

Value DispTxt(const std::string& cFS, const Value& lAtEnd) {
  RT_PROC("DISPTXT");
  const Value colours = kpSetColor();
  const rt::gui::Size desktop = rt::gui::AsWindow(rt::AppDesktop())->currentSize();
  const double cols = desktop.w / 10.1, rows = desktop.h / 25.0;
  if (!rt::File(cFS)) {
    Notify(Value(rt::NewArray({"File " + cFS + " not found"})));
    return Value();
  }
  const std::string text = rt::MemoRead(cFS);
  // An empty file and a failed read can both give an empty text, so the error code decides, and it
  // is taken right after the read.
  if (const int code = rt::FError(); code != rt::os::winerr::kNone) {
    Notify(Value(rt::NewArray({"Not shown: " + cFS, WhyUnread(cFS, code)})));
    return Value();
  }

  kpcDlgPtr window = kpModal(rows, cols, "  File " + cFS);
  bool exit = false;
  // The window stores the blocks made below; a shared pointer in them would keep the window alive
  // through itself.
  std::weak_ptr<kpcDlg> weakWindow = window;
  window->onClose = popups::ActionBlock([weakWindow] {
    if (auto w = weakWindow.lock()) popups::PostKey(w->self(), key::kEsc);
  });
  window->onKeyboard = popups::KeyHandler([&exit, weakWindow](int code, const Value&) {
    auto w = weakWindow.lock();
    // Keys are ignored while the window's lHandleKeys is off, including the Esc posted by the
    // close event and the button.
    if (w && w->lHandleKeys && (code == key::kEsc || code == key::kEnter)) exit = true;
  });
  popups::PopupSession session(window, colours.isArray() ? colours.array()->get(2) : Value());
  if (!session.created()) return Value();

  MleArgs args;
  args.nRow = 1.5;
  args.nCol = 2;
  args.nRowHt = rows - 2;
  args.nColWd = cols - 2.5;
  args.oParent = session.area();
  args.lEdit = false;
  args.cCompName = "10.Courier";
  args.lWrap = false;
  args.lHscroll = true;
  args.lVscroll = true;
  // Read-only, the text hands Enter on to the window.
  auto viewer = kpMle(args);
  viewer->setData(Value(text));
  if (lAtEnd.logicalOr(false)) {
    const int first = std::max(1, popups::LineCount(text, kLineWidth) - (kLinesShown - 1));
    viewer->setFirstChar(popups::LineStart(text, first, kLineWidth));
  }

  popups::PopupButton(session.area(), rows - 0.3, (cols - 7) / 2 + 1, 7, "[Esc] Exit", [weakWindow] {
    if (auto w = weakWindow.lock()) popups::PostKey(w->self(), key::kEsc);
  });
  session.show(viewer->self());
  session.runUntil([&exit] { return exit; });
  session.end();
  // True means the window was shown, even when the program's end closed it; the earlier returns
  // give NIL.
  return Value(true);
}
