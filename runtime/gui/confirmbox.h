#pragma once
// The runtime's message box. The calling runtime thread waits for the
// answer; while the box is up no other window of the process takes input.

#include <string>

#include "runtime/core/value.h"

namespace rt {

namespace confirm {
// Button sets.
constexpr int kOk = 0;
constexpr int kOkCancel = 1;
constexpr int kAbortRetryIgnore = 2;
constexpr int kYesNoCancel = 3;
constexpr int kYesNo = 4;
constexpr int kRetryCancel = 5;
// Styles: the icon, added to other style bits that change nothing here.
constexpr int kIconStop = 16;
constexpr int kIconQuestion = 32;
constexpr int kIconWarning = 48;
constexpr int kIconInformation = 64;
// Answers: the button pressed.
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerAbort = 3;
constexpr int kAnswerRetry = 4;
constexpr int kAnswerIgnore = 5;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
}  // namespace confirm

// Shows `text` (CR or CR LF break lines) under `title` with the button set
// and style given, centred on `owner` (a window; NIL: the desktop), and
// returns the pressed button. Closing the box answers Cancel where the set
// has it, else the set's last button, and so does the program's end, which
// closes it or shows none (QuitPending). 0 when no box could be shown.
int ConfirmBox(const Value& owner, const std::string& text, const std::string& title,
               int buttons = confirm::kOk, int style = 0);

}  // namespace rt
