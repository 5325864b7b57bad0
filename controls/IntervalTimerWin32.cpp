/*
 * Keeps the interval, the running flag and the time of the last start or tick. A system timer is
 * set on the message window, and messageWindowProc casts the timer id back to Tick to run it.
 */
#include "controls/IntervalTimer.h"

#include "controls/Win32Support.h"

namespace orvella {

// The timer ticks through the message window: its id is the address of the
// function that runs the tick.
struct TIntervalTimer::TImpl {
  int Interval = 0;
  bool Running = false;
  ULONGLONG Started = 0;
  std::function<void()> Tick;

  // Each object's Tick has its own address, so each timer id is unique for as long as the object
  // lives.
  UINT_PTR id() const { return reinterpret_cast<UINT_PTR>(&Tick); }
  void start() {
    Running = true;
    Started = GetTickCount64();
    // Calling SetTimer again with the same id replaces that timer, so a changed interval counts
    // from now.
    SetTimer(MessageWindow(), id(), UINT(Interval), nullptr);
  }
  void stop() {
    Running = false;
    KillTimer(MessageWindow(), id());
  }
};

TIntervalTimer::TIntervalTimer() : FImpl(std::make_unique<TImpl>()) {
  FImpl->Tick = [this] {
    // Resetting Started on each tick makes remainingTime count from the last tick.
    FImpl->Started = GetTickCount64();
    if (OnTimer) OnTimer();
  };
}

TIntervalTimer::~TIntervalTimer() {
  if (FImpl->Running) FImpl->stop();
}

void TIntervalTimer::setInterval(int milliseconds) {
  FImpl->Interval = milliseconds;
  if (FImpl->Running) FImpl->start();
}

int TIntervalTimer::interval() const { return FImpl->Interval; }

void TIntervalTimer::setEnabled(bool enabled) {
  if (enabled && !FImpl->Running) FImpl->start();
  if (!enabled && FImpl->Running) FImpl->stop();
}

bool TIntervalTimer::enabled() const { return FImpl->Running; }

int TIntervalTimer::remainingTime() const {
  if (!FImpl->Running) return -1;
  const ULONGLONG elapsed = GetTickCount64() - FImpl->Started;
  // With an interval of 1000 and 300 elapsed the result is 700; with 1200 elapsed it is 0.
  return elapsed >= ULONGLONG(FImpl->Interval) ? 0 : int(ULONGLONG(FImpl->Interval) - elapsed);
}

}  // namespace orvella
