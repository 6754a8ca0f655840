#pragma once
// Waits that keep the running thread's windows live, and the dropping of
// input that is waiting. They work on the running thread's event queue only.
// A quit ends a wait at once and stays in the queue for the thread's own loop.

#include "runtime/core/value.h"

// Drops the keyboard and mouse input waiting for the running thread (also
// input the Qt thread has seen but not yet handed over); events the program
// posted stay queued.
void kpMtQ();

// Waits n hundredths of a second, handing every event that comes meanwhile
// to its window. Returns at once for n <= 0. Raises an argument error for a
// non-numeric n.
void kpPause(const rt::Value& n);

// Waits until a keyboard event is next in the queue (it stays there for the
// caller) or nTimeout hundredths have passed (NIL or 0: no limit); other
// events meanwhile go to their windows.
void kpKeyPause(const rt::Value& nTimeout = {});

// Waits n hundredths of a second without looking at the queue (no event is
// taken or handed on), ending at once when the program's end reaches the
// thread (QuitPending): its quit, or a close that ends it, which the user
// would otherwise wait out.
void WaitUnlessEnding(double hundredths);

// True while the clock (Seconds) is still before nEnd, for a wait that began
// at nBeg; a clock below nBeg has passed midnight and counts 86400 more.
bool timeChk(double nBeg, double nEnd);
// As timeChk, and always true when nEnd <= 0.
bool timeChk2(double nBeg, double nEnd);
