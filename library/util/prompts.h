#pragma once
// The questions the utilities ask the user. The runtime's message box and
// file dialog answer them until the program puts in the library's popups
// at start (UsePopupPrompts, library/popups/popupprompts.h), which sit above
// the utilities; tests put in their own. Safe from any thread.

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/value.h"

namespace util {

// What a box's caller gives besides its text. NIL (0 for the focus) leaves
// the box's own choice.
struct BoxLook {
  rt::Value owner;
  rt::Value colours;  // {foreground, background}
  rt::Value icon;     // a system icon number; a question box shows its one icon for any
  int focus = 0;      // the option or button that has the focus first, from 1
  rt::Value rowAdj, colAdj;  // rows down and columns right of its centred place
  rt::Value widthAdj;        // columns added to its width
};

// White on red: the colours of a box that warns.
rt::Value WhiteOnRed();

struct Prompts {
  // Shows `lines` with `options` (the runtime's box takes up to three); the
  // chosen option's number (from 1), 0 when the box is closed.
  std::function<int(const std::vector<std::string>& lines, const std::vector<std::string>& options)> notify;
  // Asks for a file name under `prompt`; "" when the user gives none.
  std::function<std::string(const std::string& prompt)> getName;
  // Asks `question`; true for yes.
  std::function<bool(const std::string& question)> yesNo;
  // Tells the user `lines` for `seconds` (0: until the box is closed). When
  // empty, Message goes through `notify` with the one option "OK".
  std::function<void(const std::vector<std::string>& lines, double seconds)> message;
  // The three boxes as their caller's look says. Each one left empty is
  // answered by its plain form above, without the look.
  std::function<int(const std::vector<std::string>& lines, const std::vector<std::string>& options,
                    const BoxLook& look)>
      notifyWithLook;
  std::function<void(const std::vector<std::string>& lines, double seconds, const BoxLook& look)> messageWithLook;
  std::function<bool(const std::vector<std::string>& lines, const BoxLook& look)> yesNoWithLook;
};

// The prompts in force.
Prompts CurrentPrompts();
// Puts `prompts` in force and returns the ones before.
Prompts SetPrompts(Prompts prompts);

// Notify of the popups: `lines` and the options; the chosen option's number.
int Notify(const std::vector<std::string>& lines, const std::vector<std::string>& options = {"OK"},
           const BoxLook& look = {});
// kpMsg of the popups: tells the user `lines` for `seconds` (0: until closed).
void Message(const std::vector<std::string>& lines, double seconds = 0, const BoxLook& look = {});
// kpYesNo of the popups: asks `lines`; true for yes.
bool YesNo(const std::vector<std::string>& lines, const BoxLook& look = {});

}  // namespace util
