#include "app/CallbackThread.h"

#include "controls/MainThread.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// What the worker and the main thread share. Everything handed over passes
// this lock, so the hand-over needs no ordering from the toolkit's queue.
struct TCallbackHandOver {
  std::mutex Lock;
  std::condition_variable Changed;
  TCallbackEvent Callback;
  bool StopRequested = false;
  bool BodyEnded = true;      // no body runs
  bool ReportWaiting = false;  // a report waits for the main thread
  bool ReportTaken = false;    // the main thread has run the callback
  std::string Text;
  int Code = 0;

  // On the main thread: runs the waiting report, unless it was given up.
  void Deliver() {
    std::string text;
    int code = 0;
    TCallbackEvent callback;
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (!ReportWaiting || StopRequested) return;
      ReportWaiting = false;
      text = Text;
      code = Code;
      callback = Callback;
    }
    if (callback) callback(text, code);
    {
      std::lock_guard<std::mutex> guard(Lock);
      ReportTaken = true;
    }
    Changed.notify_all();
  }
};

TCallbackThread::TCallbackThread(bool createSuspended, TCallbackEvent callback)
    : FCreateSuspended(createSuspended), FCallback(callback), FHandOver(std::make_shared<TCallbackHandOver>()) {
  FHandOver->Callback = std::move(callback);
}

TCallbackThread::~TCallbackThread() { Stop(); }

void TCallbackThread::Resume() {
  if (FThread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(FHandOver->Lock);
    FHandOver->BodyEnded = false;
  }
  try {
    FThread = std::thread([this, handOver = FHandOver] {
      try {
        Execute();
      } catch (...) {
      }
      {
        std::lock_guard<std::mutex> guard(handOver->Lock);
        handOver->BodyEnded = true;
      }
      handOver->Changed.notify_all();
    });
  } catch (...) {
    std::lock_guard<std::mutex> guard(FHandOver->Lock);
    FHandOver->BodyEnded = true;
    throw;
  }
}

void TCallbackThread::Terminate() {
  FTerminated = true;
  {
    std::lock_guard<std::mutex> guard(FHandOver->Lock);
    FHandOver->StopRequested = true;
  }
  FHandOver->Changed.notify_all();
  BreakOff();
}

void TCallbackThread::Stop() {
  Terminate();
  if (!FThread.joinable()) return;
  const auto ended = [this] { return FHandOver->BodyEnded; };
  std::unique_lock<std::mutex> lock(FHandOver->Lock);
  if (!FHandOver->Changed.wait_for(lock, kWorkerCleanupBound, ended)) {
    lock.unlock();
    BreakOffNow();
    lock.lock();
    if (!FHandOver->Changed.wait_for(lock, kWorkerStopBound - kWorkerCleanupBound, ended)) {
      std::fputs("Orvella2Upp: a worker did not end in time; the program ends now\n", stderr);
      std::fflush(stderr);
      std::_Exit(kForcedExitStatus);
    }
  }
  lock.unlock();
  FThread.join();
}

bool TCallbackThread::Finished() const {
  std::lock_guard<std::mutex> guard(FHandOver->Lock);
  return FHandOver->BodyEnded;
}

void TCallbackThread::Report(const std::string& text, int code) {
  FText = text;
  FCode = code;
  if (!MainLoopExists() || OnMainThread()) {
    if (FCallback) FCallback(FText, FCode);
    return;
  }
  std::unique_lock<std::mutex> lock(FHandOver->Lock);
  if (FHandOver->StopRequested) return;
  FHandOver->Text = FText;
  FHandOver->Code = FCode;
  FHandOver->ReportWaiting = true;
  FHandOver->ReportTaken = false;
  lock.unlock();
  // The call keeps the hand-over alive, also when the worker is gone by the
  // time the main thread runs it.
  PostToMainThread([handOver = FHandOver] { handOver->Deliver(); });
  lock.lock();
  FHandOver->Changed.wait(lock, [this] { return FHandOver->ReportTaken || FHandOver->StopRequested; });
  FHandOver->ReportWaiting = false;
}

