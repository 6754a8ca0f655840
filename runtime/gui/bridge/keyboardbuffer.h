#pragma once
// The running thread's keyboard buffer, apart from its event queue: keys put
// there by program code (KEYBOARD) and read back with Inkey, the last key
// read, and the table of key hooks (SetKey). Each runtime thread has its own;
// nothing here is shared between threads.

#include "runtime/core/value.h"

namespace rt {

// KEYBOARD: empties the running thread's keyboard buffer, then puts `keys`
// into it: a text gives one key a byte (its Windows-1252 code), a number the
// key with that code. Other values only empty the buffer.
void Keyboard(const Value& keys);

// Inkey without waiting: removes and returns the oldest key of the running
// thread's buffer, which becomes the last key; 0 when the buffer is empty
// (the last key stays as it was).
int Inkey();

// The key Inkey returned last in the running thread, 0 before the first.
int LastKey();

// The hook registered for `key` in the running thread, or NIL. With a second
// argument it registers that block (NIL removes it) and returns the old one.
Value SetKey(int key);
Value SetKey(int key, const Value& block);

}  // namespace rt
