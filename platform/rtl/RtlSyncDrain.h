#pragma once
// A drain of the synchronised calls for the window that owns the main thread's message loop.
#include "RtlThread.h"

namespace dozo {

// As CheckSynchronize, but a call that throws does not stay silent on the main thread: its
// exception still goes back to the waiting caller, and it is raised here as well once the call is
// marked done, so the window draining the queue can show it and its loop goes on. The calls still
// queued behind it run at the next drain.
bool CheckSynchronizeRaising(int timeoutMs = 0);

}  // namespace dozo
