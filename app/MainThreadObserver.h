// The window's side of its jobs: what a job reports on its worker is
// carried to the main thread. Progress lines are posted to a handler there;
// the job's questions are shown as message boxes there while the job waits
// for the answer; results are posted with Post.
//
// Calls that reach the main thread after the observer is gone do nothing, so
// a window that is closing never meets a late report.
//
// Threading: construct and destroy on the main thread; Progress, Ask and
// Post from any thread.
#pragma once

#include "app/JobObserver.h"

#include <functional>
#include <memory>

namespace orvella {

class TMainThreadObserver : public TJobObserver {
 public:
  explicit TMainThreadObserver(std::function<void(const std::string&)> onProgress);
  ~TMainThreadObserver() override;
  TMainThreadObserver(const TMainThreadObserver&) = delete;
  TMainThreadObserver& operator=(const TMainThreadObserver&) = delete;

  void Progress(const std::string& line) override;
  // Shows the box through the program's presenter (Application.h), with the
  // program's title, and waits for its answer or for `stop`.
  TMessageButton Ask(TMessageIcon icon, const std::string& text, const TMessageButtons& buttons,
                     std::stop_token stop) override;

  // Runs `call` on the main thread, unless the observer is gone by then.
  void Post(std::function<void()> call);

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};

}  // namespace orvella
