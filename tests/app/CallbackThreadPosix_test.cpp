// Stopping a worker: BreakOff first, leaving the body a bounded cleanup;
// BreakOffNow when the body has not ended within kWorkerCleanupBound; and a
// body that ends neither way ends the program with a status that is never
// success.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/CallbackThread.h"

namespace {

// A body that waits until one of the break-offs it listens to arrives.
class WaitingWorker final : public TCallbackThread {
 public:
  WaitingWorker(bool endsOnBreakOff, bool endsOnBreakOffNow)
      : TCallbackThread(true, nullptr), FEndsOnBreakOff(endsOnBreakOff), FEndsOnBreakOffNow(endsOnBreakOffNow) {
    Resume();
  }
  ~WaitingWorker() override { Stop(); }

  std::atomic<int> breakOffs{0};
  std::atomic<int> breakOffsNow{0};

 protected:
  void Execute() override {
    while (!FEnd) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void BreakOff() override {
    ++breakOffs;
    if (FEndsOnBreakOff) FEnd = true;
  }
  void BreakOffNow() override {
    ++breakOffsNow;
    if (FEndsOnBreakOffNow) FEnd = true;
  }

 private:
  const bool FEndsOnBreakOff;
  const bool FEndsOnBreakOffNow;
  std::atomic<bool> FEnd{false};
};

TEST(StoppingAWorker, EndsABodyThatBreakOffEndsWithoutBreakingOffNow) {
  WaitingWorker worker(true, true);
  worker.Stop();
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(worker.breakOffs, 1);
  EXPECT_EQ(worker.breakOffsNow, 0);
}

TEST(StoppingAWorker, BreaksOffNowABodyThatIsStillCleaningUp) {
  WaitingWorker worker(false, true);
  worker.Stop();
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(worker.breakOffs, 1);
  EXPECT_EQ(worker.breakOffsNow, 1);
}

TEST(StoppingAWorkerDeathTest, ThatNeverEndsEndsTheProgramWithAFailureStatus) {
  static_assert(kForcedExitStatus != 0, "a forced end is no success");
  EXPECT_EXIT(
      {
        WaitingWorker worker(false, false);
        worker.Stop();
      },
      testing::ExitedWithCode(kForcedExitStatus), "a worker did not end in time");
}

}  // namespace
