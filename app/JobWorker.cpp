/*
 * Runs a job body on a std::jthread and stops it in two timed stages. The shared TState is also
 * held by the thread's lambda. The thread records Ended under the state's mutex and signals
 * Changed, so Stop can wait with a timeout instead of a join that might never return. Stop joins
 * only once Ended has been seen.
 */
#include "app/JobWorker.h"

#include <cstdio>
#include <cstdlib>

namespace orvella {

TJobWorker::~TJobWorker() { Stop(); }

void TJobWorker::Start(TBody body, std::function<void()> breakOffNow) {
  FBreakOffNow = std::move(breakOffNow);
  {
    std::lock_guard<std::mutex> guard(FState->Lock);
    // Set before the thread exists, so Running reports true from the moment Start returns.
    FState->Ended = false;
  }
  try {
    FThread = std::jthread([state = FState, body = std::move(body)](std::stop_token stop) {
      try {
        // Exceptions from the body are swallowed here, so Ended is still set and Stop's wait can
        // end.
        body(stop);
      } catch (...) {
      }
      {
        std::lock_guard<std::mutex> guard(state->Lock);
        state->Ended = true;
      }
      state->Changed.notify_all();
    });
  } catch (...) {
    // The thread could not be made, so no body runs; Ended is restored before the error goes on to
    // the caller.
    std::lock_guard<std::mutex> guard(FState->Lock);
    FState->Ended = true;
    throw;
  }
}

void TJobWorker::RequestStop() {
  if (FThread.joinable()) FThread.request_stop();
}

void TJobWorker::Wait() {
  if (FThread.joinable()) FThread.join();
}

void TJobWorker::Stop() {
  if (!FThread.joinable()) return;
  FThread.request_stop();
  const auto ended = [this] { return FState->Ended; };
  std::unique_lock<std::mutex> lock(FState->Lock);
  // For example, a body that ends after 2 s is simply joined. Otherwise breakOffNow runs after
  // 3500 ms, and Stop waits the remaining 1500 ms.
  if (!FState->Changed.wait_for(lock, kWorkerCleanupBound, ended)) {
    // The lock is released while breakOffNow runs, so the body can take it to set Ended.
    lock.unlock();
    if (FBreakOffNow) FBreakOffNow();
    lock.lock();
    if (!FState->Changed.wait_for(lock, kWorkerStopBound - kWorkerCleanupBound, ended)) {
      std::fputs("Orvella2Upp: a worker did not end in time; the program ends now\n", stderr);
      std::fflush(stderr);
      // std::_Exit ends the process without running destructors or atexit handlers, so nothing the
      // body still uses is freed.
      std::_Exit(kForcedExitStatus);
    }
  }
  lock.unlock();
  FThread.join();
}

bool TJobWorker::Running() const {
  std::lock_guard<std::mutex> guard(FState->Lock);
  return !FState->Ended;
}

}  // namespace orvella
