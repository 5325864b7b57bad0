#include "app/MainThreadObserver.h"

#include "app/Application.h"
#include "controls/MainThread.h"

#include <condition_variable>
#include <mutex>

namespace orvella {

// What the posted calls share with the observer; `Alive` is read and
// written on the main thread only.
struct TMainThreadObserver::TState {
  bool Alive = true;
  std::function<void(const std::string&)> OnProgress;
};

namespace {

// One question's hand-over between the job and the main thread.
struct TQuestion {
  std::mutex Lock;
  std::condition_variable_any Answered;
  bool Done = false;
  bool GivenUp = false;
  TMessageButton Answer = TMessageButton::Ok;
};

}  // namespace

TMainThreadObserver::TMainThreadObserver(std::function<void(const std::string&)> onProgress)
    : FState(std::make_shared<TState>()) {
  FState->OnProgress = std::move(onProgress);
}

TMainThreadObserver::~TMainThreadObserver() { FState->Alive = false; }

void TMainThreadObserver::Post(std::function<void()> call) {
  PostToMainThread([state = FState, call = std::move(call)] {
    if (state->Alive) call();
  });
}

void TMainThreadObserver::Progress(const std::string& line) {
  PostToMainThread([state = FState, line] {
    if (state->Alive && state->OnProgress) state->OnProgress(line);
  });
}

TMessageButton TMainThreadObserver::Ask(TMessageIcon icon, const std::string& text, const TMessageButtons& buttons,
                                        std::stop_token stop) {
  const TMessageButton fallback = buttons.empty() ? TMessageButton::Ok : buttons.back();
  auto question = std::make_shared<TQuestion>();
  PostToMainThread([state = FState, question, icon, text, buttons] {
    {
      std::lock_guard<std::mutex> guard(question->Lock);
      if (question->GivenUp || !state->Alive) return;
    }
    const TMessageButton answer = ShowMessageBox(icon, kApplicationTitle, text, buttons);
    // Notified under the lock: the job sees the answer only once this thread
    // is done with the question, which the job may then destroy.
    std::lock_guard<std::mutex> guard(question->Lock);
    question->Answer = answer;
    question->Done = true;
    question->Answered.notify_all();
  });
  std::unique_lock<std::mutex> lock(question->Lock);
  if (!question->Answered.wait(lock, stop, [&] { return question->Done; })) {
    question->GivenUp = true;
    return fallback;
  }
  return question->Answer;
}

}  // namespace orvella
