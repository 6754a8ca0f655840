#pragma once
// Whether the program's end has reached the running thread and waits in its
// queue. The quit event is counted as it is posted to a queue and taken from
// it (eventqueue.cpp), so the queue's class need not know.

namespace rt {

// Whether the quit event waits in the running thread's queue: the program is
// ending. A wait that sees it ends at once and leaves it there for the
// thread's own loop, which ends on it.
bool QuitPending();

}  // namespace rt
