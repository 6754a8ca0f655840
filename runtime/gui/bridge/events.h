#pragma once
// Runtime event numbers. Program code sees events as (number, mp1, mp2, target).

namespace rt::gui::event {

constexpr int kNone = 0;
// Keyboard: mp1 the key code, mp2 NIL (or the control that posted it).
constexpr int kKeyboard = 1048580;
constexpr int kLbDown = 1048581;      // mp1 {x, y} in the target's pixels, y up
constexpr int kMbDown = 1048582;
constexpr int kRbDown = 1048583;
constexpr int kLbUp = 1048584;
constexpr int kMbUp = 1048585;
constexpr int kRbUp = 1048586;
constexpr int kLbDblClick = 1048587;
constexpr int kRbDblClick = 1048588;
constexpr int kActivate = 1048589;    // push button pressed, or Enter on it
constexpr int kMotion = 1048590;      // mp1 {x, y}
constexpr int kWheel = 1048591;       // mp1 {x, y}, mp2 {0, amount}: amount > 0 away from the user
constexpr int kSetInputFocus = 1048594;
constexpr int kKillInputFocus = 1048595;
constexpr int kPaint = 1048598;       // a repaint was asked for; nothing to do for retained drawing
constexpr int kResize = 1048599;      // mp1 old size {w, h}, mp2 new size
constexpr int kMove = 1048600;        // mp1 old position, mp2 new position
constexpr int kClose = 1048632;
constexpr int kQuit = 1048633;
// A popup window closed by a press outside it. Not kClose: the loops that
// wait for their window's close take any close for it.
constexpr int kPopupClosed = 1048634;
constexpr int kScroll = 1048640;      // mp1 {position, command}
constexpr int kSpinUp = 1048641;      // a spin button was stepped up by the user; mp1 the value
constexpr int kSpinDown = 1048642;    // stepped down
constexpr int kEndSpin = 1048643;     // the user let go of a spin button's arrow or step key; mp1 the value
constexpr int kItemMarked = 1048848;  // list: mp1 item number; menu: item position
constexpr int kItemSelected = 1048850;
constexpr int kSelected = 1048912;    // check, radio and three-state boxes: mp1 the new state
constexpr int kTabActivate = 1048913;
constexpr int kUser = 1048576 + 65536;  // first number free for the program's own events

}  // namespace rt::gui::event
