#pragma once
// MyInkey: the keyboard poll of code that waits in a loop in a thread that
// owns windows, with the key codes of a text-mode program; and the Alt+letter
// test.

#include "runtime/core/value.h"

// Waits up to pnTime seconds (0: a day; not a number: one short look of at
// most 2 hundredths; negative: no look at all) for a key, handing every other
// event to its event block (SetAppEvent) or window. Returns the key's classic
// code (Up 5, PgDn 3, F2 -1, Alt+Q 272, characters and Esc as they are) or 0.
// A key from the keyboard buffer (KEYBOARD) comes first. Codes 1 to 255
// become the last key (LastKey). A hook set with SetKey for the code runs with
// ("MyInkey", 1011, "RV", a Get whose buffer is the key's character) unless an
// event block ran during the call. The wait is measured on the monotonic
// clock, however many events come. A quit ends the wait at once (0) and
// stays in the queue for the thread's own loop (rt::QuitPending).
int MyInkey(const rt::Value& pnTime = {});

// True for the runtime codes of Alt+A to Alt+Z (327745 to 327770).
bool kpIsAlt(const rt::Value& nKey);
