/*
 * Posts calls as heap-allocated functions sent in a message to the message window.
 */
#include "controls/MainThread.h"

#include "controls/Win32Support.h"

namespace orvella {

namespace {

// Must match the message number that messageWindowProc runs.
const UINT kPostedCall = WM_APP + 1;
const DWORD mainThread = GetCurrentThreadId();  // the thread that starts the program

}  // namespace

bool MainLoopExists() { return MessageWindow() != nullptr; }

bool OnMainThread() { return GetCurrentThreadId() == mainThread; }

void PostToMainThread(std::function<void()> call) {
  auto* posted = new std::function<void()>(std::move(call));
  // When posting succeeds, messageWindowProc takes ownership and frees the function; when it
  // fails, the function is freed here.
  if (!PostMessageW(MessageWindow(), kPostedCall, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

}  // namespace orvella
