#pragma once
// KPUSERLOG's viewer: the user log, read-only, in a grid with one column per
// field, in a window of its own; the call returns when the window is closed.

#include "runtime/core/value.h"

// Opens the user log shared under the alias "log" (kpOpenDbf tells why when
// it cannot, and nothing more happens), notes the visit in the log, shows the
// last ten notes and waits for Esc, "Close" or the close box; then closes the
// log's work area. oAltParent: parent and owner (NIL: kpDlg's); nIcon: the
// window's icon (1); cTitle: "    View User Log", followed by the count of
// records.
void kpViewUserLog(const rt::Value& oAltParent = {}, const rt::Value& nIcon = {}, const rt::Value& cTitle = {});
