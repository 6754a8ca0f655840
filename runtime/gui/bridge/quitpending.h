#pragma once
// Whether the program's end has reached the running thread and waits in its
// queue: the queue counts the quit events posted to it and not yet taken.

namespace rt {

// Whether the quit event waits in the running thread's queue: the program is
// ending. A wait that sees it ends at once and leaves it there for the
// thread's own loop, which ends on it.
bool QuitPending();

}  // namespace rt
