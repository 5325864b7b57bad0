// A call posted to the main thread: the toolkit's message loop runs it after
// what is already queued. What the workers use to reach the window.
//
// One implementation per toolkit: MainThreadQt.cpp, MainThreadWin32.cpp.
//
// Threading: any thread.
#pragma once

#include <functional>

namespace orvella {

// Whether the toolkit's application (and so a main thread with a message
// loop) exists.
bool MainLoopExists();

// Whether the caller runs on the main thread. REQUIRES: MainLoopExists().
bool OnMainThread();

// Queues `call` for the main thread's message loop. REQUIRES:
// MainLoopExists().
void PostToMainThread(std::function<void()> call);

}  // namespace orvella
