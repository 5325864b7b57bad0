// The toolkit's application: what must exist before the first control and
// runs the message loop. Made once, by the program's main or a test's main.
//
// One implementation per toolkit: GuiApplicationQt.cpp,
// GuiApplicationWin32.cpp.
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"

#include <string>

namespace orvella {

// Whether a window can be shown at all (on Linux: a display to draw on).
bool GuiDisplayAvailable();

class TGuiApplication {
 public:
  // Starts the toolkit. When the window system cannot be reached after all,
  // writes `noDisplay` to the error output and ends the process with exit
  // code 2, instead of the toolkit's own messages.
  TGuiApplication(int& argc, char** argv, const char* noDisplay);
  ~TGuiApplication();
  TGuiApplication(const TGuiApplication&) = delete;
  TGuiApplication& operator=(const TGuiApplication&) = delete;

  // Runs the message loop until the last form is closed; its exit code.
  int run();

 private:
  struct TImpl;
  TImpl* FImpl;
};

// Sets what the whole program shares: its name and the look its window is
// drawn for. REQUIRES: the application exists.
void PrepareToolkit(const std::string& applicationName);

// Runs the message loop for `milliseconds`, as after a user's action: it
// handles what is queued and runs empty (idle time) before it returns.
void RunMessageLoopFor(int milliseconds);

// Puts the mouse pointer at `screen` (what a test's user does).
void MovePointerTo(TPoint screen);

}  // namespace orvella
