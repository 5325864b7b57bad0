// The one worker type of the program's jobs: a std::jthread whose body gets
// the thread's stop token, and a join that is bounded.
//
// Stopping (Stop, and the destructor) requests the stop, so that every
// std::stop_callback the body registered on its token runs at once (an FTP
// transfer is broken off there, leaving the body a short cleanup), and waits
// up to kWorkerCleanupBound for the body to end; then it calls the
// worker's break-off-now (every blocked call ends) and waits up to
// kWorkerStopBound in all. A body that still does not end ends the process
// with kForcedExitStatus: the alternatives are waiting without end or
// freeing what the body still uses.
//
//   TJobWorker worker;
//   worker.Start([&](std::stop_token stop) { ... }, [&] { ftp.BreakOff(); });
//   ...
//   worker.Stop();  // or let the destructor do it
//
// Threading: Start, Stop and the destructor on the owner's thread; Running
// from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace orvella {

inline constexpr std::chrono::milliseconds kWorkerStopBound{5000};
inline constexpr std::chrono::milliseconds kWorkerCleanupBound{3500};
// Never 0: the program's work did not end in order.
inline constexpr int kForcedExitStatus = 3;

class TJobWorker {
 public:
  using TBody = std::function<void(std::stop_token)>;

  TJobWorker() = default;
  ~TJobWorker();
  TJobWorker(const TJobWorker&) = delete;
  TJobWorker& operator=(const TJobWorker&) = delete;

  // Runs `body` on a thread of its own. `breakOffNow`, when given, is called
  // by Stop on the owner's thread when the body has not ended within
  // kWorkerCleanupBound. REQUIRES: no body started before. Raises
  // std::system_error when no thread can be made.
  void Start(TBody body, std::function<void()> breakOffNow = {});
  // Waits for the body's end without requesting the stop, and joins.
  void Wait();
  // Requests the stop without waiting.
  void RequestStop();
  // Requests the stop and joins within the bounds above. Idempotent.
  void Stop();
  // A body was started and has not ended.
  bool Running() const;

 private:
  struct TState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Ended = true;
  };
  std::shared_ptr<TState> FState = std::make_shared<TState>();
  std::function<void()> FBreakOffNow;
  std::jthread FThread;
};

}  // namespace orvella
