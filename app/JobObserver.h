// What a job tells whoever looks at it (the window, or the lines of an
// unattended run) while it works, and the questions it asks.
//
// Threading: a job calls its observer on the job's worker thread.
#pragma once

#include "controls/MessageBox.h"

#include <chrono>
#include <stop_token>
#include <string>

namespace orvella {

class TJobObserver {
 public:
  virtual ~TJobObserver() = default;

  // A line saying how far the job has come (see ProgressText.h). Comes at
  // most once per ProgressInterval, and once more at the end of a step.
  virtual void Progress(const std::string& line) = 0;
  virtual std::chrono::milliseconds ProgressInterval() const { return std::chrono::milliseconds(250); }

  // A question or a message the job needs answered before it goes on; the
  // job waits for the answer. Returns the last of `buttons` when `stop` is
  // requested first.
  virtual TMessageButton Ask(TMessageIcon icon, const std::string& text, const TMessageButtons& buttons,
                             std::stop_token stop) = 0;
};

// A job's one result: how it ended, the text its view shows for that, and
// the cause (an engine's error text) when there is one.
template <class TOutcome>
struct TJobResult {
  TOutcome Outcome;
  std::string Text;
  std::string Cause;
};

}  // namespace orvella
