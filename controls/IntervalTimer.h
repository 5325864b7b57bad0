// A main-thread timer: an interval in milliseconds and an enabled flag.
// Enabling a running timer does not restart its count; changing the interval
// of a running timer does. OnTimer comes on the main thread.
//
// One implementation per toolkit: IntervalTimerQt.cpp, IntervalTimerWin32.cpp.
//
// Threading: main thread only.
#pragma once

#include <functional>
#include <memory>

namespace orvella {

class TIntervalTimer {
 public:
  TIntervalTimer();
  ~TIntervalTimer();
  TIntervalTimer(const TIntervalTimer&) = delete;
  TIntervalTimer& operator=(const TIntervalTimer&) = delete;

  void setInterval(int milliseconds);
  int interval() const;
  void setEnabled(bool enabled);
  bool enabled() const;
  // Milliseconds until the next tick (-1 when disabled).
  int remainingTime() const;

  std::function<void()> OnTimer;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace orvella
