// Where an unattended run writes its lines. On Linux: standard output. On
// Windows, where the program is a window program without a console of its
// own: its standard output when the caller redirected it, else the console
// of the caller when there is one; and always a log file beside the program
// ("Orvella2Upp.log"), appended to, so that a run of the task scheduler
// leaves its lines somewhere.
//
// One implementation per platform: LineOutputPosix.cpp, LineOutputWin32.cpp.
//
// Threading: one thread at a time.
#pragma once

#include <memory>
#include <string>

namespace orvella {

class TLineOutput {
 public:
  // `commandLine` is written at the head of the run in the log file.
  explicit TLineOutput(const std::string& commandLine);
  ~TLineOutput();
  TLineOutput(const TLineOutput&) = delete;
  TLineOutput& operator=(const TLineOutput&) = delete;

  // Writes `line` (UTF-8, without its line break) and flushes it.
  void Write(const std::string& line);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace orvella
