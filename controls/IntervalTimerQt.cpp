/*
 * Wraps a precise QTimer, whose active state serves as the enabled flag.
 */
#include "controls/IntervalTimer.h"

#include <QTimer>

namespace orvella {

struct TIntervalTimer::TImpl {
  QTimer Timer;
};

TIntervalTimer::TIntervalTimer() : FImpl(std::make_unique<TImpl>()) {
  // Long intervals would otherwise be allowed to drift by 5%.
  FImpl->Timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
}

TIntervalTimer::~TIntervalTimer() = default;

void TIntervalTimer::setInterval(int milliseconds) {
  const bool running = FImpl->Timer.isActive();
  FImpl->Timer.setInterval(milliseconds);
  // Restarting makes the new interval count from now.
  if (running) FImpl->Timer.start();
}

int TIntervalTimer::interval() const { return FImpl->Timer.interval(); }

void TIntervalTimer::setEnabled(bool enabled) {
  // Starting only an inactive timer keeps a running timer's count, because start() would restart
  // it.
  if (enabled && !FImpl->Timer.isActive()) FImpl->Timer.start();
  if (!enabled) FImpl->Timer.stop();
}

bool TIntervalTimer::enabled() const { return FImpl->Timer.isActive(); }

int TIntervalTimer::remainingTime() const { return FImpl->Timer.remainingTime(); }

}  // namespace orvella
