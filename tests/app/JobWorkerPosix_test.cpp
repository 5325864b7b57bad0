// Stopping a job's worker: the stop request first (the body's stop
// callbacks run, leaving it a bounded cleanup); the worker's break-off-now
// when the body has not ended within kWorkerCleanupBound; and a body that
// ends neither way ends the program with a status that is never success.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/JobWorker.h"

namespace orvella {

namespace {

// A body that waits until one of the break-offs it listens to arrives.
class WaitingBody {
 public:
  WaitingBody(bool endsOnStop, bool endsOnBreakOffNow) : FEndsOnStop(endsOnStop), FEndsOnBreakOffNow(endsOnBreakOffNow) {
    worker.Start(
        [this](std::stop_token stop) {
          std::stop_callback onStop(stop, [this] {
            ++stops;
            if (FEndsOnStop) FEnd = true;
          });
          while (!FEnd) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        },
        [this] {
          ++breakOffsNow;
          if (FEndsOnBreakOffNow) FEnd = true;
        });
  }

  std::atomic<int> stops{0};
  std::atomic<int> breakOffsNow{0};
  TJobWorker worker;  // last: stopped before the counters go

 private:
  const bool FEndsOnStop;
  const bool FEndsOnBreakOffNow;
  std::atomic<bool> FEnd{false};
};

TEST(StoppingAWorker, EndsABodyThatTheStopEndsWithoutBreakingOffNow) {
  WaitingBody body(true, true);
  body.worker.Stop();
  EXPECT_FALSE(body.worker.Running());
  EXPECT_EQ(body.stops, 1);
  EXPECT_EQ(body.breakOffsNow, 0);
}

TEST(StoppingAWorker, BreaksOffNowABodyThatIsStillCleaningUp) {
  WaitingBody body(false, true);
  body.worker.Stop();
  EXPECT_FALSE(body.worker.Running());
  EXPECT_EQ(body.stops, 1);
  EXPECT_EQ(body.breakOffsNow, 1);
}

TEST(StoppingAWorker, WaitLetsTheBodyEndOnItsOwn) {
  std::atomic<bool> stopRequested{false};
  TJobWorker worker;
  worker.Start([&](std::stop_token stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stopRequested = stop.stop_requested();
  });
  worker.Wait();
  EXPECT_FALSE(worker.Running());
  EXPECT_FALSE(stopRequested);
}

TEST(StoppingAWorkerDeathTest, ThatNeverEndsEndsTheProgramWithAFailureStatus) {
  static_assert(kForcedExitStatus != 0, "a forced end is no success");
  EXPECT_EXIT(
      {
        WaitingBody body(false, false);
        body.worker.Stop();
      },
      testing::ExitedWithCode(kForcedExitStatus), "a worker did not end in time");
}

}  // namespace

}  // namespace orvella
