#pragma once
// What the grid's cell editing asks of the popups: the short note shown when
// a record cannot be locked (kpQmsg), and the memo popup a memo cell opens
// (kpPopMemo). Tests put in their own. Safe from any thread.

#include <functional>
#include <string>

#include "runtime/core/value.h"

namespace grid {

// The memo popup's arguments as the cell editing hands them on.
struct MemoPopup {
  rt::Value rows, cols;   // size in rows and columns
  rt::Value dataLink;     // reads (no argument) and stores (a text) the memo
  std::string mode;       // "edit" or "view"
  rt::Value title;        // the column's caption
  rt::Value goEnd;        // open at the end of the text
  rt::Value rowAdj, colAdj, font, modal, icon, owner, lOvdPx;
};

struct Services {
  // Shows `text` for a moment, owned by `owner` (kpQmsg).
  std::function<void(const std::string& text, const rt::Value& owner)> note;
  // Opens the memo popup and returns when it closes (kpPopMemo); empty: a
  // memo cell opens nothing (its lock is released).
  std::function<void(const MemoPopup& popup)> popMemo;
};

// The services in force; putting others in force returns the ones before.
Services CurrentServices();
Services SetServices(Services services);

}  // namespace grid
